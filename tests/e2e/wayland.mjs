// Looking at and driving a headless sway: its tree of windows (every window
// floats, without borders, so a window's rectangle is its surface), pixels
// through grim, the pointer through a virtual pointer on the seat, and keys
// through wtype, into the keyboard that the same tool keeps on the seat. The same names as x11.mjs where the two meet.
import { execFileSync, spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { changesReportedBy } from './screen_changes.mjs';

const run = (tool, args, options = {}) => execFileSync(tool, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
const swaymsg = (...args) => JSON.parse(run('swaymsg', ['-r', ...args]).toString('utf8'));

function views(node, found = []) {
  for (const child of [...(node.nodes || []), ...(node.floating_nodes || [])]) {
    if (child.pid) found.push(child);
    views(child, found);
  }
  return found;
}

function describe(view) {
  return {
    id: view.id,
    pid: view.pid,
    appId: view.app_id,
    title: view.name || '',
    x: view.rect.x,
    y: view.rect.y,
    width: view.rect.width,
    height: view.rect.height,
    viewable: view.visible,
    focused: view.focused,
  };
}

// The windows of `pid`, oldest first.
export function windowsOf(pid) {
  return views(swaymsg('-t', 'get_tree')).filter((v) => v.pid === pid).sort((a, b) => a.id - b.id).map(describe);
}

export const focusedWindow = () => {
  const view = views(swaymsg('-t', 'get_tree')).find((v) => v.focused);
  return view ? describe(view) : null;
};

export const output = () => swaymsg('-t', 'get_outputs').find((o) => o.active);

export function setScale(scale) {
  run('swaymsg', ['output', output().name, 'scale', String(scale)]);
}

// Places a window at (x, y) of the layout.
export function moveWindow(id, x, y) {
  run('swaymsg', [`[con_id=${id}]`, 'move', 'position', String(x), String(y)]);
}

// The output's size in its own pixels, "2560x1600".
export function setMode(mode) {
  run('swaymsg', ['output', output().name, 'mode', mode]);
}

// Windows opening, closing, moving, resizing, taking the focus or changing
// title, and outputs changing scale: each report re-checks what a test waits for.
export function watchScreen() {
  return changesReportedBy(spawn('swaymsg', ['-t', 'subscribe', '-m', '["window", "output"]'],
    { stdio: ['ignore', 'pipe', 'ignore'] }));
}

// The pointer, as a user moves it: each call resolves once the compositor has
// had the event. Positions are in the layout's logical pixels. The first call
// puts a keyboard on the seat too.
function virtualPointer() {
  let proc = null;
  let lines = null;
  const waiting = [];
  const start = () => {
    proc = spawn(process.env.VIRTUAL_INPUT, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    lines = createInterface({ input: proc.stdout });
    lines.on('line', (line) => waiting.shift()?.resolve(line));
    proc.on('exit', (code) => {
      for (const w of waiting.splice(0)) w.reject(new Error(`the virtual pointer ended (${code})`));
      proc = null;
    });
    return new Promise((resolve, reject) => waiting.push({ resolve, reject }));
  };
  let ready = null;
  const send = async (line) => {
    if (!proc) ready = start();
    await ready;
    const answer = new Promise((resolve, reject) => waiting.push({ resolve, reject }));
    proc.stdin.write(`${line}\n`);
    return answer;
  };
  return {
    moveTo(x, y) {
      const { rect } = output();
      return send(`move ${Math.round(x)} ${Math.round(y)} ${rect.width} ${rect.height}`);
    },
    down: (button = 1) => send(`down ${button}`),
    up: (button = 1) => send(`up ${button}`),
    async click(button = 1) {
      await send(`down ${button}`);
      await send(`up ${button}`);
    },
    scroll: (steps) => send(`scroll ${steps}`),
    close() { proc?.stdin.end(); },
  };
}

export const pointer = virtualPointer();

// A key with modifiers ("ctrl+plus", "ctrl+shift+i"), as wtype presses it
// into the focused window; or text typed.
export function keys(combo) {
  const parts = combo.split('+');
  const key = parts.pop();
  const mods = parts.flatMap((m) => ['-M', m]);
  run('wtype', [...mods, '-k', key, ...parts.reverse().flatMap((m) => ['-m', m])]);
}

export const type = (text) => run('wtype', ['--', text]);

// The pixels of a rectangle of the layout, at the output's scale:
// { width, height, at(x, y) -> [r, g, b] }.
export function capture({ x, y, width, height }) {
  const ppm = run('grim', ['-t', 'ppm', '-g', `${x},${y} ${width}x${height}`, '-'], { maxBuffer: 1 << 28 });
  // P6 <width> <height> <max> then the samples
  const header = ppm.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  const [w, h] = [Number(header[1]), Number(header[2])];
  const offset = header[0].length;
  return {
    width: w,
    height: h,
    at: (px, py) => {
      const i = offset + (py * w + px) * 3;
      return [ppm[i], ppm[i + 1], ppm[i + 2]];
    },
  };
}

const BAR = [0x20, 0x26, 0x3a]; // the site's title bar, var(--bar)
const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 8);

// The share of the title bar's pixels on screen that are the bar's colour;
// the window's bare background (light) where the page is not painted.
export function titleBarPainted(window) {
  const shot = capture({ x: window.x + 60, y: window.y + 4, width: 600, height: 30 });
  let bar = 0;
  let all = 0;
  for (let y = 0; y < shot.height; y += 2) {
    for (let x = 0; x < shot.width; x += 2) {
      all += 1;
      if (near(shot.at(x, y), BAR)) bar += 1;
    }
  }
  return bar / all;
}
