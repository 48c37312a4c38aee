// The police bases of the mod folder's "data/bases", one INI file each, read once at start-up.
#pragma once

#include <vector>

class PoliceBase;

class PoliceBases {
public:
    // In the order the directory listing gave the files. Never destroyed: the bases live until
    // unload, also through the end of the process.
    static std::vector<PoliceBase*>& Bases;

    static void Initialize();
    static void LoadBases();
    static void Update();
    static void OnDraw();
    static void OnPostDrawRadar();
};
