// A dealer at a drug spot near the player, carrying what dealers sell.
#pragma once

#include "callouts/callout_base.h"

class DrugDealerCallout : public CalloutBase {
public:
    std::string GetBroadcastMessage() override;
    AudioVariationGroup* GetBroadcastAudio() override;
    void OnAccept() override;
};
