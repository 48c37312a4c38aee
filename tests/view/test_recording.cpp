#include "recording.h"

#include <gtest/gtest.h>

#include <cmath>

#include "emulator/game/game.h"
#include "emulator/menu/menu.h"
#include "emulator/sim/text_util.h"

namespace emu::view {
namespace {

using emu::sim::ParseScenario;
using emu::sim::StepKind;

// The spawn line comes first so that a line such as "tap button over car" has a name to refer to.
// The last step is then the one parsed from the line passed in.
emu::sim::Step Parsed(const std::string& line) {
    emu::sim::ParseResult parsed = ParseScenario("line", "spawn vehicle 405 at 0 0 13 as car\n" + line + "\n");
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    return parsed.acts.front().steps.back();
}

TEST(Recording, StepsFollowTheFramesBetweenThemAndWaitsAreLeftOut) {
    // The seed and setting lines become no steps, so steps[0] is the population line, steps[1] the
    // wait and steps[2] the spawn.
    emu::sim::ParseResult base = ParseScenario("street.scn",
                                               "seed 7\nsetting chances chance_of_beeing_wanted_by_justice 0\n"
                                               "population off\nwait 1s\nspawn vehicle 405 at 0 0 13 as car\n");
    ASSERT_TRUE(base.errors.empty());
    const emu::sim::Scenario& scenario = base.acts.front();
    Recording recording;
    recording.Start(scenario, 7, "en", 1773563400);  // 2026-03-15 08:30 UTC
    recording.Add(scenario.steps[0], 0);             // population off
    recording.Add(scenario.steps[1], 0);             // wait 1s: the frame counts stand for it
    recording.Add(scenario.steps[2], 31);            // spawn
    recording.Add(Parsed("tap widget widget_vest.png"), 40);
    recording.Add(Parsed("tap button over car"), 41);

    // Saving at frame 100 also writes the idle time after the last step, here 100 - 41 = 59
    // frames.
    const std::string file = recording.File(100);
    EXPECT_NE(
        file.find(
            "seed 7\nlanguage en\nclock 2026-03-15 08:30\nsetting chances chance_of_beeing_wanted_by_justice 0\n"),
        std::string::npos)
        << file;
    // Waits are the differences between frame numbers: 31 - 0, 40 - 31 = 9 and 41 - 40 = 1, which
    // is written in the singular.
    EXPECT_NE(file.find("population off\nwait 31 frames\nspawn vehicle 405 at 0 0 13 as car\nwait 9 frames\n"
                        "tap widget widget_vest.png\nwait 1 frame\ntap button over car\nwait 59 frames\n"),
              std::string::npos)
        << file;
    EXPECT_EQ(file.find("wait 1s"), std::string::npos) << file;

    // The file plays back: it parses, and its frames add up to the frame it was saved at.
    emu::sim::ParseResult again = ParseScenario("session.scn", file);
    ASSERT_TRUE(again.errors.empty()) << again.errors.front();
    EXPECT_EQ(again.acts.front().seed, 7u);
    EXPECT_EQ(again.acts.front().language, "en");
    EXPECT_EQ(again.acts.front().clock, 1773563400);
    // The written waits must add up to the saved frame: 31 + 9 + 1 + 59 = 100.
    uint32_t frames = 0;
    for (const emu::sim::Step& step : again.acts.front().steps)
        if (step.kind == StepKind::WaitFrames) frames += step.frames;
    EXPECT_EQ(frames, 100u);
}

TEST(Recording, TheScreenAtTheEndBecomesExpectations) {
    emu::menu::Install();
    emu::menu::Menu& menu = emu::menu::Instance();
    // The menu is one shared instance, and the exact list compared below leaves no room for
    // leftovers of another test.
    menu.Reset();
    IWidget* radio = menu.CreateWidget("", "/mods/assets/widgets/widget_radio.png", 0, 0, 100);
    // Two widgets showing one picture: "tap widget" could not tell them apart, so neither is named.
    menu.CreateWidget("", "/mods/assets/widgets/widget_pullover.png", 0, 0, 100);
    menu.CreateWidget("", "/mods/assets/widgets/widget_pullover.png", 10, 0, 100);
    IWidget* hidden = menu.CreateWidget("", "/mods/assets/widgets/widget_vest.png", 0, 0, 100);
    // Its picture is unique, so being hidden is what keeps it out of the list.
    hidden->SetVisible(false);
    menu.CreateWindow("Behind", "Back", 0, 0, 500);
    // Opened last, this window lies on top, and it alone is expected; the one behind gets no line.
    menu.CreateWindow("Abordagem", "Vehicle", 0, 0, 500);
    ASSERT_NE(radio, nullptr);

    const std::vector<std::string> expected = {"expect widget widget_radio.png visible",
                                               "expect window \"Abordagem\" open"};
    EXPECT_EQ(ScreenExpectations(), expected);
    for (const std::string& line : expected) EXPECT_TRUE(ParseScenario("end", line + "\n").errors.empty()) << line;
}

// The message lines, the radio and where the named peds and vehicles stand become expectations
// that parse and hold as the session left them.
TEST(Recording, MessagesTheRadioAndNamedPlacesBecomeExpectations) {
    emu::game::Game& game = emu::game::Game::Instance();
    game.Reset(1);
    emu::menu::Install();
    emu::menu::Instance().Reset();
    const int car = game.CreateVehicle(596, {100.0f, 200.04f, 13.0f}, 0.0f);
    emu::sim::SceneNames names;
    names.vehicles["patrol_car"] = car;
    names.peds["gone_ped"] = 424242;

    const std::vector<std::string> places = PlaceExpectations(names);
    const emu::game::Vec3 at = game.PedPosition(game.PlayerPed());
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].rfind("expect player at " + emu::sim::FormatNumber(std::round(at.x * 10.0) / 10.0), 0), 0u)
        << places[0];
    EXPECT_EQ(places[1], "expect gone_ped gone");
    EXPECT_EQ(places[2], "expect patrol_car at 100 200 13 within 1");
    std::string text = "spawn vehicle 596 at 100 200 13 as patrol_car\nspawn ped 7 at 0 0 0 as gone_ped\n";
    for (const std::string& line : places) text += line + "\n";
    for (const std::string& line : MessageAndRadioExpectations()) text += line + "\n";
    const emu::sim::ParseResult parsed = ParseScenario("end", text);
    EXPECT_TRUE(parsed.errors.empty()) << (parsed.errors.empty() ? "" : parsed.errors.front());
}

}  // namespace
}  // namespace emu::view
