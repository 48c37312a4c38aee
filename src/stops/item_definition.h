// One kind of item a ped may carry, as read from its item file.
#pragma once

#include <cstdint>
#include <string>

struct ItemDefinition {
    std::string name;
    std::string nameEnglish;  // for a player who reads English; empty: the name
    std::string description = "No description";
    int32_t maxAmount = 1;
    bool isIllegal = false;
    double chance = 1.0;
    std::string flags;
    bool isStolen = false;
    std::string amountFormat;
    std::string amountFormatEnglish;
};
