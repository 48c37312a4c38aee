// Police bases on the map and their delivery points. Filled in with the police-base work.
#pragma once

class PoliceBases {
public:
    static void Initialize();
    static void Update();
    static void OnDraw();
    static void OnPostDrawRadar();
};
