// The shell's latency figures, each measured on a shell started for it: the
// IPC round trip and opening a room. Runs inside scripts/sandbox.
import { loaded } from './loads.mjs';
import { roomUrl, startFloor, startMinimal, startShell } from './programs.mjs';
import { windowCount } from './windows.mjs';

// The IPC round trip, measured in the page, against its floor in the same
// run: the minimal program on the shell's path, whose extension sends a bare
// message that its UI process answers at once. Batches of 50 back-to-back
// calls, the two taking turns: a time per call that the engine's coarse timer
// (1 ms steps outside cross-origin isolation) cannot round away. The shell's
// single calls are kept too. `shellOptions` go to startShell.
export async function measureIpc(site, calls, shellOptions = {}) {
  let since = site.mark();
  const shell = startShell(shellOptions);
  let floor = null;
  try {
    const mains = { shell: (await loaded(site, shell, '/desktop', since)).load };
    since = site.mark();
    floor = startFloor({ roundTrip: true });
    mains.floor = (await loaded(site, floor, '/desktop', since)).load;
    const call = { shell: "window.__VARNEL_IPC__.invoke('event.listen', { event: 'x' })",
      floor: "window.__ROUND_TRIP__.invoke('event.listen', { event: 'x' })" };
    const batch = (kind) => site.act(mains[kind].client, `
      for (let i = 0; i < 50; i++) await ${call[kind]};
      const t = performance.now();
      for (let i = 0; i < 50; i++) await ${call[kind]};
      return (performance.now() - t) / 50;`);
    const single = await site.act(mains.shell.client, `
      for (let i = 0; i < 50; i++) await ${call.shell};
      const single = [];
      for (let i = 0; i < ${calls}; i++) {
        const t = performance.now();
        await ${call.shell};
        single.push(performance.now() - t);
      }
      return single;`);
    const batches = { shell: [], floor: [] };
    for (let b = 0; b < Math.max(10, Math.round(calls / 50)); b++) {
      for (const kind of b % 2 ? ['floor', 'shell'] : ['shell', 'floor']) batches[kind].push(await batch(kind));
    }
    return { single, batches: batches.shell, floor: batches.floor };
  } finally {
    await Promise.all([shell.stop(), floor?.stop()]);
  }
}

// Opening a room: a page's "tesk-open-window" to the room page's first
// script (the bridge has run before it), against window.open to the same
// moment in the second window of the minimal program, on the shell's path
// (the floor) and with the engine's defaults. All run at once and take turns.
// `bridgeRan`: every shell room saw the bridge.
export async function measureRoomOpen(site, trials, shellOptions = {}) {
  const programs = {};
  const mains = {};
  let bridgeRan = true;
  try {
    // Started one after the other, so that each main page is known by its turn.
    for (const [kind, start] of [['shell', () => startShell(shellOptions)], ['floor', () => startFloor()],
      ['webkit', () => startMinimal()]]) {
      const since = site.mark();
      programs[kind] = start();
      mains[kind] = (await loaded(site, programs[kind], '/desktop', since)).load;
    }
    const kinds = Object.keys(programs);
    const opens = Object.fromEntries(kinds.map((kind) => [kind, []]));
    for (let i = 0; i < trials; i++) {
      for (const kind of kinds.slice(i % 3).concat(kinds.slice(0, i % 3))) {
        const room = `bench-${kind}-${i}`;
        const mark = site.mark();
        const code = kind === 'shell'
          ? `const at = performance.timeOrigin + performance.now();
             window.__VARNEL_IPC__.invoke('event.emit', { event: 'tesk-open-window', payload: { url: '${roomUrl(room)}' } });
             return at;`
          : `const at = performance.timeOrigin + performance.now(); window.open('/room/${room}'); return at;`;
        const asked = await site.act(mains[kind].client, code);
        const hello = await site.waitFor((e) => e.type === 'hello' && e.path === `/room/${room}`,
          { since: mark, timeout: 60000, what: `${kind}: room ${room}` });
        opens[kind].push(hello.firstLook.at - asked);
        if (kind === 'shell') bridgeRan &&= hello.firstLook.electron === 'object';
        // Closed again, so that every trial opens next to the main window alone.
        await site.fire(hello.client, kind === 'shell' ? "window.__VARNEL_IPC__.invoke('window.close')" : 'window.close()');
        await windowCount(programs[kind].pid, 1);
      }
    }
    return { opens, bridgeRan };
  } finally {
    await Promise.all(Object.values(programs).map((program) => program.stop()));
  }
}

// A burst of room requests from the main page, as a runaway script sends
// them: `requests` different rooms in one loop. From the loop's end, the time
// until a host call made right after it settles, and until the last room's
// page has run its first script.
export async function measureFlood(site, requests, shellOptions = {}) {
  const since = site.mark();
  const shell = startShell(shellOptions);
  try {
    const { load } = await loaded(site, shell, '/desktop', since);
    const mark = site.mark();
    const last = `flood-${requests - 1}`;
    const { end, callMs } = await site.act(load.client, `
      const ipc = window.__VARNEL_IPC__;
      for (let i = 0; i < ${requests}; i++) {
        ipc.invoke('event.emit', { event: 'tesk-open-window',
          payload: { url: location.origin + '/room/flood-' + i } }).catch(() => {});
      }
      const end = performance.timeOrigin + performance.now();
      await ipc.invoke('event.listen', { event: 'x' });
      return { end, callMs: performance.timeOrigin + performance.now() - end };`, { timeout: 600000 });
    const hello = await site.waitFor((e) => e.type === 'hello' && e.path === `/room/${last}`,
      { since: mark, timeout: 600000, what: `the burst's last room, ${last}` });
    const built = site.all((e) => e.type === 'hello' && e.path.startsWith('/room/flood-'), mark).length;
    return { callMs, settleMs: hello.firstLook.at - end, built };
  } finally {
    await shell.stop();
  }
}
