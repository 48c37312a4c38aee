// An ATM robbery: four armed robbers at one of the machines nearest the player.
#pragma once

#include "callouts/callout_base.h"

class ATMCallout : public CalloutBase {
public:
    std::string GetBroadcastMessage() override;
    AudioVariationGroup* GetBroadcastAudio() override;
    void OnAccept() override;
};
