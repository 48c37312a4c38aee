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
# On patrol: the streets are peopled and the mod keeps a record of everyone it is told about.
expect tracked peds >= 12
expect tracked vehicles >= 6
spawn ped 7 at 2497 -1668 13 as passer_by
passer_by walks to 2503 -1668 13
wait 2s
# Its tap button floats over it as it walks (hidden: nobody has been stopped).
expect button over passer_by hidden
player walks to 2500 -1672 13
wait 4s
expect button over passer_by hidden
# Further down the road the old faces are gone and new ones are tracked.
player at 2500 -1200 13
wait 3s
expect tracked peds >= 12
expect tracked vehicles >= 6
# A traffic stop on a quiet street: the driver stops, the engine goes off, everyone is ordered
# out and the driver shows his RG, which is consulted, and his CNH.
population off
player at 2500 -1680 13 heading 0
wait 1s
spawn vehicle 596 at 2500 -1674 13 heading 0 driver 7 passengers 7 as car
wait 1s
tap widget widget_pullover.png
wait 1100ms
expect command BOAT_STOP
expect car engine off
player walks to 2502 -1676 13
wait 3s
tap button over car
wait 1 frame
expect window "Abordagem" open
press "Mandar sair do veiculo"
wait until no car.driver in seat 0 of car within 6s
wait 1s
tap button over car.driver
wait 1 frame
press "Pedir RG"
wait 3s
expect window "RG" open
expect window "RG" has button "> Consultar"
press "> Consultar"
wait 5100ms
expect window "Consulta do RG" open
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
