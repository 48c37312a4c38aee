#include "demo.h"

namespace emu::sim {

namespace {

// Four acts, each a fresh game: a whole traffic stop ending at the police station, a car that always
// flees, backup called over the radio joining such a chase, and a dispatch call played to its end.
// Nobody is wanted in the first act and everyone in the later ones, which one run's settings cannot
// hold at once. What the story needs of the mod's own draws (the stopped car is stolen and carries
// another car's plate; the driver of the third act runs) comes from a "random seed" line just before
// the car is spawned: from there on the C library's rand(), which the mod draws from, gives the same
// numbers whatever --seed gave the world and the patrol before it. A change to the mod's draws can
// undo that; the demo's tests then fail, and the line needs another seed. The second act needs no
// draw: the test window's chase car is always stolen and its people never give up.
const char* const kPatrolDemo = R"demo(# The bundled demo.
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
# The mod keeps it in view; its tap button stays off the screen, since nobody has been stopped.
expect passer_by tracked
expect no button over passer_by visible
player walks to 2500 -1672 13
wait 4s
expect passer_by tracked
expect no button over passer_by visible
# Further down the road the old faces are gone and new ones are tracked.
player at 2500 -1200 13
wait 3s
expect tracked peds >= 12
expect tracked vehicles >= 6
# A traffic stop on a quiet street: the driver stops and the engine goes off.
population off
player at 2500 -1680 13 heading 0
wait 1s
random seed 23
spawn vehicle 405 at 2500 -1674 13 heading 0 driver 7 passengers 7 as car
wait 1s
tap widget widget_pullover.png
expect bottom line key officer_pullover_vehicle
wait 1100ms
expect command BOAT_STOP
expect car engine off
player walks to 2502 -1676 13
wait 3s
# Everyone out, hands up.
tap button over car
wait 1 frame
expect window "window_pullover_title" open
press "ask_leave_vehicle"
wait until no car.driver in seat 0 of car within 6s
wait 1s
expect no car.passenger1 in seat 1 of car
expect car.driver playing "handsup"
# The driver's RG, consulted over the radio.
tap button over car.driver
wait 1 frame
press "ask_for_rg"
wait 3s
expect window "RG" open
press "check_rg"
expect bottom line key checking_rg
wait 5100ms
expect window "window_rg_results" text key suspect_with_no_warrant
press "close"
wait 1 frame
# His CNH.
tap button over car.driver
wait 1 frame
press "ask_for_cnh"
expect bottom line key dialog_ask_for_cnh
wait 3s
expect window "CNH" open
close window
wait 1 frame
# The car: the plate is clean, but the car does not match it; its chassis number tells the truth.
tap button over car
wait 1 frame
press "check_vehicle"
wait 1 frame
expect window "window_vehicle" open
press "check_vehicle_by_plate"
expect bottom line key checking_plate
wait until window "window_vehicle_results" open within 15s
expect window "window_vehicle_results" text containing key vehicle_caracteristics_not_ok
press "check_vehicle_by_chassis"
expect bottom line key checking_chassis
wait 5100ms
expect window "window_vehicle_results" text containing key vehicle_stolen
close window
wait 1 frame
# Frisking the driver from behind.
tap button over car.driver
wait 1 frame
press "frisk_ped"
player walks behind car.driver
wait until window "window_frisk" open within 8s
close window
wait 1 frame
# Leading him into the back seat of the police car.
tap button over car.driver
wait 1 frame
press "escort_ped"
wait 1 frame
press "escort_follow"
wait 1s
expect top line key escort_to_cop_vehicle
spawn vehicle 596 at 2494 -1678 13 heading 0 as police
wait 1s
player enters police
wait 2 frames
expect window "window_escort_to_seat" open
press "back_seat"
wait until bottom line key escort_to_police_base within 15s
# Handed over to justice at the Los Santos station.
player drives to 1538.6 -1675.6 13 speed 20
wait until bottom line key suspect_placed_at_justice within 70s
# The station's picture stands over its door, and its icon is on the radar.
expect sprite police_dep drawn
expect radar icon police_dep at 1554.9 -1675.6 16.2
expect no commands without effect
# Nothing went wrong on the mod's side: its log holds no warning or error.
expect no log warning ""

act "a car that always flees"
seed 3
setting chances chance_of_beeing_wanted_by_justice 1
setting chances chance_of_suspect_running_away_when_vehicle_is_irregular 0
setting chances chance_of_criminal_try_to_kill_cops_when_pulled_over 1
population off
player at 2500 -1660 13 heading 0
tap widget widget_vest.png
wait 3s
# The radio's test screen: the test window's chase car is stolen and the two inside never give up.
tap widget widget_radio.png
wait 1 frame
click element up
expect radio screen test_menu
click element select
expect window "Corvane - tests" open
press "Create chase car"
wait until vehicle 404 created by mod within 3s as car
expect ped 15 created by mod occupant 1 of car as passenger
spawn vehicle 596 at 2500 -1670 13 heading 0 as police
player enters police
wait 1s
# Told to pull over, the driver runs: the chase takes the wheel and arms everyone in the car.
tap widget widget_pullover.png
wait 1 frame
expect bottom line key suspect_ran_away
expect log "Chase: StartChaseWithVehicle"
expect log "AICriminal: Start"
expect passenger has weapon 22
expect command CAR_WANDER_RANDOMLY
expect command SET_CAR_CRUISE_SPEED with "speed=50.00"
wait until car speed > 5 within 5s
# The pursuit: the fleeing car is marked red, over it and on the radar.
player follows car at 15
wait 10s
expect no car at 2500 -1660 13 within 50
expect passenger in seat 1 of car
expect radar sprite circle colour 255 0 0
expect car speed > 5
expect no commands without effect
expect no log warning ""
note "The chase goes on: the suspects are still fleeing, with the police car behind them, when the act ends."

act "backup joins the chase"
seed 1
setting chances chance_of_beeing_wanted_by_justice 1
setting chances chance_of_suspect_running_away_when_vehicle_is_irregular 0
setting chances chance_of_criminal_try_to_kill_cops_when_pulled_over 0
population off
player at 2500 -1690 13 heading 0
tap widget widget_vest.png
wait 3s
spawn vehicle 596 at 2500 -1680 13 heading 0 as police
player enters police
random seed 1
spawn vehicle 405 at 2500 -1672 13 heading 0 driver 7 passengers 7 as car
wait 1s
tap widget widget_pullover.png
wait 1 frame
expect bottom line key suspect_ran_away
expect ped 7 created by mod driver of car as suspect
player follows car at 15
# Over the radio: the position, twice (the request for backup, then the street he is in).
tap widget widget_radio.png
wait 1 frame
expect radio screen send_qth
click element select
wait 1 frame
expect bottom line key qth_updated
expect clip request_backup played
wait 4s
tap widget widget_radio.png
wait 1 frame
click element select
wait 1 frame
expect clip rua_grove played
# A car from the spawn menu: it comes from the road 120 m ahead, its siren on, and follows the
# fleeing car.
tap widget widget_radio.png
wait 1 frame
click element down
click element down
click element down
click element down
click element down
expect radio screen call_backup
click element select
wait 1 frame
expect window "Spawn backup" has button "FBI (Rancher)"
press "FBI (Rancher)"
wait until vehicle 490 created by mod within 2s as backup
expect ped 286 created by mod driver of backup as officer
expect ped 286 created by mod in backup as partner
wait until backup siren on within 5s
expect command SET_CAR_FOLLOW_CAR with "distance=7.00"
wait 10s
expect backup speed > 10
# The fleeing car stops: the backup closes in, and the officers get out and cover the suspect.
stall car
wait until backup near car within 20 within 30s
wait until officer task aim within 10s
wait until partner task aim within 5s
expect suspect alive
expect no commands without effect
note "The suspects sit covered in their stalled car, two officers at their doors, when the act ends."

act "a dispatch call: an ATM robbery"
seed 1
setting settings seconds_between_callouts 10
population off
player at 1400 -1782 13 heading 90
# Off duty there is no chatter, but the call comes in over the radio with its message.
random seed 5
wait until callout announced atm within 30s
expect radio "audios/callouts/" played
tap widget widget_vest.png
wait until player model 280 within 3s
wait 1 frame
# The radio's button offers the call; accepted, it marks one of the three nearest ATMs.
tap widget widget_radio.png
wait 1 frame
expect window "window_accept_callout" buttons "accept" "cancel"
random seed 5
press "accept"
wait 1 frame
expect bottom line key go_to_local_on_map
wait until radar marker at 1729.3 -1745.94 13.13 within 1s
spawn vehicle 596 at 1404 -1782 13 heading 90 as police
player enters police
# Driving there: within 150 m the four robbers appear at the machine, armed.
player drives to 1729.3 -1700 13 speed 20
wait until ped created by mod at 1729.3 -1745.94 13.13 within 60 within 40s as robber1
expect bottom line key aproach_the_suspects
expect no radar marker at 1729.3 -1745.94 13.13
wait 1 frame
expect ped created by mod at 1729.3 -1745.94 13.13 within 60 as robber2
expect ped created by mod at 1729.3 -1745.94 13.13 within 60 as robber3
expect ped created by mod at 1729.3 -1745.94 13.13 within 60 as robber4
expect robber1 has weapon 22
expect object 2942 at 1729.3 -1745.94 12.33
note "The robbers are taken away by the scenario: with no wanted ped left the call is over."
remove robber1
remove robber2
remove robber3
remove robber4
wait until bottom line key callout_ended within 6s
expect no commands without effect
expect no log warning ""
)demo";

// The wait comes first because both checks look at what has happened by then: it gives the mod two
// seconds in which to log its error or issue a command. "expect no commands" is stricter than the
// "no commands without effect" of the long demo, as here a command that worked would count against
// the mod too. The quoted error has to follow the wording the mod logs, so a change there needs
// the same change here. Nothing is tapped or pressed, since there are no widgets or windows
// without the menu library.
const char* const kInertDemo =
    R"(# The bundled demo without the menu library: the mod has nothing to drive and stays inert.
wait 2s
expect log error "MenuTrell interface was not found. Do you have it installed?"
expect no commands
)";

}  // namespace

// The flag has to agree with how the run is set up. With true but no menu library, the patrol text
// fails at its first widget check, and with false but the library present, the inert text waits
// for an error about a missing interface that has no cause. Each call builds a new string from the
// constant, so a caller may change its copy without affecting a later call.
std::string DemoScenarioText(bool withMenu) { return withMenu ? kPatrolDemo : kInertDemo; }

}  // namespace emu::sim
