// The demo's four acts in Chromium: its trace replayed act by act (each a chapter with its own
// length, replayed to its end, played forward, sought from the timeline), and the demo served
// live, its event stream carried over from one act to the next.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const helpers = require('./helpers');

const { simulator, artefacts, serve, stop, runState, pageShot } = helpers;

let browser;
before(async () => { browser = await helpers.launchBrowser(); });
after(async () => { if (browser) await browser.close(); });

// The acts of a trace, as its lines tell them: a new one where the time starts again.
function actsOf(tracePath) {
  const acts = [];
  let last = Infinity;
  for (const line of fs.readFileSync(tracePath, 'utf8').split('\n').filter(Boolean)) {
    const event = JSON.parse(line);
    if (event.time_ms < last || acts.length === 0) {
      if (event.time_ms < last) acts.push({ durationMs: 0, bottom: '', lastText: '', places: 0 });
    }
    const act = acts[acts.length - 1];
    act.durationMs = Math.max(act.durationMs, event.time_ms);
    if (event.event === 'bottom line') act.bottom = event.line_text;
    // The player's places are drawn on the map, not listed on the timeline.
    if (event.event === 'player') ++act.places;
    else act.lastText = event.text;
    last = event.time_ms;
  }
  return acts;
}

test("the demo's trace replayed: each act a chapter, replayed to its end", async () => {
  const trace = path.join(artefacts, 'demo.trace.jsonl');
  const run = spawnSync(simulator, ['--demo', '--trace', trace, '--quiet'], { encoding: 'utf8', timeout: 60000 });
  assert.equal(run.status, 0, run.stdout + run.stderr);
  const acts = actsOf(trace);
  assert.equal(acts.length, 4);

  const server = serve(['--trace', trace]);
  try {
    const { page, problems } = await helpers.openView(browser, await server.address);
    const first = await runState(page);
    assert.deepEqual(first.acts.map((act) => act.durationMs), acts.map((act) => act.durationMs));
    for (let index = 0; index < acts.length; ++index) {
      await page.locator('#chapter').selectOption(String(index));
      await page.waitForFunction((i) => window.corvaneView.state.run.act === i, index);
      // The slider is as long as this act.
      await page.waitForFunction((end) => Number(document.querySelector('#slider').max) === end, acts[index].durationMs);
      await page.locator('#slider').fill(String(acts[index].durationMs));
      await page.waitForFunction(([i, end]) => window.corvaneView.state.run.act === i && window.corvaneView.state.run.timeMs === end, [index, acts[index].durationMs]);
      // The phone shows this act's last message line, the timeline this act up to its end.
      assert.equal(await page.evaluate(() => window.corvaneView.state.screen.lines.bottom), acts[index].bottom, `act ${index + 1}'s bottom line`);
      // The timeline is filtered when the page draws the new state.
      await page.waitForFunction((text) => {
        const rows = [...document.querySelectorAll('#timeline > div:not(.future)')];
        return rows.length > 0 && rows[rows.length - 1].textContent.endsWith(text);
      }, acts[index].lastText, { timeout: 5000 }).catch(() => {});
      const shown = await page.evaluate(() => {
        const rows = [...document.querySelectorAll('#timeline > div:not(.future)')];
        return { last: rows[rows.length - 1].textContent, acts: [...new Set(rows.map((row) => Number(row.dataset.act)))] };
      });
      assert.ok(shown.last.endsWith(acts[index].lastText), `act ${index + 1} ends with "${acts[index].lastText}", the timeline with "${shown.last}"`);
      assert.deepEqual(shown.acts, [...Array(index + 1).keys()], 'the acts so far are shown, none later');
      assert.match(await page.locator('#title').textContent(), new RegExp(`act ${index + 1} of 4`));
      // The map draws the player and this act's whole path, each traced place a point of it.
      assert.ok(acts[index].places > 1, `act ${index + 1} traces the player's places`);
      assert.ok(await page.evaluate(() => window.corvaneView.state.world.player !== null), 'the player is on the map');
      await page.waitForFunction((places) => Number(document.querySelector('#map').dataset.pathPoints) === places, acts[index].places);
      await pageShot(page, `replay-act-${index + 1}`);
    }

    // Halfway through act 1, the path is drawn only as far as that moment.
    await page.locator('#chapter').selectOption('0');
    await page.waitForFunction(() => window.corvaneView.state.run.act === 0);
    await page.locator('#slider').fill(String(Math.floor(acts[0].durationMs / 2)));
    await page.waitForFunction((half) => window.corvaneView.state.run.timeMs === half, Math.floor(acts[0].durationMs / 2));
    const halfway = await page.waitForFunction(() => Number(document.querySelector('#map').dataset.pathPoints) || 0);
    const points = await halfway.jsonValue();
    assert.ok(points > 1 && points < acts[0].places, `${points} of act 1's ${acts[0].places} places drawn halfway`);

    // Marks on the slider: act 1's steps and windows; a click on one seeks there.
    await page.locator('#chapter').selectOption('0');
    await page.waitForFunction(() => window.corvaneView.state.run.act === 0);
    await page.locator('#marks .mark-step').nth(10).waitFor();
    await page.locator('#marks .mark-window').nth(5).waitFor();
    // A line of the timeline takes the replay to its moment.
    const windowLine = page.locator('#timeline > div.ev-window', { hasText: 'opened "RG"' }).first();
    await page.locator('#search').fill('opened "RG"');
    await windowLine.click();
    await page.waitForFunction(() => window.corvaneView.state.screen.windows.some((w) => w.title === 'RG'));
    await page.locator('#search').fill('');

    // Played forward as fast as possible, it stops at the act's end; played at 1x it moves on.
    await page.locator('#chapter').selectOption('1');
    await page.waitForFunction(() => window.corvaneView.state.run.act === 1);
    await page.click('.replay-speed[data-speed="max"]');
    await page.click('#replay-play');
    await page.waitForFunction((end) => window.corvaneView.state.run.timeMs === end && window.corvaneView.state.run.paused, acts[1].durationMs, { timeout: 10000 });
    await page.locator('#slider').fill('0');
    await page.click('.replay-speed[data-speed="1x"]');
    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.corvaneView.state.run.timeMs >= 500 && window.corvaneView.state.run.frame > 0);
    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.corvaneView.state.run.paused);
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});

test('the demo served live keeps its event stream from one act to the next', async () => {
  const server = serve(['--demo']);
  try {
    const { page, problems } = await helpers.openView(browser, await server.address);
    const broken = [];
    page.on('requestfailed', (request) => broken.push(`${request.url()} ${request.failure().errorText}`));
    await page.click('.speed[data-speed="max"]');
    // As fast as possible a short act may pass before the page has connected again; the last
    // one plays on.
    await page.waitForFunction(() => window.corvaneView.state.run && window.corvaneView.state.run.title.includes('act 4 of 4'), null, { timeout: 30000 });
    assert.equal((await runState(page)).speed, 'max', 'the speed carries over from act to act');
    const newActs = await page.evaluate(() => window.corvaneView.lines.filter((line) => line.text === '— a new act begins —').length);
    assert.ok(newActs >= 1 && newActs <= 3, `${newActs} new acts`);
    assert.deepEqual(broken, [], 'no stream broke off');
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});
