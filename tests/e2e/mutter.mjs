// Keys under a headless mutter, which has no input devices: a session of
// its remote-desktop interface, held by `build/tests/remote-keys`.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

// Keys, as a user presses them, into the focused window; each call resolves
// once mutter has taken them. A client started before the keyboard is on
// the seat misses the first key it gets: plug it in first.
function remoteKeys() {
  let proc = null;
  let ready = null;
  const waiting = [];
  const plugIn = () => {
    if (proc) return ready;
    proc = spawn(process.env.REMOTE_KEYS, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    createInterface({ input: proc.stdout }).on('line', () => waiting.shift()?.resolve());
    proc.on('exit', (code) => {
      for (const w of waiting.splice(0)) w.reject(new Error(`remote-keys ended (${code})`));
      proc = null;
    });
    ready = new Promise((resolve, reject) => waiting.push({ resolve, reject }));
    return ready;
  };
  const send = async (line) => {
    await plugIn();
    const answer = new Promise((resolve, reject) => waiting.push({ resolve, reject }));
    proc.stdin.write(`${line}\n`);
    return answer;
  };
  return {
    plugIn,
    // A key with modifiers, by keysym names: "Return", "Alt_L+Tab".
    async press(combo) {
      const keys = combo.split('+');
      for (const key of keys) await send(`press ${key}`);
      for (const key of keys.reverse()) await send(`release ${key}`);
    },
    close() { proc?.stdin.end(); },
  };
}

export const keyboard = remoteKeys();
