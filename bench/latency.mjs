// The shell's latency figures, each measured on a shell started for it: the
// IPC round trip and opening a room. Runs inside scripts/sandbox.
import { loaded } from './loads.mjs';
import { roomUrl, startMinimal, startShell } from './programs.mjs';
import { windowCount } from './windows.mjs';

// The IPC round trip, measured in the page. `shellOptions` go to startShell.
export async function measureIpc(site, calls, shellOptions = {}) {
  const since = site.mark();
  const shell = startShell(shellOptions);
  try {
    const { load } = await loaded(site, shell, '/desktop', since);
    return await site.act(load.client, `
      const ipc = window.__VARNEL_IPC__;
      for (let i = 0; i < 50; i++) await ipc.invoke('event.listen', { event: 'x' });
      const single = [];
      for (let i = 0; i < ${calls}; i++) {
        const t = performance.now();
        await ipc.invoke('event.listen', { event: 'x' });
        single.push(performance.now() - t);
      }
      // Batches of 50 back-to-back calls: a time per call that the engine's
      // coarse timer (1 ms steps outside cross-origin isolation) cannot round away.
      const batches = [];
      for (let b = 0; b < ${Math.max(10, Math.round(calls / 50))}; b++) {
        const t = performance.now();
        for (let i = 0; i < 50; i++) await ipc.invoke('event.listen', { event: 'x' });
        batches.push((performance.now() - t) / 50);
      }
      return { single, batches };`);
  } finally {
    await shell.stop();
  }
}

// Opening a room: a page's "tesk-open-window" to the room page's first
// script (the bridge has run before it), against the minimal program's
// window.open to the same moment in its second window. Both run at once and
// take turns. `bridgeRan`: every shell room saw the bridge.
export async function measureRoomOpen(site, trials, shellOptions = {}) {
  // Started one after the other, so that each main page is known by its turn.
  let since = site.mark();
  const shell = startShell(shellOptions);
  let webkit = null;
  let bridgeRan = true;
  try {
    const mains = { shell: (await loaded(site, shell, '/desktop', since)).load };
    since = site.mark();
    webkit = startMinimal();
    mains.webkit = (await loaded(site, webkit, '/desktop', since)).load;
    const opens = { shell: [], webkit: [] };
    const programs = { shell, webkit };
    for (let i = 0; i < trials; i++) {
      for (const kind of i % 2 ? ['webkit', 'shell'] : ['shell', 'webkit']) {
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
    await Promise.all([shell.stop(), webkit?.stop()]);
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
