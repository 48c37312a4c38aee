// The browser view of corvane-sim in a real browser: Playwright drives Debian's Chromium against
// `corvane-sim --serve`. Screenshots of the screen and the map go to artefacts/ (looked at, not
// compared).
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const helpers = require('./helpers');

const { simulator, artefacts, serve, stop, runState, timelineText, waitForTimeline, clickMapAt, screenshots } = helpers;
const street = path.join(__dirname, 'quiet_street.scn');

let browser;

before(async () => { browser = await helpers.launchBrowser(); });

after(async () => {
  if (browser) await browser.close();
});

const openView = (address) => helpers.openView(browser, address);

// The peds on foot within `radius` metres of the vehicle, as the page's map draws them.
function pedsOnFootNear(page, vehicleHandle, radius) {
  return page.evaluate(([handle, metres]) => {
    const world = window.corvaneView.state.world;
    const vehicle = world.vehicles.find((v) => v.handle === handle);
    if (!vehicle) return -1;
    return world.peds.filter((ped) => !ped.vehicle && Math.hypot(ped.x - vehicle.x, ped.y - vehicle.y) < metres).length;
  }, [vehicleHandle, radius]);
}

// The lines of a timeline that the same session must show again when played back: the steps and
// what the message lines said, without their times.
function storyOf(text) {
  return text.split('\n')
    .map((line) => /^\d\d:\d\d\.\d{3}\s+\d+\s+(step|bottom line|top line)\s+(.*)$/.exec(line))
    .filter(Boolean)
    .map((match) => `${match[1]} ${match[2]}`);
}

test('a traffic stop played by clicks, saved as a scenario and played back', async () => {
  const server = serve([street]);
  try {
    const { page, problems } = await openView(await server.address);

    // On duty: the vest widget starts the mod, which puts up its two widgets.
    const vest = page.locator('img[data-texture="widget_vest.png"]');
    await vest.waitFor({ timeout: 15000 });
    await vest.click();
    await waitForTimeline(page, 'bottom line "Corvane started"');
    await page.locator('#screen-canvas [data-name="bottomMessage"]', { hasText: 'Corvane started' }).waitFor();
    await page.locator('img[data-texture="widget_pullover.png"]').first().waitFor();
    await page.locator('img[data-texture="widget_radio.png"]').waitFor();
    assert.equal(await vest.count(), 0, 'the vest widget goes once the mod has started');
    await screenshots(page, 'on-duty');

    // Pull the car over, walk up to it and order everyone out.
    await page.waitForTimeout(3000);   // the equipment's models stream in
    await page.locator('img[data-texture="widget_pullover.png"]').first().click();
    await waitForTimeline(page, 'Encoste o veiculo!');
    const car = await page.evaluate(() => window.corvaneView.state.world.vehicles[0].handle);
    assert.equal(await pedsOnFootNear(page, car, 8), 0, 'the occupants sit in the car before the order');
    assert.equal(await page.evaluate((handle) => window.corvaneView.state.world.vehicles.find((v) => v.handle === handle).occupants, car), 2);
    await page.waitForTimeout(1500);
    await clickMapAt(page, 2502, -1676);
    await waitForTimeline(page, 'player walks to');
    const walk = await page.evaluate(() => window.corvaneView.lines.map((line) => line.text).find((text) => /step\s+player walks to/.test(text)));
    const [, walkX, walkY] = /walks to (\S+) (\S+)/.exec(walk).map(Number);
    assert.ok(Math.hypot(walkX - 2502, walkY + 1676) < 0.5, `the map click sent the player to ${walkX} ${walkY}`);
    const carButton = page.locator('img[data-texture="widget_frisk_car.png"]');
    await carButton.waitFor({ timeout: 15000 });
    await carButton.click();
    const stopWindow = page.locator('.window[data-title="Abordagem"]');
    await stopWindow.waitFor();
    await screenshots(page, 'stop-window');
    await page.mouse.move(0, 0);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(artefacts, 'view.png') });
    const stopWindowId = Number(await stopWindow.getAttribute('data-window'));
    const driver = await page.evaluate((handle) => window.corvaneView.state.world.peds.find((ped) => ped.vehicle === handle && ped.seat === 0).handle, car);
    // The inspector of the stopped car leads to who sits in it.
    await helpers.inspect(page, 'vehicle', car);
    await page.locator('#inspector button', { hasText: `driver: ped ${driver}` }).click();
    await page.locator('#inspector h2', { hasText: `ped ${driver}` }).waitFor();
    await page.locator('#inspector dd', { hasText: `${car}, seat 0` }).waitFor();
    await page.keyboard.press('Escape');
    await stopWindow.locator('.row-button', { hasText: 'Mandar sair do veiculo' }).click();
    await waitForTimeline(page, 'press "Mandar sair do veiculo"');
    await page.waitForFunction((handle) => {
      const world = window.corvaneView.state.world;
      const vehicle = world.vehicles.find((v) => v.handle === handle);
      return vehicle && world.peds.filter((ped) => !ped.vehicle && Math.hypot(ped.x - vehicle.x, ped.y - vehicle.y) < 8).length === 2;
    }, car, { timeout: 15000 });
    await page.waitForTimeout(500);
    await screenshots(page, 'occupants-out');

    // The driver's RG, asked for at his button: the inspector names him as the card does.
    const driverButton = await page.evaluate((handle) => window.corvaneView.state.world.peds.find((ped) => ped.handle === handle).button, driver);
    assert.ok(driverButton > 0, 'a button floats over the stopped driver');
    await page.locator(`img[data-widget="${driverButton}"]`).hover();
    await page.waitForFunction((id) => window.corvaneView.highlighted === id, driverButton);
    await page.locator(`img[data-widget="${driverButton}"]`).click();
    await helpers.pressButton(page, 'Abordagem', 'Pedir RG');
    const card = page.locator('.window[data-title="RG"]');
    await card.waitFor({ timeout: 15000 });
    await helpers.inspect(page, 'ped', driver);
    const record = await page.evaluate((handle) => window.corvaneView.state.records[String(handle)], driver);
    assert.ok(record && /^[A-Z][a-z]+( [A-Z][a-z]+)+$/.test(record.name), `the driver's record: ${JSON.stringify(record)}`);
    await card.locator('.element', { hasText: record.name }).first().waitFor();
    await page.locator('#inspector h2', { hasText: record.name }).waitFor();
    await page.locator('#inspector dd', { hasText: record.name }).first().waitFor();
    await page.screenshot({ path: path.join(artefacts, 'inspector-driver.png') });
    await helpers.pressButton(page, 'RG', 'Fechar');
    await card.waitFor({ state: 'detached' });

    // Pause: the frames stop; a step runs exactly one.
    await page.click('#pause');
    await page.waitForFunction(() => window.corvaneView.state.run.paused);
    const pausedAt = (await runState(page)).frame;
    await page.waitForTimeout(600);
    assert.equal((await runState(page)).frame, pausedAt, 'no frame runs while paused');
    await page.click('#step');
    await page.waitForFunction((frame) => window.corvaneView.state.run.frame === frame + 1, pausedAt);
    await page.waitForTimeout(300);
    assert.equal((await runState(page)).frame, pausedAt + 1, 'a step runs one frame only');

    // Bad input: a window gone, an action that does not exist, a body that is no JSON. Each is
    // refused with the reason, and nothing runs.
    const before = await page.evaluate(() => window.corvaneView.lines.length);
    const refusals = await page.evaluate(async () => {
      const send = async (body) => {
        const response = await fetch('/api/action', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
        return [response.status, (await response.json()).error];
      };
      return [
        await send(JSON.stringify({ action: 'tap', widget: 99999 })),
        await send(JSON.stringify({ action: 'fly' })),
        await send('{"action": "tap", '),
      ];
    });
    assert.deepEqual(refusals.map(([status]) => status), [409, 409, 400]);
    assert.match(refusals[0][1], /no longer on the screen/);
    assert.match(refusals[1][1], /no action "fly"/);
    assert.match(refusals[2][1], /not a JSON object/);
    assert.equal((await runState(page)).frame, pausedAt + 1);
    assert.equal(await page.evaluate(() => window.corvaneView.lines.length), before, 'a refused action puts nothing on the timeline');
    // A click on the button of a window that has closed since: the page shows why, nothing runs.
    await page.evaluate((id) => window.corvaneView.act({ action: 'press', window: id, button: 'Mandar sair do veiculo' }), stopWindowId);
    await page.locator('#error', { hasText: 'no longer open' }).waitFor();
    assert.equal((await runState(page)).frame, pausedAt + 1);
    assert.equal(await page.evaluate(() => window.corvaneView.lines.length), before);

    // Save the session and play it back without the view: the same steps, the same messages,
    // and the screen's closing expectations hold.
    const download = page.waitForEvent('download');
    await page.click('#record');
    const saved = path.join(artefacts, 'session.scn');
    await (await download).saveAs(saved);
    const scenario = fs.readFileSync(saved, 'utf8');
    assert.match(scenario, /^tap widget widget_vest\.png$/m);
    assert.match(scenario, /^tap button over car$/m);
    assert.match(scenario, /^press "Mandar sair do veiculo"$/m);
    assert.match(scenario, /^expect widget widget_radio\.png visible$/m);
    // What was seen at the end: the message lines, the radio, where the named ones stood.
    assert.match(scenario, /^expect bottom line ".*"$/m);
    assert.match(scenario, /^expect top line ".*"$/m);
    assert.match(scenario, /^expect radio (closed|open|screen \w+)$/m);
    assert.match(scenario, /^expect player at [-\d.]+ [-\d.]+ [-\d.]+ within 1$/m);
    assert.match(scenario, /^expect car at [-\d.]+ [-\d.]+ [-\d.]+ within 1$/m);
    assert.match(scenario, /^expect car\.driver at [-\d.]+ [-\d.]+ [-\d.]+ within 1$/m);
    const liveStory = storyOf(await timelineText(page));
    assert.deepEqual(problems, [], 'the page ran without script errors');
    stop(server);

    const playback = spawnSync(simulator, [saved], { encoding: 'utf8', timeout: 60000 });
    assert.equal(playback.status, 0, playback.stdout + playback.stderr);
    assert.match(playback.stdout, /result: PASSED/);
    assert.deepEqual(storyOf(playback.stdout), liveStory);
  } finally {
    stop(server);
  }
});

test('free play: the officer on patrol in a peopled street, walked by clicking the map', async () => {
  const server = serve([]);
  try {
    const { page, problems } = await openView(await server.address);
    await page.locator('img[data-texture="widget_vest.png"]').waitFor({ timeout: 15000 });
    assert.match((await runState(page)).title, /free play/);
    await page.waitForFunction(() => window.corvaneView.state.world.peds.length >= 6, null, { timeout: 15000 });
    const start = await page.evaluate(() => window.corvaneView.state.world.player);
    await clickMapAt(page, start.x + 20, start.y);
    await waitForTimeline(page, 'player walks to');
    await page.waitForFunction((x) => window.corvaneView.state.world.player.x > x + 3, start.x, { timeout: 10000 });
    await screenshots(page, 'free-play');
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});

test('at the wheel, a click on the map drives the player there along the roads', async () => {
  const scenario = path.join(artefacts, 'at_the_wheel.scn');
  fs.writeFileSync(scenario, 'population off\nplayer at 2500 -1690 13 heading 0\n' +
    'spawn vehicle 596 at 2500 -1680 13 heading 0 as police\nplayer enters police\nwait 1s\n');
  const server = serve([scenario]);
  try {
    const { page, problems } = await openView(await server.address);
    await page.waitForFunction(() => window.corvaneView.state.run.stepsDone && window.corvaneView.state.world.player.driving);
    await page.click('#zoom-out');
    await page.click('#zoom-out');
    await clickMapAt(page, 2500, -1640);
    await waitForTimeline(page, 'player drives to');
    await page.waitForFunction(() => window.corvaneView.state.world.player.y > -1660, null, { timeout: 15000 });
    const car = await page.evaluate(() => window.corvaneView.state.world.vehicles.find((v) => v.player));
    assert.equal(car.kind, 'police', 'the police car is drawn as a police unit');
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});

test('a trace of an earlier run replayed with the time slider', async () => {
  const trace = path.join(artefacts, 'street.trace.jsonl');
  const scenario = path.join(artefacts, 'vest.scn');
  fs.writeFileSync(scenario, fs.readFileSync(street, 'utf8') + 'wait 1s\ntap widget widget_vest.png\nwait 2s\n');
  const run = spawnSync(simulator, [scenario, '--trace', trace, '--quiet'], { encoding: 'utf8', timeout: 60000 });
  assert.equal(run.status, 0, run.stdout + run.stderr);

  const server = serve(['--trace', trace]);
  try {
    const { page, problems } = await openView(await server.address);
    const run0 = await runState(page);
    assert.equal(run0.mode, 'replay');
    assert.ok(run0.durationMs >= 2000, `the trace lasts ${run0.durationMs} ms`);
    // At the start the vest waits; at the end the mod has started.
    await page.locator('img[data-texture="widget_vest.png"]').waitFor();
    assert.equal(await page.locator('#timeline div:not(.future)', { hasText: 'Corvane started' }).count(), 0);
    await page.locator('#slider').fill(String(run0.durationMs));
    await page.waitForFunction((end) => window.corvaneView.state.run.timeMs === end, run0.durationMs);
    await page.locator('img[data-texture="widget_radio.png"]').waitFor();
    assert.equal(await page.locator('img[data-texture="widget_vest.png"]').count(), 0);
    assert.equal(await page.locator('#timeline div:not(.future)', { hasText: 'Corvane started' }).count(), 1);
    await screenshots(page, 'replay');
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});
