// A program's top-level windows on the X screen.
import { execFile } from 'node:child_process';

// How many windows `pid` shows; a search without a name pattern counts each window once.
export function windowsOf(pid) {
  return new Promise((resolve) => {
    execFile('xdotool', ['search', '--onlyvisible', '--pid', String(pid)], (error, stdout) => {
      resolve(error ? 0 : stdout.split('\n').filter(Boolean).length);
    });
  });
}

// Waits until `pid` shows `count` windows.
export async function windowCount(pid, count, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const now = await windowsOf(pid);
    if (now === count) return;
    if (Date.now() > end) throw new Error(`expected ${count} windows of ${pid}, found ${now}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
