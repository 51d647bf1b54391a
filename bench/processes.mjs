// A program's processes and their memory: the program, everything it started
// (web, network and GPU processes, their sandbox wrappers), and processes it
// handed work to that name its profile folder (a browser's crash handler,
// which leaves the tree).
import { readFileSync, readdirSync } from 'node:fs';

function readProc(pid, file) {
  try {
    return readFileSync(`/proc/${pid}/${file}`, 'utf8');
  } catch {
    return null; // ended meanwhile, or not ours to read
  }
}

function allProcesses() {
  const list = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = readProc(name, 'stat');
    if (!stat) continue;
    // The command name may hold blanks and parentheses: the fields after it start at the last ')'.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    list.push({ pid: Number(name), ppid: Number(fields[1]), cmdline: (readProc(name, 'cmdline') || '').replaceAll('\0', ' ') });
  }
  return list;
}

// `root` and its descendants, plus any process whose command line holds one of `marks`.
export function processesOf(root, marks = []) {
  const list = allProcesses();
  const found = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of list) {
      if (!found.has(p.pid) && (found.has(p.ppid) || marks.some((m) => p.cmdline.includes(m)))) {
        found.add(p.pid);
        grew = true;
      }
    }
  }
  return list.filter((p) => found.has(p.pid));
}

// Proportional set size in KiB of one process (0 once it has ended).
export function pssOf(pid) {
  const rollup = readProc(pid, 'smaps_rollup');
  const match = rollup && rollup.match(/^Pss:\s+(\d+) kB/m);
  return match ? Number(match[1]) : 0;
}

// Total PSS in MiB of `root`'s processes, with how it splits.
export function totalPss(root, marks = []) {
  const parts = processesOf(root, marks).map((p) => ({ ...p, kib: pssOf(p.pid) }));
  return { mib: parts.reduce((sum, p) => sum + p.kib, 0) / 1024, parts };
}

// Total PSS once it has settled: sampled until it moves less than 2% over a
// second, or `limit` ms have passed (a page may keep working after its load).
export async function settledPss(root, marks = [], limit = 10000) {
  const start = Date.now();
  let last = totalPss(root, marks);
  let stableSince = Date.now();
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, 250));
    const now = totalPss(root, marks);
    if (Math.abs(now.mib - last.mib) > last.mib * 0.02) stableSince = Date.now();
    last = now;
    if (Date.now() - stableSince >= 1000 || Date.now() - start >= limit) return last;
  }
}
