// The browser view of corvane-sim: draws the state the simulator pushes (server-sent events: a
// reset with the whole state, then JSON patches and new timeline lines) and sends the user's
// clicks back as actions, which the simulator plays as scenario steps.
'use strict';

const SCREEN_WIDTH = 1920;
const SCREEN_HEIGHT = 1080;
const RADAR_RADIUS = 150;          // screen units
const RADAR_RANGE = 200;           // metres from the player to the radar's edge
const RADAR_ICON_LARGEST = 48;     // screen units: an icon's size is capped to a sixth of the radar
const TIMELINE_ROWS_KEPT = 20000;  // rows on the page; older ones are fetched again when scrolled to
const TIMELINE_PAGE = 500;         // lines fetched at a time when the timeline is scrolled to its top
const RING_NEAR_MISS = 3;          // metres outside a ring that count as having just missed it
const COLOUR_TOKENS = {
  r: '#e0413a', g: '#5fc35f', y: '#e8d04a', b: '#5a8fe0', p: '#b07ce0', o: '#f0a040', w: '#ffffff', s: null, h: null,
};

const view = {
  state: null,
  session: null,
  lines: [],
  errors: [],
  notes: [],
  map: { centreX: 0, centreY: 0, scale: 8, follow: true },
  hovered: null,      // {kind: 'ped' | 'vehicle', handle} under the mouse on the map
  pinned: null,       // the same, clicked: the inspector stays on it
  highlighted: 0,     // the owner of the screen button under the mouse
  path: [],           // where the player went, for the map
  rings: new Map(),   // sphere -> {closest, inside}: to tell a ring just missed
};
window.corvaneView = view;

const $ = (id) => document.getElementById(id);

// ---- the event stream ----

// Between two acts of a scenario the stream ends and the next act's begins: the page connects
// again at once.
function connect() {
  const events = new EventSource('/events');
  view.events = events;
  events.addEventListener('reset', (message) => {
    const data = JSON.parse(message.data);
    if (view.session !== null && view.session !== data.session) {
      appendLines([{ event: '', text: '— a new act begins —', timeMs: 0 }]);
      $('timeline').lastElementChild.classList.add('act-mark');
    }
    else clearTimeline();
    view.session = data.session;
    view.state = data.state;
    view.path = [];
    view.rings.clear();
    appendLines(data.lines);
    // A replay is sought anywhere in its timeline: every line is fetched, not only the latest.
    if (data.state.run && data.state.run.mode === 'replay') fetchWholeTimeline();
    scheduleDraw();
  });
  events.addEventListener('patch', (message) => {
    const data = JSON.parse(message.data);
    view.state = applyPatch(view.state, data.patch);
    scheduleDraw();
  });
  events.addEventListener('lines', (message) => appendLines(JSON.parse(message.data)));
  events.onerror = () => {
    const act = view.state && view.state.run && /act (\d+) of (\d+)/.exec(view.state.run.title);
    $('title').textContent = act && Number(act[1]) < Number(act[2]) ? 'the next act is starting…' : 'reconnecting…';
    events.close();
    clearTimeout(connect.timer);
    connect.timer = setTimeout(connect, 300);
  };
}

// RFC 6902 patches as the simulator's JSON library makes them: add, remove, replace.
function applyPatch(document, patch) {
  for (const operation of patch) {
    const path = operation.path.split('/').slice(1).map((token) => token.replace(/~1/g, '/').replace(/~0/g, '~'));
    if (path.length === 0) { document = operation.value; continue; }
    let parent = document;
    for (let i = 0; i < path.length - 1; ++i) parent = parent[Array.isArray(parent) ? Number(path[i]) : path[i]];
    const key = path[path.length - 1];
    if (Array.isArray(parent)) {
      const index = key === '-' ? parent.length : Number(key);
      if (operation.op === 'add') parent.splice(index, 0, operation.value);
      else if (operation.op === 'remove') parent.splice(index, 1);
      else parent[index] = operation.value;
    } else if (operation.op === 'remove') {
      delete parent[key];
    } else {
      parent[key] = operation.value;
    }
  }
  return document;
}

// ---- requests ----

async function post(route, body) {
  let reply;
  try {
    const response = await fetch('/api/' + route, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
    });
    reply = await response.json();
    if (!response.ok) showError(reply.error || ('the simulator answered ' + response.status));
    else hideError();
  } catch (error) {
    showError('the simulator cannot be reached: ' + error.message);
  }
  return reply;
}

function act(body) { return post('action', body); }
view.act = act;

function showError(message) {
  view.errors.push(message);
  const box = $('error');
  box.textContent = message;
  box.hidden = false;
  clearTimeout(showError.timer);
  showError.timer = setTimeout(hideError, 10000);
}

function hideError() { $('error').hidden = true; }

async function saveScenario() {
  const response = await fetch('/api/recording');
  if (!response.ok) {
    const reply = await response.json().catch(() => ({}));
    showError(reply.error || 'the session cannot be saved now');
    return;
  }
  const text = await response.text();
  view.recording = text;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  link.download = 'session.scn';
  document.body.appendChild(link);
  link.click();
  link.remove();
}

// ---- drawing ----

let drawPending = false;
function scheduleDraw() {
  if (drawPending) return;
  drawPending = true;
  requestAnimationFrame(() => { drawPending = false; draw(); });
}

function draw() {
  const state = view.state;
  // A new act's page may connect before the act has published anything.
  if (!state || !state.run) return;
  drawHeader(state.run);
  drawScreen(state.screen, state.world);
  notePlayer(state.world);
  drawMap(state.world);
  drawInspector();
  drawPhoneWindow(state.screen);
  if (state.run.mode === 'replay') filterTimeline(state.run);
}

function formatTime(ms) {
  const minutes = Math.floor(ms / 60000);
  const seconds = (ms % 60000) / 1000;
  return String(minutes).padStart(2, '0') + ':' + seconds.toFixed(3).padStart(6, '0');
}

function drawHeader(run) {
  const over = run.stepsDone && run.mode === 'live' && run.title !== 'free play';
  $('title').textContent = run.title + (over ? ' — the steps are over, free play' : '');
  $('clock').textContent = formatTime(run.timeMs) + ' frame ' + run.frame;
  const replay = run.mode === 'replay';
  $('timeline-panel').dataset.mode = run.mode;
  $('controls').hidden = replay;
  $('replay').hidden = !replay;
  if (replay) {
    drawChapters(run);
    $('slider').max = run.durationMs;
    if (document.activeElement !== $('slider')) $('slider').value = run.timeMs;
    $('replay-time').textContent = formatTime(run.timeMs) + ' of ' + formatTime(run.durationMs);
    $('replay-play').textContent = run.paused ? 'Play' : 'Pause';
    for (const button of document.querySelectorAll('.replay-speed')) button.classList.toggle('active', button.dataset.speed === run.speed);
    return;
  }
  $('pause').textContent = run.paused ? 'Play' : 'Pause';
  $('pause').classList.toggle('active', run.paused);
  $('step').disabled = !run.paused;
  for (const button of document.querySelectorAll('.speed')) button.classList.toggle('active', button.dataset.speed === run.speed);
  $('until').classList.toggle('active', run.speed === 'until');
  const player = view.state.world && view.state.world.player;
  $('leave').hidden = !(player && player.vehicle);
}

// The acts of a replayed trace, each a chapter with its own length, and the slider's marks.
let drawnChapters = '';
function drawChapters(run) {
  const acts = run.acts || [];
  const key = JSON.stringify([run.act, acts.map((act) => act.durationMs)]);
  if (key === drawnChapters) return;
  drawnChapters = key;
  const chapters = $('chapter');
  chapters.replaceChildren();
  acts.forEach((act, index) => {
    const option = document.createElement('option');
    option.value = index;
    option.textContent = `act ${index + 1} of ${acts.length} (${formatTime(act.durationMs)})`;
    chapters.appendChild(option);
  });
  chapters.value = run.act;
  chapters.hidden = acts.length < 2;
  const marks = $('marks');
  marks.replaceChildren();
  const act = acts[run.act];
  if (!act || !act.durationMs) return;
  for (const mark of act.marks) {
    const tick = document.createElement('i');
    tick.className = 'mark mark-' + mark.kind;
    tick.style.left = (100 * mark.timeMs / act.durationMs) + '%';
    tick.title = mark.kind + ': ' + mark.text;
    tick.addEventListener('click', () => post('seek', { act: run.act, timeMs: mark.timeMs }));
    marks.appendChild(tick);
  }
}

// Text with the game's colour tokens (~r~ red, ~g~ green, ~y~ yellow, ~w~ white, ~n~ new line).
function colouredText(container, text, baseColour) {
  let colour = baseColour;
  for (const part of String(text).split(/(~[a-z]~)/)) {
    const token = /^~([a-z])~$/.exec(part);
    if (token) {
      if (token[1] === 'n') container.appendChild(document.createElement('br'));
      else if (token[1] in COLOUR_TOKENS) colour = COLOUR_TOKENS[token[1]] || baseColour;
      continue;
    }
    if (!part) continue;
    const span = document.createElement('span');
    span.textContent = part;
    if (colour) span.style.color = colour;
    container.appendChild(span);
  }
}

function rgba(colour) {
  return colour ? `rgba(${colour[0]},${colour[1]},${colour[2]},${(colour[3] / 255).toFixed(3)})` : '#fff';
}

function assetUrl(name) { return '/asset/' + name.split('/').map(encodeURIComponent).join('/'); }

// The screen is drawn anew only when it changed. Its controls act on the press (pointerdown), not
// on the click: a press and its release may fall on two drawings.
let drawnScreen = '';
function drawScreen(screen, world) {
  const canvas = $('screen-canvas');
  const scale = $('screen').clientWidth / SCREEN_WIDTH;
  canvas.style.transform = `scale(${scale})`;
  const picture = JSON.stringify([screen, world && world.player]);
  if (picture === drawnScreen) return;
  drawnScreen = picture;
  canvas.replaceChildren();
  if (!screen) {
    const absent = document.createElement('div');
    absent.className = 'replay-line';
    absent.style.top = '500px';
    absent.style.fontSize = '48px';
    absent.textContent = 'the menu library is not installed: nothing is drawn';
    canvas.appendChild(absent);
    return;
  }
  canvas.appendChild(drawRadar(screen, world));
  if (screen.tree) canvas.appendChild(drawElement(screen.tree, true));
  if (screen.lines) drawReplayLines(canvas, screen.lines);
  for (const sprite of screen.sprites) canvas.appendChild(drawSprite(sprite));
  for (const widget of screen.widgets) canvas.appendChild(drawWidget(widget));
  for (const window of screen.windows) canvas.appendChild(drawWindow(window));
  const notices = document.createElement('div');
  notices.className = 'notices';
  for (const notice of screen.notices) {
    const line = document.createElement('div');
    colouredText(line, notice.text, '#fff');
    notices.appendChild(line);
  }
  canvas.appendChild(notices);
}

function drawRadar(screen, world) {
  const radar = document.createElement('div');
  radar.className = 'radar';
  const centre = RADAR_RADIUS;
  const mark = (texture, x, y, w, h, colour) => {
    const image = tinted(texture, colour);
    image.className = 'radar-mark';
    image.style.left = (centre + x * RADAR_RADIUS - w / 2) + 'px';
    image.style.top = (centre - y * RADAR_RADIUS - h / 2) + 'px';
    image.style.width = w + 'px';
    image.style.height = h + 'px';
    radar.appendChild(image);
  };
  for (const sprite of screen.radarSprites)
    mark(sprite.texture, sprite.x, sprite.y, sprite.w, sprite.h, sprite.color);
  const player = world && world.player;
  if (player) {
    for (const icon of screen.radarIcons) {
      const x = (icon.x - player.x) / RADAR_RANGE;
      const y = (icon.y - player.y) / RADAR_RANGE;
      if (Math.hypot(x, y) > 1.05) continue;
      const size = Math.min(RADAR_ICON_LARGEST, Math.max(16, icon.size));
      mark(icon.texture, x, y, size, size, null);
    }
    const arrow = document.createElement('div');
    arrow.className = 'radar-player';
    arrow.style.transform = `rotate(${-player.heading}deg)`;
    radar.appendChild(arrow);
  }
  return radar;
}

// An element of the tree: its box from the layout texts ("50%", "100px"), the alignment anchoring
// the box on its left/top (centred, or by its far edge), its text, picture and colour.
function drawElement(element, isRoot) {
  const node = document.createElement('div');
  node.className = 'element';
  node.dataset.name = element.name;
  if (!element.visible) { node.style.display = 'none'; return node; }
  if (isRoot) { node.style.left = '0'; node.style.top = '0'; node.style.width = '100%'; node.style.height = '100%'; }
  const box = element.box || {};
  for (const edge of ['left', 'right', 'top', 'bottom', 'width', 'height']) if (box[edge]) node.style[edge] = box[edge];
  if (!box.left && !box.right && !box.width) { node.style.left = '0'; node.style.width = '100%'; }
  if (!box.top && !box.bottom && !box.height) { node.style.top = '0'; }
  const [horizontal, vertical] = element.align || [0, 0];
  const shiftX = horizontal === 1 && box.left ? '-50%' : '0';
  const shiftY = vertical === 1 && (box.top || box.bottom) ? (box.bottom ? '50%' : '-50%') : '0';
  if (shiftX !== '0' || shiftY !== '0') node.style.transform = `translate(${shiftX}, ${shiftY})`;
  node.style.textAlign = ['left', 'center', 'right'][horizontal] || 'left';
  node.style.fontSize = (20 * (element.scale || 1)) + 'px';
  if (element.label) node.classList.add('card-label');
  if (element.image) { node.classList.add('image'); node.style.backgroundImage = `url("${assetUrl(element.image)}")`; }
  if (element.text) colouredText(node, element.text, rgba(element.color));
  if (element.clickable) {
    node.classList.add('clickable');
    node.addEventListener('pointerdown', (event) => { event.stopPropagation(); act({ action: 'click', element: element.name }); });
  }
  for (const child of element.children || []) node.appendChild(drawElement(child, false));
  return node;
}

function drawReplayLines(canvas, lines) {
  for (const [text, top, size] of [[lines.top, 150, 60], [lines.bottom, 940, 40]]) {
    if (!text) continue;
    const line = document.createElement('div');
    line.className = 'replay-line';
    line.style.top = top + 'px';
    line.style.fontSize = size + 'px';
    colouredText(line, text, '#fff');
    canvas.appendChild(line);
  }
}

// A picture multiplied by a colour, as the game tints its sprites: the picture and the colour
// blended, cut out by the picture's own transparency. White leaves the picture as it is.
function tinted(texture, colour) {
  const node = document.createElement(texture && isWhite(colour) ? 'img' : 'div');
  if (!texture) {
    node.style.background = rgba(colour);
    return node;
  }
  const url = `url("${assetUrl(texture)}")`;
  if (node.tagName === 'IMG') {
    node.src = assetUrl(texture);
    if (colour) node.style.opacity = colour[3] / 255;
    return node;
  }
  node.style.backgroundImage = url;
  node.style.backgroundColor = rgba([colour[0], colour[1], colour[2], 255]);
  node.style.backgroundBlendMode = 'multiply';
  node.style.backgroundSize = '100% 100%';
  node.style.webkitMaskImage = url;
  node.style.maskImage = url;
  node.style.webkitMaskSize = '100% 100%';
  node.style.maskSize = '100% 100%';
  node.style.opacity = colour[3] / 255;
  return node;
}

function isWhite(colour) { return !colour || (colour[0] === 255 && colour[1] === 255 && colour[2] === 255); }

function drawSprite(sprite) {
  const node = tinted(sprite.texture, sprite.color);
  node.className = 'sprite';
  node.style.left = sprite.x + 'px';
  node.style.top = sprite.y + 'px';
  node.style.width = sprite.w + 'px';
  node.style.height = sprite.h + 'px';
  return node;
}

function drawWidget(widget) {
  const image = document.createElement('img');
  image.className = 'widget';
  image.src = assetUrl(widget.texture);
  image.alt = widget.label || widget.texture.split('/').pop();
  image.dataset.texture = widget.texture.split('/').pop();
  image.dataset.widget = widget.id;
  image.style.left = widget.x + 'px';
  image.style.top = widget.y + 'px';
  image.style.width = widget.size + 'px';
  image.style.height = widget.size + 'px';
  image.addEventListener('pointerdown', () => act({ action: 'tap', widget: widget.id }));
  // Many buttons look alike: the one under the mouse marks its owner on the map.
  image.addEventListener('mouseenter', () => { view.highlighted = widget.id; scheduleDraw(); });
  image.addEventListener('mouseleave', () => { view.highlighted = 0; scheduleDraw(); });
  return image;
}

function drawWindow(window) {
  const node = document.createElement('div');
  node.className = 'window' + (window.top ? ' top' : ' behind');
  node.dataset.window = window.id;
  node.dataset.title = window.title;
  node.style.left = window.x + 'px';
  node.style.top = window.y + 'px';
  node.style.width = window.width + 'px';
  const title = document.createElement('div');
  title.className = 'window-title';
  title.style.background = rgba(window.header);
  const heading = document.createElement('span');
  colouredText(heading, window.title, '#fff');
  title.appendChild(heading);
  if (window.closable) {
    const close = document.createElement('button');
    close.className = 'window-close';
    close.title = 'Close';
    close.textContent = '×';
    close.addEventListener('pointerdown', () => act({ action: 'close', window: window.id }));
    title.appendChild(close);
  }
  node.appendChild(title);
  for (const row of window.rows) node.appendChild(drawRow(window, row));
  return node;
}

function drawRow(window, row) {
  if (row.kind === 'button') {
    const button = document.createElement('button');
    button.className = 'row-button';
    button.dataset.label = row.text;
    colouredText(button, row.text, '#fff');
    button.addEventListener('pointerdown', () => act({ action: 'press', window: window.id, button: row.text }));
    return button;
  }
  const node = document.createElement('div');
  node.className = 'row';
  if (row.kind === 'float' || row.kind === 'int') {
    node.classList.add('row-field');
    const label = document.createElement('span');
    colouredText(label, row.text + ': ', '#fff');
    const value = document.createElement('b');
    value.textContent = row.kind === 'int' ? String(row.value) : Number(row.value).toFixed(2);
    const change = (sign) => () => act({
      action: 'field', window: window.id, label: row.text,
      value: Math.min(row.max, Math.max(row.min, row.value + sign * (row.step || 1))),
    });
    const less = document.createElement('button');
    less.textContent = '−';
    less.addEventListener('pointerdown', change(-1));
    const more = document.createElement('button');
    more.textContent = '+';
    more.addEventListener('pointerdown', change(1));
    node.append(label, less, value, more);
  } else if (row.kind === 'selector') {
    node.classList.add('row-selector');
    node.appendChild(drawSelector(window, row));
  } else if (row.kind === 'item') {
    node.classList.add('row-item');
    node.style.height = row.size + 'px';
    if (row.content) {
      const content = drawElement(row.content, true);
      node.appendChild(content);
    }
  } else {
    colouredText(node, row.text, '#fff');
  }
  return node;
}

// A selector: its label and the options, the chosen one shown; a choice is "choose ... in ...".
function drawSelector(window, row) {
  const label = document.createElement('label');
  colouredText(label, row.text + ': ', '#fff');
  const select = document.createElement('select');
  select.dataset.label = row.text;
  for (const option of row.options || []) {
    const item = document.createElement('option');
    item.value = option.label;
    item.textContent = option.label.replace(/~[a-z]~/g, '');
    item.selected = option.index === row.selected;
    select.appendChild(item);
  }
  select.addEventListener('change', () => act({ action: 'choose', window: window.id, selector: row.text, option: select.value }));
  label.appendChild(select);
  return label;
}

// The top-most window again, outside the scaled screen, so that its buttons can be read and hit
// on a small screen (the style sheet shows it only there).
let drawnPhoneWindow = '';
function drawPhoneWindow(screen) {
  const panel = $('phone-window');
  const window = screen && screen.windows.length ? screen.windows[screen.windows.length - 1] : null;
  const key = JSON.stringify(window);
  if (key === drawnPhoneWindow) return;
  drawnPhoneWindow = key;
  panel.replaceChildren();
  panel.hidden = !window;
  if (!window) return;
  const title = document.createElement('div');
  title.className = 'phone-title';
  colouredText(title, window.title, '#fff');
  if (window.closable) {
    const close = document.createElement('button');
    close.className = 'phone-close';
    close.textContent = 'Close';
    close.addEventListener('click', () => act({ action: 'close', window: window.id }));
    title.appendChild(close);
  }
  panel.appendChild(title);
  for (const row of window.rows) {
    if (row.kind === 'button') {
      const button = document.createElement('button');
      button.className = 'phone-button';
      button.dataset.label = row.text;
      colouredText(button, row.text, '#fff');
      button.addEventListener('click', () => act({ action: 'press', window: window.id, button: row.text }));
      panel.appendChild(button);
    } else if (row.kind === 'selector') {
      panel.appendChild(drawSelector(window, row));
    } else if (row.kind === 'text') {
      const text = document.createElement('div');
      colouredText(text, row.text, '#fff');
      panel.appendChild(text);
    }
  }
}

// ---- the map ----

const KIND_COLOURS = { ambient: '#8c949c', tracked: '#e9edf2', mod: '#ff6a3d', police: '#3f8cff' };

function mapTransform(canvas) {
  const map = view.map;
  return {
    toCanvas: (x, y) => [canvas.width / 2 + (x - map.centreX) * map.scale, canvas.height / 2 - (y - map.centreY) * map.scale],
    toWorld: (px, py) => [map.centreX + (px - canvas.width / 2) / map.scale, map.centreY - (py - canvas.height / 2) / map.scale],
  };
}

function drawMap(world) {
  const canvas = $('map');
  const context = canvas.getContext('2d');
  // Followed: the player, or in a replay of a trace that does not tell where he was, the latest to appear.
  const followed = world.player || world.vehicles[world.vehicles.length - 1] || world.peds[world.peds.length - 1];
  if (followed && view.map.follow) { view.map.centreX = followed.x; view.map.centreY = followed.y; }
  const { toCanvas, toWorld } = mapTransform(canvas);
  const scale = view.map.scale;
  context.fillStyle = '#2d3a2b';
  context.fillRect(0, 0, canvas.width, canvas.height);

  // Roads: the grid, one every `spacing` metres, with pavements either side.
  const [left, top] = toWorld(0, 0);
  const [right, bottom] = toWorld(canvas.width, canvas.height);
  const spacing = world.roads.spacing;
  const extent = world.roads.extent;
  context.lineCap = 'butt';
  for (const [width, colour] of [[16, '#8a8478'], [10, '#44474b']]) {
    context.strokeStyle = colour;
    context.lineWidth = Math.max(1, width * scale);
    context.beginPath();
    for (let x = Math.ceil(Math.max(left, -extent) / spacing) * spacing; x <= Math.min(right, extent); x += spacing) {
      const [cx] = toCanvas(x, 0);
      context.moveTo(cx, 0); context.lineTo(cx, canvas.height);
    }
    for (let y = Math.ceil(Math.max(bottom, -extent) / spacing) * spacing; y <= Math.min(top, extent); y += spacing) {
      const [, cy] = toCanvas(0, y);
      context.moveTo(0, cy); context.lineTo(canvas.width, cy);
    }
    context.stroke();
  }

  canvas.dataset.pathPoints = view.path.length > 1 ? view.path.length : 0;
  if (view.path.length > 1) {
    context.strokeStyle = 'rgba(72, 224, 122, 0.55)';
    context.lineWidth = 2;
    context.beginPath();
    view.path.forEach(([px, py], index) => {
      const [x, y] = toCanvas(px, py);
      if (index === 0) context.moveTo(x, y); else context.lineTo(x, y);
    });
    context.stroke();
  }
  for (const base of world.bases) {
    const [x, y] = toCanvas(base.x, base.y);
    context.fillStyle = '#1c4fa8';
    context.fillRect(x - 9, y - 9, 18, 18);
    context.fillStyle = '#fff';
    context.font = 'bold 10px sans-serif';
    context.textAlign = 'center';
    context.fillText('DP', x, y + 4);
    context.fillText(base.name.replace(/_/g, ' '), x, y + 22);
  }
  for (const sphere of world.spheres) {
    const [x, y] = toCanvas(sphere.x, sphere.y);
    context.strokeStyle = '#ffd23f';
    context.lineWidth = 2;
    context.beginPath();
    context.arc(x, y, Math.max(4, sphere.radius * scale), 0, Math.PI * 2);
    context.stroke();
  }
  view.radarCirclesDrawn = 0;
  for (const circle of world.radar) {
    const [x, y] = toCanvas(circle.x, circle.y);
    if (!circle.texture.endsWith('big_circle.png')) {
      // A radar mark of a ped or vehicle the mod follows: a ring in its colour round it.
      context.strokeStyle = rgba(circle.color);
      context.lineWidth = 2;
      context.beginPath();
      context.arc(x, y, 7, 0, Math.PI * 2);
      context.stroke();
      continue;
    }
    // The backup circle fades as the player leaves the reported place: drawn as the radar does.
    if (!circle.color || circle.color[3] === 0) continue;
    context.strokeStyle = rgba(circle.color);
    context.lineWidth = 2;
    context.setLineDash([6, 4]);
    context.beginPath();
    context.arc(x, y, Math.max(3, circle.radius * scale), 0, Math.PI * 2);
    context.stroke();
    context.setLineDash([]);
    ++view.radarCirclesDrawn;
  }
  for (const blip of world.blips) {
    const [x, y] = toCanvas(blip.x, blip.y);
    context.fillStyle = '#d66cff';
    context.beginPath();
    context.moveTo(x, y - 8); context.lineTo(x + 6, y); context.lineTo(x, y + 8); context.lineTo(x - 6, y);
    context.fill();
  }
  for (const vehicle of world.vehicles) {
    const [x, y] = toCanvas(vehicle.x, vehicle.y);
    context.save();
    context.translate(x, y);
    context.rotate(-vehicle.heading * Math.PI / 180);
    const length = Math.max(8, 5 * scale);
    const width = Math.max(4, 2.2 * scale);
    context.fillStyle = vehicle.player ? '#48e07a' : KIND_COLOURS[vehicle.kind] || '#8c949c';
    context.fillRect(-width / 2, -length / 2, width, length);
    context.fillStyle = 'rgba(0,0,0,0.5)';
    context.fillRect(-width / 2, -length / 2, width, length * 0.25);   // the windscreen end is the front
    if (vehicle.siren) { context.fillStyle = '#ff3b3b'; context.fillRect(-width / 2, 0, width / 2, 3); context.fillStyle = '#3b7bff'; context.fillRect(0, 0, width / 2, 3); }
    context.restore();
  }
  for (const ped of world.peds) {
    if (ped.vehicle) continue;
    const [x, y] = toCanvas(ped.x, ped.y);
    context.fillStyle = KIND_COLOURS[ped.kind] || '#8c949c';
    if (ped.dead) {
      context.strokeStyle = context.fillStyle;
      context.lineWidth = 2;
      context.beginPath();
      context.moveTo(x - 4, y - 4); context.lineTo(x + 4, y + 4); context.moveTo(x + 4, y - 4); context.lineTo(x - 4, y + 4);
      context.stroke();
      continue;
    }
    context.beginPath();
    context.arc(x, y, Math.max(3, 0.6 * scale), 0, Math.PI * 2);
    context.fill();
  }
  for (const thing of [...world.peds, ...world.vehicles]) {
    const isVehicle = 'seats' in thing;
    const marked = (view.highlighted && thing.button === view.highlighted) ||
      (view.pinned && view.pinned.handle === thing.handle && (view.pinned.kind === 'vehicle') === isVehicle);
    if (!marked || (!isVehicle && thing.vehicle)) continue;
    const [x, y] = toCanvas(thing.x, thing.y);
    context.strokeStyle = '#ffe14d';
    context.lineWidth = 3;
    context.beginPath();
    context.arc(x, y, Math.max(10, (isVehicle ? 3.5 : 1.5) * scale), 0, Math.PI * 2);
    context.stroke();
  }
  drawOffMapArrows(context, canvas, world, toCanvas);
  if (world.player) {
    const [x, y] = toCanvas(world.player.x, world.player.y);
    context.save();
    context.translate(x, y);
    context.rotate(-world.player.heading * Math.PI / 180);
    context.fillStyle = '#48e07a';
    context.strokeStyle = '#0b2c16';
    context.lineWidth = 2;
    context.beginPath();
    context.moveTo(0, -11); context.lineTo(7, 8); context.lineTo(0, 4); context.lineTo(-7, 8); context.closePath();
    context.fill();
    context.stroke();
    context.restore();
  }
  context.fillStyle = '#d6dbe0';
  context.font = '12px sans-serif';
  context.textAlign = 'left';
  context.fillText(`${Math.round(view.map.centreX)}, ${Math.round(view.map.centreY)} · ${(100 / scale).toFixed(0)} m per 100 px`, 8, canvas.height - 8);
  $('follow').classList.toggle('active', view.map.follow);
}

// A marker off the map (a dispatch call's place, a checkpoint's blip): an arrow at the map's edge
// pointing at it, with how far it is from the player.
function drawOffMapArrows(context, canvas, world, toCanvas) {
  const from = world.player || { x: view.map.centreX, y: view.map.centreY };
  const margin = 18;
  for (const blip of world.blips) {
    const [x, y] = toCanvas(blip.x, blip.y);
    if (x >= 0 && x <= canvas.width && y >= 0 && y <= canvas.height) continue;
    const cx = canvas.width / 2, cy = canvas.height / 2;
    const angle = Math.atan2(y - cy, x - cx);
    const reach = Math.min((canvas.width / 2 - margin) / Math.abs(Math.cos(angle) || 1e-9),
      (canvas.height / 2 - margin) / Math.abs(Math.sin(angle) || 1e-9));
    const ax = cx + Math.cos(angle) * reach, ay = cy + Math.sin(angle) * reach;
    context.save();
    context.translate(ax, ay);
    context.rotate(angle);
    context.fillStyle = '#d66cff';
    context.beginPath();
    context.moveTo(12, 0); context.lineTo(-6, -8); context.lineTo(-6, 8); context.closePath();
    context.fill();
    context.restore();
    const metres = Math.round(Math.hypot(blip.x - from.x, blip.y - from.y));
    context.fillStyle = '#f3dcff';
    context.font = 'bold 12px sans-serif';
    context.textAlign = ax > cx ? 'right' : 'left';
    context.fillText(metres >= 1000 ? (metres / 1000).toFixed(1) + ' km' : metres + ' m', ax + (ax > cx ? -16 : 16), ay + (ay > cy ? -10 : 18));
  }
  view.offMap = world.blips.filter((blip) => {
    const [x, y] = toCanvas(blip.x, blip.y);
    return x < 0 || x > canvas.width || y < 0 || y > canvas.height;
  }).length;
}

// The player's path, and the rings (checkpoints) he came within a few metres of without entering:
// a note says by how much, since a stop or a delivery missed by a metre is easy not to see. A
// replay sends the path up to the slider's moment itself, so a seek back shortens it.
function notePlayer(world) {
  if (view.state.run.mode === 'replay') {
    view.path = world.path || [];
    return;
  }
  const player = world.player;
  if (!player) return;
  const last = view.path[view.path.length - 1];
  if (!last || Math.hypot(player.x - last[0], player.y - last[1]) > 2) view.path.push([player.x, player.y]);
  if (view.path.length > 5000) view.path.splice(0, view.path.length - 5000);
  const seen = new Set();
  for (const sphere of world.spheres) {
    const key = `${sphere.x},${sphere.y}`;
    seen.add(key);
    const ring = view.rings.get(key) || { closest: Infinity, inside: false };
    const distance = Math.hypot(player.x - sphere.x, player.y - sphere.y) - sphere.radius;
    if (distance <= 0) ring.inside = true;
    else if (distance < RING_NEAR_MISS) ring.closest = Math.min(ring.closest, distance);
    else if (ring.closest < RING_NEAR_MISS && !ring.inside) {
      addNote(`The ring at ${Math.round(sphere.x)}, ${Math.round(sphere.y)} was missed by ${ring.closest.toFixed(1)} m.`);
      ring.closest = Infinity;
    } else if (ring.inside) {
      ring.inside = false;
      ring.closest = Infinity;
    }
    view.rings.set(key, ring);
  }
  for (const key of [...view.rings.keys()]) if (!seen.has(key)) view.rings.delete(key);
}

function addNote(text) {
  view.notes.push(text);
  const note = document.createElement('div');
  note.className = 'note';
  note.textContent = text;
  $('notes').appendChild(note);
  while ($('notes').childElementCount > 3) $('notes').firstElementChild.remove();
}

// The ped or vehicle drawn nearest to a point of the canvas, if one is drawn there.
function thingAt(px, py) {
  const world = view.state && view.state.world;
  if (!world) return null;
  const { toCanvas } = mapTransform($('map'));
  const scale = view.map.scale;
  let best = null;
  const consider = (kind, thing, reach) => {
    const [x, y] = toCanvas(thing.x, thing.y);
    const distance = Math.hypot(x - px, y - py);
    if (distance <= reach && (!best || distance < best.distance)) best = { kind, handle: thing.handle, distance };
  };
  for (const vehicle of world.vehicles) consider('vehicle', vehicle, Math.max(8, 2 * scale));
  for (const ped of world.peds) if (!ped.vehicle) consider('ped', ped, Math.max(7, 0.8 * scale));
  return best;
}

function findThing(which) {
  const world = view.state && view.state.world;
  if (!which || !world) return null;
  return (which.kind === 'vehicle' ? world.vehicles : world.peds).find((thing) => thing.handle === which.handle) || null;
}

// ---- the inspector ----

function flagsOf(kind, thing, world) {
  const flags = [];
  if (thing.kind === 'police') flags.push('police');
  if (thing.kind === 'mod') flags.push("the mod's own");
  if (thing.kind === 'tracked') flags.push('kept by the mod');
  if (thing.button) flags.push('has a button (stopped, or in the mod\'s hands)');
  if (kind === 'ped') {
    if (thing.dead) flags.push('dead');
    if (thing.task === 'flee') flags.push('fleeing');
    if (thing.attachedTo) flags.push('carried in vehicle ' + thing.attachedTo + ' (in custody)');
    if (thing.task === 'follow footsteps') flags.push('following on foot (escorted, or a partner)');
    const car = thing.vehicle && world.vehicles.find((v) => v.handle === thing.vehicle);
    if (car && car.kind === 'police' && thing.kind !== 'police') flags.push('seated in a police car');
    if (thing.group) flags.push('in a group (following someone)');
    if (world.player && world.player.target === thing.handle) flags.push('aimed at by the player');
  } else {
    if (thing.player) flags.push("the player's vehicle");
    if (thing.siren) flags.push('siren on');
  }
  return flags;
}

function inspectorRow(list, term, value) {
  const dt = document.createElement('dt');
  dt.textContent = term;
  const dd = document.createElement('dd');
  dd.textContent = value;
  list.append(dt, dd);
}

function inspectorButton(container, label, body) {
  const button = document.createElement('button');
  button.textContent = label;
  button.dataset.action = body.action;
  // Done with it: the inspector lets go, so that it no longer covers the map.
  button.addEventListener('click', () => { view.pinned = null; act(body); scheduleDraw(); });
  container.appendChild(button);
}

let drawnInspector = '';
function drawInspector() {
  const panel = $('inspector');
  const which = view.pinned || view.hovered;
  const thing = findThing(which);
  const world = view.state.world;
  const record = thing && view.state.records ? view.state.records[String(thing.handle)] : null;
  const key = JSON.stringify([which, thing, record, world.player && world.player.vehicle, world.player && world.player.target, !!view.pinned]);
  if (key === drawnInspector) return;
  drawnInspector = key;
  panel.replaceChildren();
  if (!thing) {
    panel.hidden = true;
    if (view.pinned) view.pinned = null;
    return;
  }
  panel.hidden = false;
  const heading = document.createElement('h2');
  heading.textContent = `${which.kind} ${thing.handle}` + (record && record.name ? ` — ${record.name}` : '');
  panel.appendChild(heading);
  const list = document.createElement('dl');
  inspectorRow(list, 'model', thing.model);
  if (record && record.name) inspectorRow(list, 'name', record.name);
  inspectorRow(list, 'health', thing.health);
  if (which.kind === 'ped') {
    inspectorRow(list, 'task', thing.task || 'none');
    if (thing.animation) inspectorRow(list, 'animation', thing.animation);
    if (thing.vehicle) inspectorRow(list, 'in vehicle', `${thing.vehicle}, seat ${thing.seat}`);
  } else {
    inspectorRow(list, 'speed', `${thing.speed} m/s`);
    inspectorRow(list, 'seats', thing.seats.map((ped, seat) => `${seat}: ${ped || 'free'}`).join(', '));
  }
  inspectorRow(list, 'flags', flagsOf(which.kind, thing, world).join(', ') || 'none');
  for (const [title, labels] of Object.entries((record && record.cards) || {})) inspectorRow(list, title, labels.join(' | '));
  for (const [title, text] of Object.entries((record && record.windows) || {})) inspectorRow(list, title, text.replace(/~[a-z]~/g, ''));
  panel.appendChild(list);
  // Who sits inside, one click away (the map does not draw them).
  if (which.kind === 'vehicle' && thing.seats.some(Boolean)) {
    const occupants = document.createElement('div');
    occupants.className = 'inspector-actions';
    thing.seats.forEach((ped, seat) => {
      if (!ped) return;
      const button = document.createElement('button');
      button.textContent = `${seat === 0 ? 'driver' : 'seat ' + seat}: ped ${ped}`;
      button.addEventListener('click', () => { view.pinned = { kind: 'ped', handle: ped }; scheduleDraw(); });
      occupants.appendChild(button);
    });
    panel.appendChild(occupants);
  }
  if (view.state.run.mode !== 'live') return;
  const actions = document.createElement('div');
  actions.className = 'inspector-actions';
  const player = world.player;
  if (which.kind === 'vehicle') {
    if (player && player.vehicle === thing.handle) inspectorButton(actions, 'Get out', { action: 'leave' });
    else if (player && !player.vehicle) {
      thing.seats.forEach((ped, seat) => {
        if (ped) return;
        inspectorButton(actions, seat === 0 ? 'Get in at the wheel' : `Get in, seat ${seat}`, seat === 0 ? { action: 'enter', vehicle: thing.handle } : { action: 'enter', vehicle: thing.handle, seat });
      });
    }
  } else if (!thing.dead) {
    if (player && player.target === thing.handle) inspectorButton(actions, 'Stop aiming', { action: 'aim' });
    else inspectorButton(actions, 'Aim at', { action: 'aim', ped: thing.handle });
  }
  if (view.pinned) {
    const close = document.createElement('button');
    close.textContent = 'Let go';
    close.addEventListener('click', () => { view.pinned = null; scheduleDraw(); });
    actions.appendChild(close);
  }
  panel.appendChild(actions);
}

// Where a point of the world lies on the page now (for a click on the map at that point).
view.pagePointOf = (x, y) => {
  const canvas = $('map');
  const [cx, cy] = mapTransform(canvas).toCanvas(x, y);
  const rect = canvas.getBoundingClientRect();
  return { x: rect.left + cx * rect.width / canvas.width, y: rect.top + cy * rect.height / canvas.height };
};

function setUpMap() {
  const canvas = $('map');
  let drag = null;
  const canvasPoint = (event) => {
    const rect = canvas.getBoundingClientRect();
    return [(event.clientX - rect.left) * canvas.width / rect.width, (event.clientY - rect.top) * canvas.height / rect.height];
  };
  canvas.addEventListener('mousedown', (event) => { drag = { start: canvasPoint(event), moved: false }; });
  canvas.addEventListener('mousemove', (event) => {
    if (!drag) {
      const over = thingAt(...canvasPoint(event));
      const changed = JSON.stringify(over && [over.kind, over.handle]) !== JSON.stringify(view.hovered && [view.hovered.kind, view.hovered.handle]);
      view.hovered = over;
      if (changed) scheduleDraw();
      return;
    }
    const [x, y] = canvasPoint(event);
    const dx = x - drag.start[0];
    const dy = y - drag.start[1];
    if (!drag.moved && Math.hypot(dx, dy) < 4) return;
    drag.moved = true;
    view.map.follow = false;
    view.map.centreX -= dx / view.map.scale;
    view.map.centreY += dy / view.map.scale;
    drag.start = [x, y];
    scheduleDraw();
  });
  canvas.addEventListener('mouseup', (event) => {
    const wasDrag = drag && drag.moved;
    drag = null;
    if (wasDrag || !view.state || !view.state.run) return;
    // A ped or vehicle under the click is inspected; elsewhere the player goes there.
    const clicked = thingAt(...canvasPoint(event));
    if (clicked) {
      view.pinned = clicked;
      scheduleDraw();
      return;
    }
    if (view.state.run.mode !== 'live') return;
    const [x, y] = mapTransform(canvas).toWorld(...canvasPoint(event));
    act({ action: 'go', x: Math.round(x * 10) / 10, y: Math.round(y * 10) / 10, run: event.shiftKey });
  });
  canvas.addEventListener('mouseleave', () => { drag = null; view.hovered = null; scheduleDraw(); });
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    zoom(event.deltaY < 0 ? 1.25 : 0.8);
  }, { passive: false });
  $('zoom-in').addEventListener('click', () => zoom(1.5));
  $('zoom-out').addEventListener('click', () => zoom(1 / 1.5));
  $('follow').addEventListener('click', () => { view.map.follow = !view.map.follow; scheduleDraw(); });
}

function zoom(factor) {
  view.map.scale = Math.min(20, Math.max(0.05, view.map.scale * factor));
  scheduleDraw();
}

// ---- the timeline ----

// The kinds the filter offers, by the lines' events.
const TIMELINE_KINDS = {
  steps: (event) => event === 'step' || event === 'until' || event === 'ok' || event === 'note',
  windows: (event) => event === 'window' || event === 'widget' || event === 'element',
  messages: (event) => event === 'bottom line' || event === 'top line' || event === 'notification',
  sound: (event) => event === 'radio' || event === 'voice' || event === 'clip',
  world: (event) => event === 'world',
  failures: (event) => /^(FAILED|ERROR|STOP|log-ERROR|log-FATAL|log-WARN)/.test(event),
  log: (event) => event.startsWith('log'),
};

// The once-a-second population lines are folded into one row that shows the latest.
const isPopulation = (line) => line.event === 'world' && / population: /.test(line.text);

function clearTimeline() {
  view.lines = [];
  view.populationRow = null;
  $('timeline').replaceChildren();
}

function eventClass(event) {
  const name = 'ev-' + (event || 'plain').replace(/\s+/g, '-');
  return event && event.startsWith('log') ? 'ev-log ' + name : name;
}

function timelineRow(line) {
  const row = document.createElement('div');
  row.className = eventClass(line.event) + (line.printed === false ? ' detail' : '');
  row.dataset.time = line.timeMs;
  row.dataset.event = line.event || '';
  if (line.act !== undefined) row.dataset.act = line.act;
  if (line.i !== undefined) row.dataset.index = line.i;
  row.textContent = line.text;
  return row;
}

function appendLines(lines) {
  const timeline = $('timeline');
  const follow = $('auto-scroll').checked;
  const fragment = document.createDocumentFragment();
  for (const line of lines) {
    view.lines.push(line);
    if (isPopulation(line) && view.populationRow) {
      view.populationRow.textContent = line.text;
      view.populationRow.dataset.time = line.timeMs;
      fragment.appendChild(view.populationRow);   // moves it to the end, where the latest is
      continue;
    }
    const row = timelineRow(line);
    if (isPopulation(line)) { row.classList.add('population'); view.populationRow = row; }
    applyFilter(row);
    fragment.appendChild(row);
  }
  timeline.appendChild(fragment);
  while (timeline.childElementCount > TIMELINE_ROWS_KEPT) timeline.firstElementChild.remove();
  if (view.state && view.state.run && view.state.run.mode === 'replay') { placeActDividers(); filterTimeline(view.state.run); }
  if (follow) timeline.scrollTop = timeline.scrollHeight;
}

// In a replayed trace: a divider before the first line of each act after the first.
function placeActDividers() {
  const timeline = $('timeline');
  for (const divider of timeline.querySelectorAll('.act-divider')) divider.remove();
  let act = 0;
  for (const row of [...timeline.children]) {
    const rowAct = Number(row.dataset.act || 0);
    if (rowAct !== act) timeline.insertBefore(actDivider(rowAct), row);
    act = rowAct;
  }
}

function actDivider(act) {
  const row = document.createElement('div');
  row.className = 'act-divider';
  row.dataset.act = act;
  row.dataset.time = 0;
  row.dataset.event = '';
  row.textContent = `— act ${act + 1} —`;
  return row;
}

// Scrolled to its top, the timeline fetches the lines before its first (the server sends a new
// page only the latest ones).
// The first row of this session's lines: after the mark of the latest new act, if any.
function firstRowOfSession() {
  const marks = $('timeline').querySelectorAll('.act-mark');
  let row = marks.length ? marks[marks.length - 1].nextElementSibling : $('timeline').firstElementChild;
  while (row && row.dataset.index === undefined) row = row.nextElementSibling;
  return row;
}

async function fetchOlderLines(limit = TIMELINE_PAGE) {
  const timeline = $('timeline');
  const first = firstRowOfSession();
  if (fetchOlderLines.busy || !first || Number(first.dataset.index) <= 0) return false;
  fetchOlderLines.busy = true;
  try {
    const session = view.session;
    const before = Number(first.dataset.index);
    const response = await fetch(`/api/timeline?before=${before}&limit=${limit}`);
    if (!response.ok) return false;
    const reply = await response.json();
    if (!reply.lines || reply.lines.length === 0 || view.session !== session || !first.isConnected) return false;
    const height = timeline.scrollHeight;
    const fragment = document.createDocumentFragment();
    for (const line of reply.lines || []) {
      if (isPopulation(line)) continue;   // the folded row shows the latest already
      const row = timelineRow(line);
      applyFilter(row);
      fragment.appendChild(row);
    }
    timeline.insertBefore(fragment, first);
    // This session's lines follow the last one without an index (the mark of a new act).
    let start = view.lines.length;
    while (start > 0 && view.lines[start - 1].i !== undefined) --start;
    const at = view.lines.findIndex((line, index) => index >= start && line.i === before);
    view.lines.splice(at < 0 ? start : at, 0, ...reply.lines);
    timeline.scrollTop += timeline.scrollHeight - height;
    if (view.state && view.state.run && view.state.run.mode === 'replay') { placeActDividers(); filterTimeline(view.state.run); }
    return true;
  } catch (error) {
    showError('older timeline lines cannot be fetched: ' + error.message);
    return false;
  } finally {
    fetchOlderLines.busy = false;
  }
}

async function fetchWholeTimeline() {
  while (await fetchOlderLines(1000)) { /* page after page, back to the first line */ }
  view.wholeTimeline = true;
}

// The kind filter and the search: rows that do not match are hidden, not removed.
function applyFilter(row) {
  const kind = $('kind-filter').value;
  const search = $('search').value.trim().toLowerCase();
  const kindMatches = kind === 'all' || TIMELINE_KINDS[kind](row.dataset.event);
  const textMatches = !search || row.textContent.toLowerCase().includes(search);
  row.classList.toggle('filtered', !(kindMatches && textMatches));
}

function filterAll() {
  for (const row of $('timeline').children) applyFilter(row);
}

// In a replay the lines of the acts before the one shown and of this act up to the slider's time
// are shown.
function filterTimeline(run) {
  for (const row of $('timeline').children) {
    const act = Number(row.dataset.act || 0);
    row.classList.toggle('future', act > run.act || (act === run.act && Number(row.dataset.time) > run.timeMs));
  }
  if ($('auto-scroll').checked) {
    const shown = $('timeline').querySelectorAll('div:not(.future)');
    if (shown.length) shown[shown.length - 1].scrollIntoView({ block: 'nearest' });
  }
}

// ---- controls ----

function isReplay() { return !!(view.state && view.state.run && view.state.run.mode === 'replay'); }

function togglePause() {
  if (!view.state || !view.state.run) return;
  const paused = view.state.run.paused;
  post('control', { command: paused ? 'play' : 'pause' });
}

function setSpeed(speed) { post('control', { command: 'speed', speed }); }

// Space pauses and goes on, "." runs one frame, 1, 4 and m set the speed.
function onKey(event) {
  if (event.target.closest && event.target.closest('input, select, textarea')) return;
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  if (event.key === ' ') { event.preventDefault(); togglePause(); }
  else if (event.key === '.' && !isReplay()) post('control', { command: 'step' });
  else if (event.key === '1') setSpeed('1x');
  else if (event.key === '4') setSpeed('4x');
  else if (event.key === 'm') setSpeed('max');
  else if (event.key === 'Escape') { view.pinned = null; scheduleDraw(); }
}

function setUpControls() {
  $('pause').addEventListener('click', togglePause);
  $('step').addEventListener('click', () => post('control', { command: 'step' }));
  for (const button of document.querySelectorAll('.speed'))
    button.addEventListener('click', () => setSpeed(button.dataset.speed));
  $('until').addEventListener('click', () => post('control', { command: 'until' }));
  $('record').addEventListener('click', saveScenario);
  $('slider').addEventListener('input', () => post('seek', { act: (view.state && view.state.run && view.state.run.act) || 0, timeMs: Number($('slider').value) }));
  $('chapter').addEventListener('change', () => post('seek', { act: Number($('chapter').value), timeMs: 0 }));
  $('replay-play').addEventListener('click', togglePause);
  for (const button of document.querySelectorAll('.replay-speed'))
    button.addEventListener('click', () => setSpeed(button.dataset.speed));
  $('leave').addEventListener('click', () => act({ action: 'leave' }));
  const showLog = () => $('timeline').classList.toggle('hide-log', !$('show-log').checked);
  $('show-log').addEventListener('change', showLog);
  showLog();
  $('kind-filter').addEventListener('change', filterAll);
  $('search').addEventListener('input', filterAll);
  // A wheel turned up asks for older lines too while the timeline is too short to scroll.
  for (const name of ['scroll', 'wheel']) $('timeline').addEventListener(name, () => { if ($('timeline').scrollTop === 0) fetchOlderLines(); });
  // In a replay a line of the timeline takes the slider to its moment.
  $('timeline').addEventListener('click', (event) => {
    const row = event.target.closest('#timeline > div');
    if (!row || !isReplay()) return;
    post('seek', { act: Number(row.dataset.act || 0), timeMs: Number(row.dataset.time) });
  });
  document.addEventListener('keydown', onKey);
  window.addEventListener('resize', scheduleDraw);
}

setUpControls();
setUpMap();
connect();
