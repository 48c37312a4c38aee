// The browser view of corvane-sim: draws the state the simulator pushes (server-sent events: a
// reset with the whole state, then JSON patches and new timeline lines) and sends the user's
// clicks back as actions, which the simulator plays as scenario steps.
'use strict';

const SCREEN_WIDTH = 1920;
const SCREEN_HEIGHT = 1080;
const RADAR_RADIUS = 150;          // screen units
const RADAR_RANGE = 200;           // metres from the player to the radar's edge
const TIMELINE_LINES_KEPT = 4000;
const OLDER_LINES_ASKED = 500;     // lines fetched at a time when the timeline is scrolled to its top
const COLOUR_TOKENS = {
  r: '#e0413a', g: '#5fc35f', y: '#e8d04a', b: '#5a8fe0', p: '#b07ce0', o: '#f0a040', w: '#ffffff', s: null, h: null,
};

const view = {
  state: null,
  session: null,
  lines: [],
  errors: [],
  map: { centreX: 0, centreY: 0, scale: 8, follow: true },
};
window.corvaneView = view;

const $ = (id) => document.getElementById(id);

// ---- the event stream ----

function connect() {
  const events = new EventSource('/events');
  events.addEventListener('reset', (message) => {
    const data = JSON.parse(message.data);
    if (view.session !== null && view.session !== data.session) appendLines([{ event: '', text: '— a new act begins —', timeMs: 0 }], true);
    else clearTimeline();
    view.session = data.session;
    view.state = data.state;
    appendLines(data.lines);
    scheduleDraw();
  });
  events.addEventListener('patch', (message) => {
    const data = JSON.parse(message.data);
    view.state = applyPatch(view.state, data.patch);
    scheduleDraw();
  });
  events.addEventListener('lines', (message) => appendLines(JSON.parse(message.data)));
  events.onerror = () => { $('title').textContent = 'reconnecting…'; };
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
  if (!state) return;
  drawHeader(state.run);
  drawScreen(state.screen, state.world);
  drawMap(state.world);
  if (state.run.mode === 'replay') filterTimeline(state.run.timeMs);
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
  $('controls').hidden = replay;
  $('replay').hidden = !replay;
  if (replay) {
    $('slider').max = run.durationMs;
    if (document.activeElement !== $('slider')) $('slider').value = run.timeMs;
    $('replay-time').textContent = formatTime(run.timeMs) + ' of ' + formatTime(run.durationMs);
    return;
  }
  $('pause').textContent = run.paused ? 'Play' : 'Pause';
  $('pause').classList.toggle('active', run.paused);
  $('step').disabled = !run.paused;
  for (const button of document.querySelectorAll('.speed')) button.classList.toggle('active', button.dataset.speed === run.speed);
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
      const size = Math.max(16, icon.size * 12);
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
    node.addEventListener('pointerdown', (event) => { event.stopPropagation(); act({ action: 'pointerdown', element: element.name }); });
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
    const chosen = (row.options || []).find((option) => option.index === row.selected);
    colouredText(node, row.text + ': < ' + (chosen ? chosen.label : '') + ' >', '#fff');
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
  // Followed: the player, or in a replay (which does not know where he was) the latest to appear.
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
    context.strokeStyle = '#ff4f4f';
    context.lineWidth = 2;
    context.setLineDash([6, 4]);
    context.beginPath();
    context.arc(x, y, Math.max(3, circle.radius * scale), 0, Math.PI * 2);
    context.stroke();
    context.setLineDash([]);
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
    if (!drag) return;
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
    if (wasDrag || !view.state || view.state.run.mode !== 'live') return;
    const [x, y] = mapTransform(canvas).toWorld(...canvasPoint(event));
    act({ action: 'go', x: Math.round(x * 10) / 10, y: Math.round(y * 10) / 10, run: event.shiftKey });
  });
  canvas.addEventListener('mouseleave', () => { drag = null; });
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

function clearTimeline() {
  view.lines = [];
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
  if (line.i !== undefined) row.dataset.i = line.i;
  row.textContent = line.text;
  return row;
}

function appendLines(lines) {
  const timeline = $('timeline');
  const follow = $('auto-scroll').checked;
  const fragment = document.createDocumentFragment();
  for (const line of lines) {
    view.lines.push(line);
    fragment.appendChild(timelineRow(line));
  }
  timeline.appendChild(fragment);
  while (timeline.childElementCount > TIMELINE_LINES_KEPT) timeline.firstElementChild.remove();
  if (view.state && view.state.run.mode === 'replay') filterTimeline(view.state.run.timeMs);
  if (follow) timeline.scrollTop = timeline.scrollHeight;
}

// The stream brings only the session's latest lines at first: the older ones (each line has its
// index in the session, i) are fetched when the timeline is scrolled to its top.
async function loadOlderLines() {
  const timeline = $('timeline');
  // The session's lines follow the last line that has no index (the mark of a new act).
  let start = view.lines.length;
  while (start > 0 && view.lines[start - 1].i !== undefined) --start;
  const oldest = view.lines[start];
  if (loadOlderLines.busy || !oldest || oldest.i === 0 || timeline.childElementCount !== view.lines.length) return;
  loadOlderLines.busy = true;
  try {
    const session = view.session;
    const response = await fetch(`/api/timeline?before=${oldest.i}&limit=${OLDER_LINES_ASKED}`);
    const reply = await response.json();
    if (!response.ok || view.session !== session || view.lines[start] !== oldest || reply.lines.length === 0) return;
    const rows = reply.lines.map(timelineRow);
    if (view.state && view.state.run.mode === 'replay')
      for (const row of rows) row.classList.toggle('future', Number(row.dataset.time) > view.state.run.timeMs);
    const height = timeline.scrollHeight;
    view.lines.splice(start, 0, ...reply.lines);
    timeline.children[start].before(...rows);
    timeline.scrollTop += timeline.scrollHeight - height;  // the lines being read stay in place
  } catch (error) {
    showError('older lines cannot be fetched: ' + error.message);
  } finally {
    loadOlderLines.busy = false;
  }
}

// In a replay only the lines up to the slider's time are shown.
function filterTimeline(timeMs) {
  for (const row of $('timeline').children) row.classList.toggle('future', Number(row.dataset.time) > timeMs);
  if ($('auto-scroll').checked) $('timeline').scrollTop = $('timeline').scrollHeight;
}

// ---- controls ----

function setUpControls() {
  $('pause').addEventListener('click', () => post('control', { command: view.state && view.state.run.paused ? 'play' : 'pause' }));
  $('step').addEventListener('click', () => post('control', { command: 'step' }));
  for (const button of document.querySelectorAll('.speed'))
    button.addEventListener('click', () => post('control', { command: 'speed', speed: button.dataset.speed }));
  $('record').addEventListener('click', saveScenario);
  $('slider').addEventListener('input', () => post('seek', { timeMs: Number($('slider').value) }));
  const showLog = () => $('timeline').classList.toggle('hide-log', !$('show-log').checked);
  $('show-log').addEventListener('change', showLog);
  showLog();
  // A wheel turned up also asks for older lines while the timeline is too short to scroll.
  for (const name of ['scroll', 'wheel']) $('timeline').addEventListener(name, () => { if ($('timeline').scrollTop === 0) loadOlderLines(); });
  window.addEventListener('resize', scheduleDraw);
}

setUpControls();
setUpMap();
connect();
