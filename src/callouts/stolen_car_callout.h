// A stolen car driving the roads near the player, its driver wanted from the start.
#pragma once

#include "callouts/callout_base.h"

class StolenCarCallout : public CalloutBase {
public:
    std::string GetBroadcastMessage() override;
    AudioVariationGroup* GetBroadcastAudio() override;
    void OnAccept() override;
};
