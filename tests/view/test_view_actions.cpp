#include "view_actions.h"

#include <gtest/gtest.h>

#include "emulator/game/game.h"
#include "emulator/menu/menu.h"

namespace emu::view {
namespace {

using nlohmann::json;

// The game and menu are single shared instances, so SetUp resets both before each test. The
// simulation is a member and thus built anew for each test, before SetUp runs.
class ViewActions : public ::testing::Test {
protected:
    void SetUp() override {
        emu::game::Game::Instance().Reset(1);
        emu::menu::Install();
        emu::menu::Instance().Reset();
    }

    emu::sim::Simulation simulation{emu::sim::Options{}, emu::sim::Scenario{}};
};

TEST_F(ViewActions, EachActionBecomesTheScenarioLineThatDoesIt) {
    emu::menu::Menu& menu = emu::menu::Instance();
    IWidget* vest = menu.CreateWidget("", "/mods/assets/widgets/widget_vest.png", 790, 50, 150);
    // Created first, so it ends up behind the next window; its button exists but must be refused.
    menu.CreateWindow("Behind", "Back", 960, 540, 800)->AddButton("Old", [] {});
    IWindow* top = menu.CreateWindow("Abordagem", "Vehicle", 960, 540, 800);
    top->AddButton("~r~Liberar veiculo", [] {});
    // The field is given a pointer to this variable, so it has to outlive the use of the window.
    int amount = 2;
    top->AddIntField("Quantidade", &amount, 0, 10, 1);
    ASSERT_NE(vest, nullptr);
    const auto windows = menu.Windows();
    // The windows are listed from back to front here, the first one created at index 0.
    const int behind = windows[0].id, front = windows[1].id;
    const emu::game::Vec3 at = emu::game::Game::Instance().PedPosition(emu::game::Game::Instance().PlayerPed());

    // One request and its outcome. A case with both line and error empty is the "go" action, whose
    // text depends on the player's position.
    struct Case {
        json body;
        std::string line;   // the line, or empty when refused
        std::string error;  // a part of the reason
    };
    // The refusals cover ids that match nothing, an id of the wrong type, a button that is absent,
    // a covered window, a place off the map, an unknown action and a body that is no object.
    const Case cases[] = {
        {{{"action", "tap"}, {"widget", menu.Widgets().front().id}}, "tap widget widget_vest.png", ""},
        {{{"action", "tap"}, {"widget", 4242}}, "", "no longer on the screen"},
        {{{"action", "tap"}, {"widget", "1"}}, "", "needs the widget's id"},
        {{{"action", "press"}, {"window", front}, {"button", "~r~Liberar veiculo"}},
         "press \"~r~Liberar veiculo\"",
         ""},
        {{{"action", "press"}, {"window", front}, {"button", "Fechar"}}, "", "has no button \"Fechar\" any more"},
        {{{"action", "press"}, {"window", behind}, {"button", "Old"}}, "", "only the top-most window takes input"},
        {{{"action", "press"}, {"window", 999}, {"button", "Old"}}, "", "no longer open"},
        {{{"action", "close"}, {"window", front}}, "close window \"Vehicle\"", ""},
        {{{"action", "field"}, {"window", front}, {"label", "Quantidade"}, {"value", 3}},
         "set field \"Quantidade\" to 3",
         ""},
        {{{"action", "click"}, {"element", "noSuchElement"}}, "", "no element named"},
        {{{"action", "go"}, {"x", at.x + 20}, {"y", at.y}}, "", ""},  // checked below
        {{{"action", "go"}, {"x", 5000}, {"y", 0}}, "", "off the map"},
        {{{"action", "fly"}}, "", "no action \"fly\""},
        {json::array(), "", "needs an \"action\""},
    };
    for (const Case& test : cases) {
        const ActionLine action = ScenarioLineFor(test.body, simulation);
        SCOPED_TRACE(test.body.dump());
        // The is_object test has to come first, because value() throws on the array body. The "go"
        // case with an error text skips this branch and is checked as a refusal below.
        if (test.body.is_object() && test.body.value("action", "") == "go" && test.error.empty()) {
            ASSERT_EQ(action.lines.size(), 1u) << action.error;
            // Only the start is compared, as the target coordinates follow from where the player
            // stands.
            EXPECT_EQ(action.lines[0].rfind("player walks to ", 0), 0u) << action.lines[0];
            continue;
        }
        if (test.line.empty()) {
            EXPECT_TRUE(action.lines.empty());
            EXPECT_NE(action.error.find(test.error), std::string::npos) << action.error;
        } else {
            EXPECT_EQ(action.lines, std::vector<std::string>{test.line}) << action.error;
        }
    }
}

// Two buttons show one picture, so "tap widget" would find the first: the second, floating over
// a car nobody named, is told apart by naming the car first.
TEST_F(ViewActions, AButtonOverSomethingUnnamedNamesItFirst) {
    emu::game::Game& game = emu::game::Game::Instance();
    const int player = game.PlayerPed();
    const emu::game::Vec3 at = game.PedPosition(player);
    // With heading 0 the player faces along +y, so a car 12 units further in y is straight ahead
    // and can be projected onto the screen.
    game.SetPedHeading(player, 0.0f);
    const int car = game.CreateVehicle(405, {at.x, at.y + 12.0f, at.z}, 0.0f);
    float x = 0, y = 0;
    ASSERT_TRUE(game.WorldToScreen(game.VehiclePosition(car), x, y));
    emu::menu::Menu& menu = emu::menu::Instance();
    menu.CreateWidget("", "/mods/assets/widgets/widget_frisk_car.png", 10, 10, 100);
    // The button is 100 wide, so taking 50 off both coordinates centres it on the car's screen
    // point. The first button, at 10, 10, shares the picture but is not over the car.
    menu.CreateWidget("", "/mods/assets/widgets/widget_frisk_car.png", x - 50, y - 50, 100);
    const int overCar = menu.Widgets().back().id;

    const ActionLine action = ScenarioLineFor({{"action", "tap"}, {"widget", overCar}}, simulation);
    // The name is built from the vehicle's handle, which keeps two unnamed cars of one model
    // apart.
    const std::string name = "seen_vehicle_" + std::to_string(car);
    // Two lines are needed, in this order: the expect line binds the name that the tap line then
    // uses.
    ASSERT_EQ(action.lines.size(), 2u) << action.error;
    EXPECT_EQ(action.lines[0].rfind("expect vehicle 405 at ", 0), 0u) << action.lines[0];
    EXPECT_EQ(action.lines[1], "tap button over " + name);

    // The lines parse, and the finder finds that very car.
    const emu::sim::ParseResult parsed =
        emu::sim::ParseScenario("view", action.lines[0] + "\n" + action.lines[1] + "\n");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    const emu::sim::Step& naming = parsed.acts.front().steps.front();
    EXPECT_EQ(naming.bindAs, name);
    // The condition is run against the live game, where the car still stands, to show that the
    // position written as text is precise enough to find it again.
    const emu::sim::CheckOutcome found = simulation.Checker().Check(naming.condition);
    EXPECT_TRUE(found.holds) << found.found;
    EXPECT_EQ(found.handle, car);
}

// Getting in and out, aiming and choosing: the lines a script would write, with a finder first for
// what the session has not named; seats taken, a vehicle gone or the player already inside are
// refused.
TEST_F(ViewActions, VehiclesPedsAndSelectorsBecomeScenarioLines) {
    emu::game::Game& game = emu::game::Game::Instance();
    const emu::game::Vec3 at = game.PedPosition(game.PlayerPed());
    const int car = game.CreateVehicle(596, {at.x + 4.0f, at.y, at.z}, 0.0f);
    const int driven = game.CreateVehicle(405, {at.x + 10.0f, at.y, at.z}, 0.0f);
    const int driver = game.CreatePed(4, 7, {at.x + 10.0f, at.y, at.z});
    game.PutPedInVehicle(driver, driven, 0);
    const int walker = game.CreatePed(4, 7, {at.x, at.y + 5.0f, at.z});
    emu::menu::Menu& menu = emu::menu::Instance();
    IWindow* partners = menu.CreateWindow("Parceiros", "Partners", 960, 540, 800);
    ISelector* skin = partners->AddSelector("Skin ID", 400);
    skin->AddOption(0, "71, Security Guard");
    skin->AddOption(1, "285, SWAT");
    const int window = menu.Windows().back().id;
    const std::string seenCar = "seen_vehicle_" + std::to_string(car);

    struct Case {
        json body;
        std::vector<std::string> lines;  // the last line and, before it, how many naming lines
        std::string error;
    };
    const Case cases[] = {
        {{{"action", "enter"}, {"vehicle", car}}, {"player enters " + seenCar}, ""},
        {{{"action", "enter"}, {"vehicle", car}, {"seat", 1}}, {"player enters " + seenCar + " seat 1"}, ""},
        {{{"action", "enter"}, {"vehicle", driven}}, {}, "seat 0 of that vehicle is taken"},
        {{{"action", "enter"}, {"vehicle", car}, {"seat", 9}}, {}, "has no seat 9"},
        {{{"action", "enter"}, {"vehicle", 12345}}, {}, "no longer there"},
        {{{"action", "leave"}}, {}, "on foot"},
        {{{"action", "aim"}, {"ped", walker}}, {"player aims at seen_ped_" + std::to_string(walker)}, ""},
        {{{"action", "aim"}, {"ped", game.PlayerPed()}}, {}, "cannot aim at himself"},
        {{{"action", "aim"}}, {"player stops aiming"}, ""},
        {{{"action", "choose"}, {"window", window}, {"selector", "Skin ID"}, {"option", "285, SWAT"}},
         {"choose \"285, SWAT\" in \"Skin ID\""},
         ""},
        {{{"action", "choose"}, {"window", window}, {"selector", "Skin ID"}, {"option", "1, Nobody"}},
         {},
         "has no option \"1, Nobody\""},
        {{{"action", "choose"}, {"window", window}, {"selector", "Weapon ID"}, {"option", "MP5"}},
         {},
         "has no selector \"Weapon ID\""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body.dump());
        const ActionLine action = ScenarioLineFor(test.body, simulation);
        if (test.lines.empty()) {
            EXPECT_TRUE(action.lines.empty());
            EXPECT_NE(action.error.find(test.error), std::string::npos) << action.error;
            continue;
        }
        ASSERT_FALSE(action.lines.empty()) << action.error;
        EXPECT_EQ(action.lines.back(), test.lines.back());
        // Whatever was named first parses with the line that uses it.
        std::string text;
        for (const std::string& line : action.lines) text += line + "\n";
        const emu::sim::ParseResult parsed = emu::sim::ParseScenario("view", text);
        EXPECT_TRUE(parsed.errors.empty()) << (parsed.errors.empty() ? "" : parsed.errors.front());
    }

    // In the car: getting in again is refused, getting out is the line.
    game.PutPedInVehicle(game.PlayerPed(), car, 0);
    EXPECT_NE(ScenarioLineFor({{"action", "enter"}, {"vehicle", driven}, {"seat", 1}}, simulation)
                  .error.find("get out first"),
              std::string::npos);
    EXPECT_EQ(ScenarioLineFor({{"action", "leave"}}, simulation).lines,
              std::vector<std::string>{"player leaves vehicle"});
}

}  // namespace
}  // namespace emu::view
