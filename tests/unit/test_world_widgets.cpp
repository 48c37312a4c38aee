// The floating buttons over tracked peds and vehicles: centred on their owner's screen point every
// frame, following it, and left alone once the owner is gone.
#include <gtest/gtest.h>

#include "hud/world_widgets.h"
#include "world/peds.h"
#include "world/vehicles.h"
#include "world_fixture.h"

namespace {

// Compares the place of each floating button with the screen projection of its owner's world
// position. A frame updates the buttons of registered peds and cars, while the later tests also
// call UpdateWorldWidget directly on records whose owner is gone or was never set. The projection
// comes from the same menu() that holds the widgets, so both sides use the same screen units.
class WorldWidgetTest : public WorldTest {
protected:
    MenuPoint Projected(const CVector& point) { return menu().WorldToScreen(1, point.x, point.y, point.z); }
};

TEST_F(WorldWidgetTest, HundredUnitButtonsSitFiftyUnitsLeftOfAndAboveTheirOwnersPoint) {
    BootReady();
    // Ped and car stand on opposite sides of the view, so a button placed on the wrong owner's
    // point would be noticed.
    const int pedHandle = PedNearPlayer(6.0f, -1.5f);
    const int carHandle = CarNearPlayer(12.0f, 3.0f);
    Frame();
    Ped* ped = Peds::GetPed(pedHandle);
    Vehicle* car = Vehicles::GetVehicle(carHandle);
    ASSERT_NE(ped, nullptr);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(ped->widget, nullptr);
    ASSERT_NE(car->widget, nullptr);

    struct Owner {
        IWidget* widget;
        CVector anchor;
    };
    for (const Owner& owner : {Owner{ped->widget, ped->GetPosition()}, Owner{car->widget, car->GetPosition()}}) {
        const MenuPoint centre = Projected(owner.anchor);
        // The point has to be on the screen first, as matching positions for an owner out of view
        // would prove little.
        ASSERT_GT(centre.x, 0.0f);
        ASSERT_LT(centre.x, 1920.0f);
        const emu::menu::WidgetView view = ViewOf(owner.widget);
        EXPECT_EQ(view.size, 100.0f);
        // A widget is placed by its top left corner, so centring takes off half its size: a point
        // at x = 960 gives 960 - 100 / 2 = 910.
        EXPECT_FLOAT_EQ(view.x, centre.x - 50.0f);
        EXPECT_FLOAT_EQ(view.y, centre.y - 50.0f);
    }
}

TEST_F(WorldWidgetTest, ButtonsFollowTheirOwnersAndStayPutOnceTheOwnerIsGone) {
    BootReady();
    const int pedHandle = PedNearPlayer(5.0f);
    const int carHandle = CarNearPlayer(14.0f);
    Frame();
    Ped* ped = Peds::GetPed(pedHandle);
    Vehicle* car = Vehicles::GetVehicle(carHandle);
    ASSERT_NE(ped, nullptr);
    ASSERT_NE(car, nullptr);
    IWidget* pedWidget = ped->widget;
    IWidget* carWidget = car->widget;
    const emu::menu::WidgetView pedBefore = ViewOf(pedWidget);
    const emu::menu::WidgetView carBefore = ViewOf(carWidget);

    // Ped and car are moved in opposite directions, so a shift common to all buttons cannot pass
    // for following.
    game().SetPedPosition(pedHandle, InFrontOfPlayer(5.0f, 2.0f));
    game().SetVehiclePosition(carHandle, InFrontOfPlayer(14.0f, -4.0f));
    Frame();
    const emu::menu::WidgetView pedMoved = ViewOf(pedWidget);
    const emu::menu::WidgetView carMoved = ViewOf(carWidget);
    EXPECT_GT(pedMoved.x, pedBefore.x + 1.0f) << "moved to the right on screen";
    EXPECT_LT(carMoved.x, carBefore.x - 1.0f) << "moved to the left on screen";
    EXPECT_FLOAT_EQ(pedMoved.x, Projected(ped->GetPosition()).x - 50.0f);
    EXPECT_FLOAT_EQ(carMoved.x, Projected(car->GetPosition()).x - 50.0f);

    // The game ped disappears while its record is still listed: the button is skipped, not hidden
    // or moved. The same holds for a record whose handle the registry no longer knows.
    game().SetPedPosition(pedHandle, InFrontOfPlayer(5.0f, -3.0f));
    // Both owners get new positions before they are lost; a button that still followed would leave
    // its recorded place.
    game().SetVehiclePosition(carHandle, InFrontOfPlayer(14.0f, 5.0f));
    game().AdvanceFrame(33);
    // A separate record for the same button, so the update can be called by hand with a handle
    // that is about to become invalid.
    WorldWidget orphanPed(pedWidget, pedHandle, -1);
    WorldWidget orphanCar(carWidget, -1, carHandle);
    game().DeletePed(pedHandle);
    UpdateWorldWidget(&orphanPed);
    EXPECT_EQ(ViewOf(pedWidget).x, pedMoved.x);
    EXPECT_EQ(ViewOf(pedWidget).y, pedMoved.y);
    // Release takes the car out of the registry without freeing it, so the handle is unknown while
    // the pointer stays valid. It must be inserted again, or nobody would free the record.
    ASSERT_EQ(Vehicles::vehicles.Release(carHandle), car);
    UpdateWorldWidget(&orphanCar);
    EXPECT_EQ(ViewOf(carWidget).x, carMoved.x);
    Vehicles::vehicles.Insert(carHandle, car);  // given back so the registry frees it as usual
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
