// Base of every behaviour the mod gives a ped: started once by whoever attaches it, then updated
// every frame by the AI controller until the ped goes away.
#pragma once

class AIPed {
public:
    // The ped's script handle; filled in when the behaviour is attached.
    int pedRef = -1;

    virtual ~AIPed() = default;
    virtual void Start() {}
    virtual void Update() {}
};
