#include "demo.h"

namespace emu::sim {

namespace {

// Two acts, each a fresh game: a whole traffic stop ending at the police station, and a driver who
// flees. Nobody is wanted in the first act and everyone in the second, which one run's settings
// cannot hold at once. The seeds make the same people and cars every run: in the first act the
// stopped car is stolen and carries another car's plate, in the second the driver will not give up.
// A change to the mod's own random draws can undo that; the demo's test then fails, and the act
// needs another seed (run it with --seed N until its expectations hold).
const char* const kPatrolDemo = R"(# The bundled demo.
act "on duty, on patrol and a traffic stop to the station"
seed 38
setting chances chance_of_beeing_wanted_by_justice 0
setting chances chance_of_suspect_running_away_when_vehicle_is_irregular 1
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
# A traffic stop on a quiet street: the driver stops and the engine goes off.
population off
player at 2500 -1680 13 heading 0
wait 1s
spawn vehicle 405 at 2500 -1674 13 heading 0 driver 7 passengers 7 as car
wait 1s
tap widget widget_pullover.png
expect bottom line "~y~Encoste o veiculo!"
wait 1100ms
expect command BOAT_STOP
expect car engine off
player walks to 2502 -1676 13
wait 3s
# Everyone out, hands up.
tap button over car
wait 1 frame
expect window "Abordagem" open
press "Mandar sair do veiculo"
wait until no car.driver in seat 0 of car within 6s
wait 1s
expect no car.passenger1 in seat 1 of car
expect car.driver playing "handsup"
# The driver's RG, consulted over the radio.
tap button over car.driver
wait 1 frame
press "Pedir RG"
wait 3s
expect window "RG" open
press "> Consultar"
expect bottom line "Consultando o RG..."
wait 5100ms
expect window "Consulta do RG" text "~g~Nada consta"
press "Fechar"
wait 1 frame
# His CNH.
tap button over car.driver
wait 1 frame
press "Pedir CNH"
expect bottom line "~y~Aqui esta a minha CNH."
wait 3s
expect window "CNH" open
close window
wait 1 frame
# The car: the plate is clean, but the car does not match it; its chassis number tells the truth.
tap button over car
wait 1 frame
press "Verificar veiculo"
wait 1 frame
expect window "Veiculo" open
press "Consultar placa"
expect bottom line "Consultando a placa..."
wait until window "Consulta do veiculo" open within 15s
expect window "Consulta do veiculo" text "- ~r~Caracteristicas nao conferem com a placa"
press "Consultar chassi"
expect bottom line "Consultando o chassi..."
wait 5100ms
expect window "Consulta do veiculo" text "- ~r~Veiculo com queixa de roubo"
close window
wait 1 frame
# Frisking the driver from behind.
tap button over car.driver
wait 1 frame
press "Revistar"
player walks behind car.driver
wait until window "Revista" open within 8s
close window
wait 1 frame
# Leading him into the back seat of the police car.
tap button over car.driver
wait 1 frame
press "Conduzir"
wait 1 frame
press "Seguir"
wait 1s
expect top line "Leve o suspeito ate a viatura"
spawn vehicle 596 at 2494 -1678 13 heading 0 as police
wait 1s
player enters police
wait 2 frames
expect window "Escolha o banco" open
press "Banco de tras"
wait until bottom line "Leve o suspeito ate a delegacia" within 15s
# Handed over to justice at the Los Santos station.
player drives to 1538.6 -1675.6 13 speed 20
wait until bottom line "~g~Suspeito entregue a justica" within 70s
expect no commands without effect

act "a wanted driver flees"
seed 3
setting chances chance_of_beeing_wanted_by_justice 1
setting chances chance_of_suspect_running_away_when_vehicle_is_irregular 0
setting chances chance_of_criminal_try_to_kill_cops_when_pulled_over 1
population off
player at 2500 -1690 13 heading 0
tap widget widget_vest.png
wait 3s
spawn vehicle 596 at 2500 -1680 13 heading 0 as police
player enters police
spawn vehicle 405 at 2500 -1672 13 heading 0 driver 7 passengers 7 as car
wait 1s
# Told to pull over, the driver runs: the chase takes the wheel and arms everyone in the car.
tap widget widget_pullover.png
wait 1 frame
expect bottom line "~r~O suspeito fugiu!"
expect log "Chase: StartChaseWithVehicle"
expect log "AICriminal: Start"
expect car.passenger1 has weapon 22
expect command CAR_WANDER_RANDOMLY
expect command SET_CAR_CRUISE_SPEED with "speed=50.00"
wait until car speed > 5 within 5s
# The pursuit.
player follows car at 15
wait 10s
expect no car at 2500 -1672 13 within 50
expect car.passenger1 in seat 1 of car
expect no commands without effect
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
