// The page's controls in Chromium: the radio's keys, the time controls and their keyboard
// shortcuts, a window's number fields and close control.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const helpers = require('./helpers');

const { serve, stop, runState, waitForTimeline, tapWidget, pageShot } = helpers;

let browser;
before(async () => { browser = await helpers.launchBrowser(); });
after(async () => { if (browser) await browser.close(); });

const radioShows = (page, screen) => page.waitForFunction((name) => {
  const find = (element) => element && (element.name === 'radio_image' ? element : (element.children || []).map(find).find(Boolean));
  const display = find(window.corvaneView.state.screen.tree);
  return display && display.image && display.image.endsWith(name + '.png');
}, screen);

// The radio's keys are elements of the screen's tree; each press is "click element NAME".
async function pressRadioKey(page, key) {
  const before = await page.evaluate(() => window.corvaneView.lines.length);
  await page.locator(`#screen-canvas .element.clickable[data-name="${key}"]`).click();
  await page.waitForFunction((count) => window.corvaneView.lines.slice(count).some((line) => line.text.includes('step') && / click element /.test(' ' + line.text.split('step')[1])), before);
}

test("backup called from the radio's keys, and the radio closed by its own key", async () => {
  const server = serve([path.join(__dirname, 'suspects_stalled.scn')]);
  try {
    const { page, problems } = await helpers.openView(browser, await server.address);
    await page.waitForFunction(() => window.corvaneView.state.run.stepsDone);

    // The first report of the position: the spoken request for backup.
    await tapWidget(page, 'widget_radio.png');
    await radioShows(page, 'send_qth');
    await pressRadioKey(page, 'select');
    await waitForTimeline(page, 'step       click element select');
    await page.waitForFunction(() => window.corvaneView.lines.some((line) => line.event === 'voice' && line.text.includes('request_backup')));
    // The reported place: the radar's circle, drawn on the map in its own colour.
    await page.waitForFunction(() => window.corvaneView.state.world.radar.some((mark) => mark.texture.endsWith('big_circle.png') && mark.color[2] === 255 && mark.color[3] > 0));
    await page.waitForFunction(() => window.corvaneView.radarCirclesDrawn >= 1);

    // A car from the spawn menu, five screens down.
    await tapWidget(page, 'widget_radio.png');
    await radioShows(page, 'send_qth');
    for (let i = 0; i < 5; ++i) await pressRadioKey(page, 'down');
    await radioShows(page, 'call_backup');
    await pressRadioKey(page, 'select');
    await helpers.pressButton(page, 'Pedir apoio', 'Viatura LSPD');
    await waitForTimeline(page, 'press "Viatura LSPD"');
    await page.waitForFunction(() => window.corvaneView.state.world.vehicles.some((v) => v.model === 596 && v.kind === 'police' && !v.player), null, { timeout: 10000 });
    await pageShot(page, 'backup-from-the-radio');

    // Open again and closed by its close key: the radio goes.
    await tapWidget(page, 'widget_radio.png');
    await page.locator('#screen-canvas [data-name="radio"]').waitFor();
    await pressRadioKey(page, 'close');
    await waitForTimeline(page, 'click element close');
    await page.waitForFunction(() => {
      const find = (element) => element && (element.name === 'radio' ? element : (element.children || []).map(find).find(Boolean));
      const radio = find(window.corvaneView.state.screen.tree);
      return radio && !radio.visible;
    });
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});

test('time control: half and double speed, the keyboard, and running until the next event', async () => {
  const server = serve([path.join(__dirname, 'suspects_stalled.scn')]);
  try {
    const { page, problems } = await helpers.openView(browser, await server.address);
    await page.waitForFunction(() => window.corvaneView.state.run.stepsDone);
    for (const speed of ['0.5x', '2x']) {
      await page.click(`.speed[data-speed="${speed}"]`);
      await page.waitForFunction((wanted) => window.corvaneView.state.run.speed === wanted, speed);
      await page.locator(`.speed[data-speed="${speed}"].active`).waitFor();
    }

    // Space pauses, "." runs one frame, space goes on; 4, m and 1 set the speeds.
    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.corvaneView.state.run.paused);
    const pausedAt = (await runState(page)).frame;
    await page.keyboard.press('.');
    await page.waitForFunction((frame) => window.corvaneView.state.run.frame === frame + 1, pausedAt);
    for (const [key, speed] of [['4', '4x'], ['m', 'max'], ['1', '1x']]) {
      await page.keyboard.press(key);
      await page.waitForFunction((wanted) => window.corvaneView.state.run.speed === wanted, speed);
    }
    assert.equal((await runState(page)).frame, pausedAt + 1, 'a speed is chosen without playing');
    await page.keyboard.press(' ');
    await page.waitForFunction(() => !window.corvaneView.state.run.paused);

    // Until the next event: after the position report the run goes as fast as possible until the
    // next window, message line or failed check (here the report's message line clearing), and
    // stops there.
    await tapWidget(page, 'widget_radio.png');
    await radioShows(page, 'send_qth');
    await pressRadioKey(page, 'select');
    await waitForTimeline(page, 'click element select');
    const before = await page.evaluate(() => window.corvaneView.lines.length);
    const startedAt = (await runState(page)).timeMs;
    await page.click('#until');
    await page.waitForFunction(() => window.corvaneView.state.run.paused, null, { timeout: 15000 });
    const run = await runState(page);
    assert.equal(run.speed, '1x', 'the speed before goes on after the stop');
    const newLines = await page.evaluate((count) => window.corvaneView.lines.slice(count).map((line) => line.event), before);
    assert.ok(newLines.some((event) => ['window', 'bottom line', 'top line'].includes(event)), `the run stopped after ${newLines.join(', ')}`);
    assert.ok(run.timeMs > startedAt, 'the run went on until the event');
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});

test("a window's number field and close control: a police car's trunk set up from its menu", async () => {
  const server = serve([path.join(__dirname, 'police_car_trunk.scn')]);
  try {
    const { page, problems } = await helpers.openView(browser, await server.address);
    await page.waitForFunction(() => window.corvaneView.state.run.stepsDone);
    const police = await page.evaluate(() => window.corvaneView.state.world.vehicles.find((v) => v.model === 596));
    assert.ok(police.button > 0, 'a button floats over the stopped police car');
    await page.locator(`img[data-widget="${police.button}"]`).click();
    await helpers.pressButton(page, 'Abordagem', 'Ajustar porta-malas');
    const trunk = page.locator('.window.top', { has: page.locator('.row-field') });
    await trunk.waitFor({ timeout: 10000 });
    const field = trunk.locator('.row-field', { hasText: 'Z' });
    const before = Number(await field.locator('b').textContent());
    await field.locator('button', { hasText: '+' }).click();
    await waitForTimeline(page, 'set field "Z" to');
    await page.waitForFunction((value) => {
      const windows = window.corvaneView.state.screen.windows;
      const row = windows[windows.length - 1].rows.find((r) => r.text === 'Z');
      return row && Math.abs(row.value - (value + 0.1)) < 0.001;
    }, before);
    await field.locator('button', { hasText: '−' }).click();
    await page.waitForFunction((value) => {
      const windows = window.corvaneView.state.screen.windows;
      const row = windows.length && windows[windows.length - 1].rows.find((r) => r.text === 'Z');
      return row && Math.abs(row.value - value) < 0.001;
    }, before);
    await pageShot(page, 'trunk-fields');
    await trunk.locator('.window-close').click();
    await waitForTimeline(page, 'close window');
    await trunk.waitFor({ state: 'detached' });
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});

test("a dispatch call accepted from the radio: an arrow at the map's edge points to its place", async () => {
  const server = serve([path.join(__dirname, 'police_car_trunk.scn')]);
  try {
    const { page, problems } = await helpers.openView(browser, await server.address);
    await page.waitForFunction(() => window.corvaneView.state.run.stepsDone);
    // The radio's test screen opens the test window; its number field picks the drug dealer call.
    await tapWidget(page, 'widget_radio.png');
    await radioShows(page, 'send_qth');
    await pressRadioKey(page, 'up');
    await radioShows(page, 'test_menu');
    await pressRadioKey(page, 'select');
    const tests = page.locator('.window.top[data-title="Corvane - tests"]');
    await tests.waitFor();
    const field = tests.locator('.row-field', { hasText: 'Callout: ID' });
    while (Number(await field.locator('b').textContent()) < 2) {
      const value = Number(await field.locator('b').textContent());
      await field.locator('button', { hasText: '+' }).click();
      await page.waitForFunction((v) => Number(document.querySelector('.window.top .row-field b').textContent) > v, value);
    }
    await helpers.pressButton(page, 'Corvane - tests', 'Callout: Spawn');
    await waitForTimeline(page, 'press "Callout: Spawn"');
    await tapWidget(page, 'widget_radio.png');
    await helpers.pressButton(page, 'Ocorrencia', 'Aceitar');
    await waitForTimeline(page, 'bottom line "Va ate o local da denuncia"');
    await page.waitForFunction(() => window.corvaneView.state.world.blips.length > 0);
    // Zoomed in, the call's place is off the map: an arrow at the edge, with the distance.
    await page.evaluate(() => { window.corvaneView.map.follow = true; window.corvaneView.map.scale = 20; });
    await page.mouse.move(0, 0);
    await page.waitForFunction(() => window.corvaneView.offMap >= 1);
    await page.locator('#map').screenshot({ path: path.join(helpers.artefacts, 'call-arrow-map.png') });
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});
