// What the browser tests share: starting `corvane-sim --serve`, opening its page in Chromium and
// the few gestures the tests make on it. Screenshots go to artefacts/ (looked at, not compared).
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const repository = path.resolve(__dirname, '..', '..');
const simulator = process.env.CORVANE_SIM || path.join(repository, 'build', 'default', 'bin', 'corvane-sim');
const chromiumPath = process.env.CORVANE_CHROMIUM || '/usr/bin/chromium';
const artefacts = path.join(__dirname, 'artefacts');

async function launchBrowser() {
  fs.mkdirSync(artefacts, { recursive: true });
  return chromium.launch({ executablePath: chromiumPath, args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'] });
}

// Starts `corvane-sim --serve ARGS` and resolves with the page's address once it is printed.
function serve(args) {
  const child = spawn(simulator, ['--serve', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const address = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no address printed:\n' + output)), 15000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const found = /the browser view is at (http:\/\/\S+)/.exec(output);
      if (found) { clearTimeout(timer); resolve(found[1]); }
    });
    child.stderr.on('data', (chunk) => { output += chunk; });
    child.on('exit', (code) => reject(new Error(`corvane-sim ended (${code}):\n${output}`)));
  });
  return { child, address, output: () => output };
}

function stop(server) {
  if (server.child.exitCode === null) server.child.kill('SIGTERM');
}

async function openView(browser, address, viewport = { width: 1500, height: 1080 }) {
  const page = await browser.newPage({ viewport });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(address);
  await page.waitForFunction(() => window.corvaneView.state !== null);
  return { page, problems };
}

const runState = (page) => page.evaluate(() => window.corvaneView.state.run);
const world = (page) => page.evaluate(() => window.corvaneView.state.world);
const timelineText = (page) => page.evaluate(() => window.corvaneView.lines.map((line) => line.text).join('\n'));

async function waitForTimeline(page, text, timeout = 15000) {
  await page.waitForFunction((wanted) => window.corvaneView.lines.some((line) => line.text.includes(wanted)), text, { timeout });
}

// Where a point of the world is on the page now.
function pagePoint(page, x, y) {
  return page.evaluate(([wx, wy]) => window.corvaneView.pagePointOf(wx, wy), [x, y]);
}

async function clickMapAt(page, x, y, options = {}) {
  await page.locator('#map').scrollIntoViewIfNeeded();
  const point = await pagePoint(page, x, y);
  await page.mouse.click(point.x, point.y, options);
}

// Clicks a ped or vehicle where the map draws it; the inspector opens on it.
async function inspect(page, kind, handle) {
  const thing = await page.evaluate(([k, h]) => {
    const w = window.corvaneView.state.world;
    return (k === 'vehicle' ? w.vehicles : w.peds).find((t) => t.handle === h);
  }, [kind, handle]);
  if (!thing) throw new Error(`no ${kind} ${handle} on the map`);
  await page.evaluate(() => { window.corvaneView.map.follow = false; });   // the map stays put while the click lands
  await clickMapAt(page, thing.x, thing.y);
  await page.locator('#inspector h2', { hasText: new RegExp(`^${kind} ${handle}\\b`) }).waitFor();
}

async function tapWidget(page, texture) {
  const widget = page.locator(`img[data-texture="${texture}"]`).first();
  await widget.waitFor({ timeout: 15000 });
  await widget.click();
}

// A button of the top-most window (of that title, when one is given).
async function pressButton(page, title, label) {
  const window = page.locator(title ? `.window.top[data-title="${title}"]` : '.window.top');
  await window.waitFor({ timeout: 15000 });
  await window.locator('.row-button', { hasText: label }).first().click();
}

async function screenshots(page, name) {
  await page.locator('#screen').screenshot({ path: path.join(artefacts, `${name}-screen.png`) });
  await page.locator('#map').screenshot({ path: path.join(artefacts, `${name}-map.png`) });
}

async function pageShot(page, name) {
  await page.screenshot({ path: path.join(artefacts, `${name}.png`), fullPage: true });
}

module.exports = {
  repository, simulator, artefacts, launchBrowser, serve, stop, openView, runState, world, timelineText,
  waitForTimeline, pagePoint, clickMapAt, inspect, tapWidget, pressButton, screenshots, pageShot,
};
