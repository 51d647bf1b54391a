// The accessibility bus as a desktop session runs it, and what a screen reader
// reads there: the tree of one program and the actions on its nodes, through
// Debian's AT-SPI client library (atspi_reader.py).
import { execFileSync, spawn } from 'node:child_process';
import { toolkitAtLeast, until } from './harness.mjs';

const READER = new URL('./atspi_reader.py', import.meta.url).pathname;

// GTK hands the web process's tree to the bus from 4.14 on; before, a page is
// one empty node.
export const PAGES_READABLE = toolkitAtLeast(4, 14);

function busIsUp() {
  try {
    execFileSync('gdbus', ['call', '--session', '--dest', 'org.a11y.Bus', '--object-path', '/org/a11y/bus',
      '--method', 'org.a11y.Bus.GetAddress'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// Starts the bus launcher on the session bus; programs started afterwards
// find the accessibility bus through it. Closing ends the launcher with the
// bus and the registry it started (one process group), and takes back the
// bus's address from the X screen, so that later programs find none.
export async function startAccessibilityBus() {
  const launcher = spawn('/usr/libexec/at-spi-bus-launcher', ['--launch-immediately'],
    { stdio: 'ignore', detached: true });
  await until(busIsUp, { what: 'the accessibility bus' });
  return {
    close() {
      process.kill(-launcher.pid, 'SIGTERM');
      if (process.env.DISPLAY) execFileSync('xprop', ['-root', '-remove', 'AT_SPI_BUS']);
    },
  };
}

// The tree of the program whose process is `pid`, or null while it has none.
// Each node: role, name, description, states, actions, children; `path` says
// how to reach it again.
export function readTree(pid) {
  const tree = JSON.parse(execFileSync('/usr/bin/python3', [READER, 'tree', String(pid)], { encoding: 'utf8' }));
  const walk = (node, path) => {
    node.path = path;
    for (const child of node.children || []) walk(child, path ? `${path}.${child.index}` : String(child.index));
  };
  if (tree) walk(tree, '');
  return tree;
}

// Every node of `tree`, depth first.
export function nodes(tree) {
  const all = [];
  const walk = (node) => { all.push(node); (node.children || []).forEach(walk); };
  if (tree) walk(tree);
  return all;
}

// The first node of `tree` (or below `node`) that has the role and name.
export function find(tree, role, name) {
  return nodes(tree).find((n) => n.role === role && (name === undefined || n.name === name));
}

// A push button, as AT-SPI before 2.50 names the role, or a button, as later.
export const isButton = (node) => node.role === 'push button' || node.role === 'button';

export const findButton = (tree, name) => nodes(tree).find((n) => isButton(n) && n.name === name);

// Does the action `name` of the node, as a screen reader's user would.
export function doAction(pid, node, name) {
  return JSON.parse(execFileSync('/usr/bin/python3', [READER, 'do', String(pid), node.path, name], { encoding: 'utf8' }));
}
