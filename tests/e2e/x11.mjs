// Looking at the sandbox's screen: the window manager's list of windows, and
// what X knows of each (title, class, hints, state, geometry), through the
// standard X tools.
import { execFileSync, spawn } from 'node:child_process';
import { changesReportedBy } from './screen_changes.mjs';

function run(tool, args) {
  try {
    return execFileSync(tool, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch {
    return ''; // the window went away meanwhile
  }
}

const numbers = (text) => (text.match(/-?\d+/g) || []).map(Number);

// The windows the window manager manages, oldest first.
export function managedWindows() {
  const line = run('xprop', ['-root', '_NET_CLIENT_LIST']);
  return (line.match(/0x[0-9a-f]+/gi) || []).map((id) => parseInt(id, 16));
}

export function activeWindow() {
  const id = run('xprop', ['-root', '_NET_ACTIVE_WINDOW']).match(/0x[0-9a-f]+/i);
  return id ? parseInt(id[0], 16) : 0;
}

// What X and the window manager say about one window; null once it is gone.
export function describeWindow(id) {
  const info = run('xwininfo', ['-id', String(id)]);
  if (!info) return null;
  const field = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  const props = run('xprop', ['-id', String(id), '_NET_WM_PID', '_NET_WM_NAME', 'WM_NAME', 'WM_CLASS',
    '_MOTIF_WM_HINTS', '_NET_FRAME_EXTENTS', '_NET_WM_STATE', 'WM_STATE', 'WM_NORMAL_HINTS']);
  const prop = (name) => {
    const line = props.split('\n').find((l) => l.startsWith(name + '(') || l.startsWith(name + ':'));
    return line && !line.includes('not found') ? line.slice(line.indexOf(' = ') + 3) : null;
  };
  const hints = props.slice(props.indexOf('WM_NORMAL_HINTS'));
  const minimum = hints.match(/minimum size: (\d+) by (\d+)/);
  // flags, functions, decorations, ...: decorations count when flag 2 is set
  const motif = (prop('_MOTIF_WM_HINTS') || '').split(',').map((n) => parseInt(n, 16));
  return {
    id,
    pid: Number(prop('_NET_WM_PID')),
    title: (prop('_NET_WM_NAME') || '').replace(/^"|"$/g, ''),
    wmName: (prop('WM_NAME') || '').replace(/^"|"$/g, ''),
    wmClass: (prop('WM_CLASS') || '').split(', ').map((s) => s.replace(/^"|"$/g, '')),
    decorations: motif[0] & 2 ? motif[2] : null,
    frame: numbers(prop('_NET_FRAME_EXTENTS') || ''),
    state: prop('_NET_WM_STATE') || '',
    iconic: /Iconic/.test(run('xprop', ['-id', String(id), 'WM_STATE'])),
    minimum: minimum ? [Number(minimum[1]), Number(minimum[2])] : null,
    x: field('Absolute upper-left X'),
    y: field('Absolute upper-left Y'),
    width: field('Width'),
    height: field('Height'),
    viewable: /IsViewable/.test(info),
  };
}

export function windowsOf(pid) {
  return managedWindows().map(describeWindow).filter((w) => w && w.pid === pid);
}

// Something that changes on the screen: the window manager's window list and
// the active window (root properties), windows appearing, moving, resizing,
// mapping and unmapping (the root's structure events), and any property of a
// window (state, hints). Every report re-checks what a test waits for.
export function watchScreen() {
  return changesReportedBy(spawn('stdbuf', ['-oL', 'xev', '-root', '-event', 'property', '-event', 'substructure']));
}

// The pointer, as a user moves it.
export const pointer = {
  moveTo: (x, y) => run('xdotool', ['mousemove', '--sync', String(x), String(y)]),
  down: (button = 1) => run('xdotool', ['mousedown', String(button)]),
  up: (button = 1) => run('xdotool', ['mouseup', String(button)]),
  click: (button = 1) => run('xdotool', ['click', String(button)]),
};

export function resizeWindow(id, width, height) {
  run('xdotool', ['windowsize', String(id), String(width), String(height)]);
}

export function activateWindow(id) {
  run('xdotool', ['windowactivate', String(id)]);
}
