// Free play in Chromium: the officer starts at the Los Santos police base beside a patrol car;
// a partner chosen with both selectors of the base's partner menu; the layout at a phone's width.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const helpers = require('./helpers');

const { serve, stop, waitForTimeline, tapWidget, clickMapAt, pageShot } = helpers;

let browser;
before(async () => { browser = await helpers.launchBrowser(); });
after(async () => { if (browser) await browser.close(); });

const partnerPoint = { x: 1546, y: -1675.6 };

async function onDutyAtTheBase(page) {
  await tapWidget(page, 'widget_vest.png');
  await waitForTimeline(page, 'bottom line "Corvane started"');
  const start = await helpers.world(page);
  const base = start.bases.find((b) => b.name === 'los_santos');
  assert.ok(Math.hypot(start.player.x - base.x, start.player.y - base.y) < 15, 'free play starts at the base');
  const patrolCar = start.vehicles.find((v) => v.model === 596 && Math.hypot(v.x - start.player.x, v.y - start.player.y) < 10);
  assert.ok(patrolCar, 'a patrol car waits beside the officer');
  assert.equal(patrolCar.kind, 'police');
  return patrolCar;
}

test('a partner chosen with both selectors of the partner menu at the base', async () => {
  const server = serve(['--seed', '3']);
  try {
    const { page, problems } = await helpers.openView(browser, await server.address);
    await onDutyAtTheBase(page);
    // The base's icon sits inside the radar at its own size.
    const icon = page.locator('.radar .radar-mark[src*="police_dep"]');
    await icon.waitFor();
    const box = await icon.evaluate((node) => [node.offsetWidth, node.offsetHeight]);
    assert.ok(box[0] <= 48 && box[1] <= 48, `the base's radar icon is ${box} units`);
    // The backup circle is there, faded out: the map draws nothing of it.
    assert.ok((await helpers.world(page)).radar.some((mark) => mark.texture.endsWith('big_circle.png') && mark.color[3] === 0));
    assert.equal(await page.evaluate(() => window.corvaneView.radarCirclesDrawn), 0);

    await clickMapAt(page, partnerPoint.x, partnerPoint.y);
    await waitForTimeline(page, 'player walks to');
    const menu = page.locator('.window.top', { has: page.locator('select[data-label="Skin ID"]') });
    await menu.waitFor({ timeout: 20000 });
    await menu.locator('select[data-label="Skin ID"]').selectOption('285, SWAT');
    await waitForTimeline(page, 'choose "285, SWAT" in "Skin ID"');
    await menu.locator('select[data-label="Weapon ID"]').selectOption('MP5');
    await waitForTimeline(page, 'choose "MP5" in "Weapon ID"');
    await page.waitForFunction(() => {
      const windows = window.corvaneView.state.screen.windows;
      const rows = windows[windows.length - 1].rows.filter((row) => row.kind === 'selector');
      const chosen = (row) => row.options.find((option) => option.index === row.selected).label;
      return rows.map(chosen).join('|') === '285, SWAT|MP5';
    });
    await pageShot(page, 'partner-selectors');
    await helpers.pressButton(page, null, 'Chamar parceiro');
    await waitForTimeline(page, 'press "Chamar parceiro"');
    await page.waitForFunction(() => {
      const world = window.corvaneView.state.world;
      return world.peds.some((ped) => ped.model === 285 && Math.hypot(ped.x - world.player.x, ped.y - world.player.y) < 5);
    }, null, { timeout: 10000 });

    // The timeline: the population lines folded into one row that shows the latest, a kind
    // filter and a search that hide the rest without losing it.
    await page.waitForFunction(() => window.corvaneView.lines.filter((line) => / population: /.test(line.text)).length >= 2, null, { timeout: 15000 });
    assert.equal(await page.locator('#timeline .population').count(), 1);
    const [rowText, latest] = await page.evaluate(() => [document.querySelector('#timeline .population').textContent,
      window.corvaneView.lines.filter((line) => / population: /.test(line.text)).pop().text]);
    assert.equal(rowText, latest, 'the folded row shows the latest population line');
    await page.locator('#kind-filter').selectOption('steps');
    const shownKinds = await page.evaluate(() => [...document.querySelectorAll('#timeline > div')]
      .filter((row) => getComputedStyle(row).display !== 'none').map((row) => row.dataset.event));
    assert.ok(shownKinds.length > 0 && shownKinds.every((event) => ['step', 'until', 'ok', 'note'].includes(event)), shownKinds.join(','));
    await page.locator('#kind-filter').selectOption('all');
    await page.locator('#search').fill('chamar parceiro');
    const found = await page.locator('#timeline > div:not(.filtered)').allTextContents();
    assert.ok(found.length >= 1 && found.every((text) => /chamar parceiro/i.test(text)), found.join('\n'));
    await page.locator('#search').fill('');
    assert.ok(await page.locator('#timeline > div.filtered').count() === 0);
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});

test('at a phone\'s width: one column, the top window\'s buttons readable, the patrol car entered', async () => {
  const server = serve(['--seed', '3']);
  try {
    const { page, problems } = await helpers.openView(browser, await server.address, { width: 412, height: 915 });
    const patrolCar = await onDutyAtTheBase(page);
    const panels = await page.evaluate(() => ['#screen-panel', '#map-panel', '#timeline-panel'].map((id) => {
      const box = document.querySelector(id).getBoundingClientRect();
      return { left: box.left, top: box.top, width: box.width };
    }));
    for (const panel of panels) assert.ok(panel.width <= 412 && panel.width > 300, `a panel ${JSON.stringify(panel)} fills the width`);
    assert.ok(panels[0].top < panels[1].top && panels[1].top < panels[2].top, 'the panels stand one below the other');
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth + 1), 'nothing sticks out sideways');

    // The partner menu's buttons again below the screen, at the page's own size.
    await clickMapAt(page, partnerPoint.x, partnerPoint.y);
    const phoneWindow = page.locator('#phone-window');
    await phoneWindow.locator('.phone-button').first().waitFor({ timeout: 20000 });
    const size = await phoneWindow.locator('.phone-button').first().evaluate((node) => [parseFloat(getComputedStyle(node).fontSize), node.getBoundingClientRect().height]);
    assert.ok(size[0] >= 14 && size[1] >= 40, `a window button on the phone is ${size}`);
    await pageShot(page, 'phone-width');
    await phoneWindow.locator('.phone-close, .phone-button', { hasText: 'Fechar' }).first().click();
    await page.waitForFunction(() => window.corvaneView.state.screen.windows.length === 0);

    // Into the patrol car from the inspector, and out again by the map's button.
    await helpers.inspect(page, 'vehicle', patrolCar.handle);
    await page.locator('#inspector button', { hasText: 'Get in at the wheel' }).click();
    await waitForTimeline(page, 'player enters patrol_car');
    await page.waitForFunction(() => window.corvaneView.state.world.player.driving);
    await page.locator('#leave').click();
    await waitForTimeline(page, 'player leaves vehicle');
    await page.waitForFunction(() => !window.corvaneView.state.world.player.vehicle);
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});

test('a ring passed by a metre is noted on the page', async () => {
  const server = serve(['--seed', '3']);
  try {
    const { page, problems } = await helpers.openView(browser, await server.address);
    await onDutyAtTheBase(page);
    // Past the partner point's ring (2 m round its centre), a metre or so outside it, and on.
    await clickMapAt(page, partnerPoint.x + 3.5, partnerPoint.y);
    await page.waitForFunction((p) => Math.hypot(window.corvaneView.state.world.player.x - p.x, window.corvaneView.state.world.player.y - p.y) < 0.3, { x: partnerPoint.x + 3.5, y: partnerPoint.y }, { timeout: 15000 });
    await page.click('.speed[data-speed="4x"]');
    await clickMapAt(page, partnerPoint.x + 3.5, partnerPoint.y - 12);
    const note = page.locator('#notes .note', { hasText: `The ring at ${partnerPoint.x}, ${Math.round(partnerPoint.y)} was missed by` });
    await note.waitFor({ timeout: 15000 });
    const metres = Number(/missed by ([\d.]+) m/.exec(await note.textContent())[1]);
    assert.ok(metres > 0.8 && metres < 1.6, `missed by ${metres} m`);
    assert.equal(await page.evaluate(() => window.corvaneView.state.screen.windows.length), 0, 'the partner menu did not open');
    assert.deepEqual(problems, []);
  } finally {
    stop(server);
  }
});
