// What the settings hold when settings.ini gives nothing else: the shipped defaults.
#pragma once

#include <gtest/gtest.h>

#include "host/corvane_globals.h"
#include "settings/mod_data.h"

// Uses EXPECT checks, so one wrong setting doesn't hide the others. Inline lets several test
// sources include this header.
inline void ExpectDefaultSettings() {
    EXPECT_EQ(CHASE_VEHICLE_MAX_SPEED, 50);
    EXPECT_EQ(CHASE_POLICE_MAX_SPEED, 50);
    EXPECT_EQ(CHASE_MIN_TIME_TO_SURRENDER, 40);
    EXPECT_EQ(g_secondsBetweenCallouts, 70);
    EXPECT_TRUE(CREATE_INJURED_PED);
    EXPECT_FALSE(DISABLE_CALLOUTS_RADIO_SOUND);
    EXPECT_FLOAT_EQ(CHANCE_BEEING_WANTED_BY_JUSTICE, 0.1f);
    EXPECT_FLOAT_EQ(CHANCE_RUNNING_AWAY_WHEN_VEHICLE_IRREGULAR, 0.3f);
    EXPECT_FLOAT_EQ(CHANCE_CRIMINAL_KILL_COPS, 0.4f);
    // The bad-data test relies on this 450 too: with settings.ini unread it expects the vest
    // widget at 450 + 2 * 170 = 790.
    EXPECT_FLOAT_EQ(g_widgetsStartPosition.x, 450.0f);
    EXPECT_FLOAT_EQ(g_widgetsStartPosition.y, 50.0f);
}
