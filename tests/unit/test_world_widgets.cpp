// The floating buttons over tracked peds and vehicles: centred on their owner's screen point every
// frame while shown, following it, and left alone while hidden or once the owner is gone.
#include <gtest/gtest.h>

#include <algorithm>

#include "hud/world_widgets.h"
#include "world/peds.h"
#include "world/vehicles.h"
#include "world_fixture.h"

namespace {

class WorldWidgetTest : public WorldTest {
protected:
    MenuPoint Projected(const CVector& point) { return menu().WorldToScreen(1, point.x, point.y, point.z); }

    // A stopped ped and a pulled-over car, both near enough for their buttons to show.
    static void OfferForInteraction(Ped* ped, Vehicle* car) {
        ped->canInteract = true;
        car->pulledOver = true;
    }
};

TEST_F(WorldWidgetTest, HundredUnitButtonsSitFiftyUnitsLeftOfAndAboveTheirOwnersPoint) {
    BootReady();
    const int pedHandle = PedNearPlayer(4.0f, -1.5f);
    const int carHandle = CarNearPlayer(8.0f, 3.0f);
    Frame();
    Ped* ped = Peds::GetPed(pedHandle);
    Vehicle* car = Vehicles::GetVehicle(carHandle);
    ASSERT_NE(ped, nullptr);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(ped->widget, nullptr);
    ASSERT_NE(car->widget, nullptr);
    OfferForInteraction(ped, car);
    Frame();
    ASSERT_TRUE(ViewOf(ped->widget).visible);
    ASSERT_TRUE(ViewOf(car->widget).visible);

    struct Owner {
        IWidget* widget;
        CVector anchor;
    };
    for (const Owner& owner : {Owner{ped->widget, ped->GetPosition()}, Owner{car->widget, car->GetPosition()}}) {
        const MenuPoint centre = Projected(owner.anchor);
        ASSERT_GT(centre.x, 0.0f);
        ASSERT_LT(centre.x, 1920.0f);
        const emu::menu::WidgetView view = ViewOf(owner.widget);
        EXPECT_EQ(view.size, 100.0f);
        EXPECT_FLOAT_EQ(view.x, centre.x - 50.0f);
        EXPECT_FLOAT_EQ(view.y, centre.y - 50.0f);
    }
}

TEST_F(WorldWidgetTest, ButtonsFollowTheirOwnersAndStayPutOnceTheOwnerIsGone) {
    BootReady();
    const int pedHandle = PedNearPlayer(4.0f);
    const int carHandle = CarNearPlayer(8.0f);
    Frame();
    Ped* ped = Peds::GetPed(pedHandle);
    Vehicle* car = Vehicles::GetVehicle(carHandle);
    ASSERT_NE(ped, nullptr);
    ASSERT_NE(car, nullptr);
    OfferForInteraction(ped, car);
    Frame();
    IWidget* pedWidget = ped->widget;
    IWidget* carWidget = car->widget;
    const emu::menu::WidgetView pedBefore = ViewOf(pedWidget);
    const emu::menu::WidgetView carBefore = ViewOf(carWidget);

    game().SetPedPosition(pedHandle, InFrontOfPlayer(4.0f, 2.0f));
    game().SetVehiclePosition(carHandle, InFrontOfPlayer(8.0f, -4.0f));
    Frame();
    ASSERT_TRUE(ViewOf(pedWidget).visible);
    ASSERT_TRUE(ViewOf(carWidget).visible);
    const emu::menu::WidgetView pedMoved = ViewOf(pedWidget);
    const emu::menu::WidgetView carMoved = ViewOf(carWidget);
    EXPECT_GT(pedMoved.x, pedBefore.x + 1.0f) << "moved to the right on screen";
    EXPECT_LT(carMoved.x, carBefore.x - 1.0f) << "moved to the left on screen";
    EXPECT_FLOAT_EQ(pedMoved.x, Projected(ped->GetPosition()).x - 50.0f);
    EXPECT_FLOAT_EQ(carMoved.x, Projected(car->GetPosition()).x - 50.0f);

    // The game ped disappears while its record is still listed: the button is skipped, not hidden
    // or moved. The same holds for a record whose handle the registry no longer knows.
    game().SetPedPosition(pedHandle, InFrontOfPlayer(5.0f, -3.0f));
    game().SetVehiclePosition(carHandle, InFrontOfPlayer(14.0f, 5.0f));
    game().AdvanceFrame(33);
    WorldWidget orphanPed(pedWidget, pedHandle, -1);
    WorldWidget orphanCar(carWidget, -1, carHandle);
    game().DeletePed(pedHandle);
    UpdateWorldWidget(&orphanPed);
    EXPECT_EQ(ViewOf(pedWidget).x, pedMoved.x);
    EXPECT_EQ(ViewOf(pedWidget).y, pedMoved.y);
    ASSERT_EQ(Vehicles::vehicles.Release(carHandle), car);
    UpdateWorldWidget(&orphanCar);
    EXPECT_EQ(ViewOf(carWidget).x, carMoved.x);
    Vehicles::vehicles.Insert(carHandle, car);  // given back so the registry frees it as usual
}

// A hidden button is not placed, nor its owner asked where it is; it is placed in the frame it
// shows, and left where it was once hidden again.
TEST_F(WorldWidgetTest, HiddenButtonsStayPutAndShowingPlacesThemAtOnce) {
    BootReady();
    const int pedHandle = PedNearPlayer(4.0f);
    const int carHandle = CarNearPlayer(8.0f);
    Frame();
    Ped* ped = Peds::GetPed(pedHandle);
    Vehicle* car = Vehicles::GetVehicle(carHandle);
    ASSERT_NE(ped, nullptr);
    ASSERT_NE(car, nullptr);
    const emu::menu::WidgetView pedHidden = ViewOf(ped->widget);
    const emu::menu::WidgetView carHidden = ViewOf(car->widget);
    EXPECT_FALSE(pedHidden.visible);
    EXPECT_FALSE(carHidden.visible);
    commands.clear();
    RunFor(500);
    EXPECT_EQ(ViewOf(ped->widget).x, pedHidden.x);
    EXPECT_EQ(ViewOf(car->widget).y, carHidden.y);
    auto positionsAsked = [this](uint16_t opcode, int handle) {
        return std::count_if(commands.begin(), commands.end(), [&](const emu::game::CommandRecord& command) {
            return command.opcode == opcode && command.hasFirstInteger && command.firstInteger == handle;
        });
    };
    EXPECT_EQ(positionsAsked(0x04C4, pedHandle), 0) << "no ped position asked for a hidden button";
    EXPECT_EQ(positionsAsked(0x0407, carHandle), 0) << "no car position asked for a hidden button";

    OfferForInteraction(ped, car);
    Frame();
    EXPECT_TRUE(ViewOf(ped->widget).visible);
    EXPECT_TRUE(ViewOf(car->widget).visible);
    EXPECT_FLOAT_EQ(ViewOf(ped->widget).x, Projected(ped->GetPosition()).x - 50.0f);
    EXPECT_FLOAT_EQ(ViewOf(car->widget).y, Projected(car->GetPosition()).y - 50.0f);

    ped->canInteract = false;
    car->pulledOver = false;
    Frame();
    const emu::menu::WidgetView pedShownLast = ViewOf(ped->widget);
    EXPECT_FALSE(pedShownLast.visible);
    EXPECT_FALSE(ViewOf(car->widget).visible);
    game().SetPedPosition(pedHandle, InFrontOfPlayer(4.0f, 2.0f));
    RunFor(200);
    EXPECT_EQ(ViewOf(ped->widget).x, pedShownLast.x);
}

TEST_F(WorldWidgetTest, ARecordWithoutOwnerHandlesMovesNothing) {
    BootReady();
    // The uneven start position makes a move to zero or to a projected point easy to see.
    IWidget* widget = menu().CreateWidget("", "", 321.0f, 123.0f, 80.0f);
    WorldWidget unowned(widget, -1, -1);
    UpdateWorldWidget(&unowned);
    // A null record must be accepted and ignored as well.
    UpdateWorldWidget(nullptr);
    EXPECT_EQ(ViewOf(widget).x, 321.0f);
    EXPECT_EQ(ViewOf(widget).y, 123.0f);
}

}  // namespace
