// A whole patrol by clicks alone in Chromium: from the police base into the patrol car, driven by
// the map to a pedestrian, stopped on foot by aiming at him, led to the car and handed over at
// the base. Every click is the scenario line a script would write.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const helpers = require('./helpers');

const { serve, stop, world, waitForTimeline, tapWidget, clickMapAt, inspect, pressButton, pageShot } = helpers;

let browser;
before(async () => { browser = await helpers.launchBrowser(); });
after(async () => { if (browser) await browser.close(); });

const near = (a, b, metres) => Math.hypot(a.x - b.x, a.y - b.y) < metres;

// Waits until the player (or his car) has come within `metres` of the point and stands still.
async function arrive(page, point, metres) {
  await page.waitForFunction(([p, m]) => {
    const w = window.corvaneView.state.world;
    const car = w.vehicles.find((v) => v.player);
    return Math.hypot(w.player.x - p.x, w.player.y - p.y) < m && (!car || car.speed < 0.1);
  }, [point, metres], { timeout: 30000 });
}

async function atSpeed(page, speed) {
  await page.click(`.speed[data-speed="${speed}"]`);
  await page.waitForFunction((wanted) => window.corvaneView.state.run.speed === wanted, speed);
}

test('a patrol from the base to a hand-over by clicks alone, with a stop on foot by aiming', async () => {
  const server = serve([path.join(__dirname, 'base_patrol.scn')]);
  try {
    const { page, problems } = await helpers.openView(browser, await server.address);
    await page.waitForFunction(() => window.corvaneView.state.run.stepsDone);
    await tapWidget(page, 'widget_vest.png');
    await waitForTimeline(page, 'bottom line "Corvane started"');
    await page.waitForTimeout(1000);   // the equipment's models stream in
    const start = await world(page);
    const patrolCar = start.vehicles.find((v) => v.model === 596);
    const pedestrian = start.peds.find((p) => p.model === 7 && !p.vehicle);

    // Into the patrol car: the inspector offers the seats that are free.
    await inspect(page, 'vehicle', patrolCar.handle);
    await page.locator('#inspector button', { hasText: 'Get in at the wheel' }).click();
    await waitForTimeline(page, 'player enters patrol_car');
    await page.waitForFunction(() => window.corvaneView.state.world.player.driving);

    // Driven by the map to the street where the pedestrian stands, then on foot to him.
    await page.click('#zoom-out');
    await page.click('#zoom-out');
    await atSpeed(page, 'max');
    await clickMapAt(page, 1597.5, -1645);
    await waitForTimeline(page, 'player drives to 159');
    await arrive(page, { x: 1597.5, y: -1645 }, 12);
    await atSpeed(page, '1x');
    await page.locator('#leave').click();
    await waitForTimeline(page, 'player leaves vehicle');
    await page.click('#zoom-in');
    await page.click('#zoom-in');
    await page.evaluate(() => { window.corvaneView.map.follow = true; });
    await clickMapAt(page, 1602, -1641);
    await waitForTimeline(page, 'player walks to 160');
    await arrive(page, { x: 1602, y: -1641 }, 0.5);

    // Aimed at, told to stop: his button comes up, and his window leads him to the car.
    await inspect(page, 'ped', pedestrian.handle);
    await page.locator('#inspector button', { hasText: 'Aim at' }).click();
    await waitForTimeline(page, 'player aims at pedestrian');
    await page.waitForFunction((handle) => window.corvaneView.state.world.player.target === handle, pedestrian.handle);
    await inspect(page, 'ped', pedestrian.handle);
    await page.locator('#inspector dd', { hasText: 'aimed at by the player' }).waitFor();
    await page.keyboard.press('Escape');
    // The mod looks at whom the player aims at twice a second: the aim is held that long.
    const aimedAt = await page.evaluate(() => window.corvaneView.lines.find((line) => /step\s+player aims at pedestrian/.test(line.text)).timeMs);
    await page.waitForFunction((time) => window.corvaneView.state.run.timeMs >= time + 600, aimedAt);
    await tapWidget(page, 'widget_pullover.png');
    await page.waitForFunction((handle) => window.corvaneView.state.world.peds.find((p) => p.handle === handle).button > 0, pedestrian.handle, { timeout: 10000 })
      .catch(async (error) => { throw new Error(error.message + '\n' + (await helpers.timelineText(page)).split('\n').slice(-25).join('\n')); });
    await pageShot(page, 'stop-on-foot');
    const button = await page.evaluate((handle) => window.corvaneView.state.world.peds.find((p) => p.handle === handle).button, pedestrian.handle);
    await page.locator(`img[data-widget="${button}"]`).click();
    await waitForTimeline(page, 'tap button over pedestrian');
    await pressButton(page, 'Abordagem', 'Conduzir');
    await pressButton(page, 'Conduzir suspeito', 'Seguir');
    await waitForTimeline(page, 'top line   "Leve o suspeito ate a viatura"');

    // Back to the car, the suspect behind; he takes the back seat.
    const car = (await world(page)).vehicles.find((v) => v.handle === patrolCar.handle);
    await clickMapAt(page, car.x - 1.5, car.y + 2);
    await waitForTimeline(page, 'player walks to');
    await arrive(page, { x: car.x - 1.5, y: car.y + 2 }, 0.5);
    await page.waitForTimeout(1000);
    await inspect(page, 'vehicle', patrolCar.handle);
    await page.locator('#inspector button', { hasText: 'Get in at the wheel' }).click();
    await pressButton(page, 'Escolha o banco', 'Banco de tras');
    await waitForTimeline(page, 'bottom line "Leve o suspeito ate a delegacia"');

    // To the base's delivery point by the map: handed over to justice.
    await page.click('#zoom-out');
    await page.click('#zoom-out');
    await atSpeed(page, 'max');
    await clickMapAt(page, 1538.6, -1675.6);
    await waitForTimeline(page, 'player drives to 153');
    await waitForTimeline(page, 'bottom line "~g~Suspeito entregue a justica"', 30000);
    await atSpeed(page, '1x');
    await pageShot(page, 'hand-over');
    const end = await world(page);
    assert.ok(!end.peds.some((p) => p.handle === pedestrian.handle), 'the suspect is gone to justice');
    assert.ok(near(end.player, { x: 1538.6, y: -1675.6 }, 15));
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});
