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

// A process's part in its program, for the per-process figures: the program
// itself, else Chromium's process type, else the executable's name.
export function roleOf(p, root) {
  if (p.pid === root) return 'main';
  const type = p.cmdline.match(/--type=([\w-]+)/);
  return type ? type[1] : p.cmdline.split(' ')[0].split('/').pop();
}

// Memory of one process in KiB, from /proc/<pid>/smaps_rollup (zeros once it
// has ended): PSS divides each page among every process on the machine that
// maps it, USS counts the pages no other process maps, RSS every page mapped.
// A library's pages count in USS only while no other program maps them.
export function memoryOf(pid) {
  const rollup = readProc(pid, 'smaps_rollup') || '';
  const kib = (field) => Number(rollup.match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
  return { pss: kib('Pss'), uss: kib('Private_Clean') + kib('Private_Dirty'), rss: kib('Rss') };
}

// Totals in MiB over `root`'s processes, with each process's figures in KiB.
export function totalMemory(root, marks = []) {
  const parts = processesOf(root, marks).map((p) => ({ ...p, role: roleOf(p, root), ...memoryOf(p.pid) }));
  const sum = (field) => parts.reduce((total, p) => total + p[field], 0) / 1024;
  return { pss: sum('pss'), uss: sum('uss'), rss: sum('rss'), parts };
}

// Totals once they have settled: sampled until the RSS, which other programs
// on the machine do not move, changes less than 2% over a second, or `limit`
// ms have passed (a page may keep working after its load).
export async function settledMemory(root, marks = [], limit = 10000) {
  const start = Date.now();
  let last = totalMemory(root, marks);
  let stableSince = Date.now();
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, 250));
    const now = totalMemory(root, marks);
    if (Math.abs(now.rss - last.rss) > last.rss * 0.02) stableSince = Date.now();
    last = now;
    if (Date.now() - stableSince >= 1000 || Date.now() - start >= limit) return last;
  }
}

// Each thread's run time (ns, from schedstat) and context switches, voluntary
// and not, which count its wake-ups: per process of `root`'s program.
export function threadCounters(root, marks = []) {
  return processesOf(root, marks).map((p) => {
    const threads = {};
    let names = [];
    try {
      names = readdirSync(`/proc/${p.pid}/task`);
    } catch {
      // ended meanwhile
    }
    for (const tid of names) {
      const schedstat = readProc(`${p.pid}/task/${tid}`, 'schedstat');
      const status = readProc(`${p.pid}/task/${tid}`, 'status');
      if (!schedstat || !status) continue;
      const count = (field) => Number(status.match(new RegExp(`^${field}:\\s+(\\d+)`, 'm'))?.[1] ?? 0);
      threads[tid] = {
        name: (readProc(`${p.pid}/task/${tid}`, 'comm') || '?').trim(),
        ns: Number(schedstat.split(' ')[0]),
        switches: count('voluntary_ctxt_switches') + count('nonvoluntary_ctxt_switches'),
      };
    }
    return { pid: p.pid, role: roleOf(p, root), threads };
  });
}
