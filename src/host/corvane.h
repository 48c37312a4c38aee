// The main object: binds the mod to the menu library's events and runs the per-frame update.
// It has no state of its own; everything lives in the host globals.
#pragma once

class Corvane {
public:
    void OnModLoad();
    void OnGameUpdate(unsigned int dt);
    void OnFirstUpdate();
    void OnPlayerReady();
    void CreateWidgets();
};

extern Corvane* corvane;
