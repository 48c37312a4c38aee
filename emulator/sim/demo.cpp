#include "demo.h"

namespace emu::sim {

namespace {

const char* const kPatrolDemo = R"(# The bundled demo: the officer reports for duty and patrols for a while.
wait 1s
expect widget widget_vest.png visible
# Putting the vest on: the equipment comes once its models have streamed in.
tap widget widget_vest.png
expect bottom line "Corvane started"
expect widget widget_pullover.png visible
expect widget widget_radio.png visible
wait until player model 280 within 3s
expect player has weapon 31 ammo 800
expect player has weapon 22 ammo 200
wait 4s
expect bottom line ""
# On patrol.
wait 10s
)";

const char* const kInertDemo = R"(# The bundled demo without the menu library: the mod has nothing to drive and stays inert.
wait 2s
expect log error "MenuTrell interface was not found. Do you have it installed?"
expect no commands
)";

}  // namespace

std::string DemoScenarioText(bool withMenu) {
    return withMenu ? kPatrolDemo : kInertDemo;
}

}  // namespace emu::sim
