// The desktop around the shell, for the tests of what a chat user expects of
// it: a recording notification service on the sandbox's bus, the permission
// prompt answered through its real dialog by keyboard, and a download folder.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startPrivateBus } from '../../demo/private_bus.mjs';
import { activateWindow, pointer } from './x11.mjs';
import { nextPage, site, until } from './harness.mjs';

const repo = new URL('../../', import.meta.url);
export const IDENTIFIER = readFileSync(new URL('CMakeLists.txt', repo), 'utf8')
  .match(/set\(APP_IDENTIFIER "([^"]+)"/)[1];

let services = 0;

// Sends every bus connection of the process `pid` a click on notification
// `forged`, as any client may, naming the service's interface; then has the
// service send its own click on `id`. One connection sends both, so they
// arrive in that order. Prints how many connections were sent the forgery.
const FORGE_THEN_ACTIVATE = `
import sys, dbus
from dbus.lowlevel import SignalMessage
pid, forged, genuine = map(int, sys.argv[1:])
bus = dbus.SessionBus()
daemon = dbus.Interface(bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus'), 'org.freedesktop.DBus')
sent = 0
for name in daemon.ListNames():
    if not name.startswith(':') or daemon.GetConnectionUnixProcessID(name) != pid:
        continue
    forgery = SignalMessage('/org/freedesktop/Notifications', 'org.freedesktop.Notifications', 'ActionInvoked')
    forgery.set_destination(name)
    forgery.append(dbus.UInt32(forged), 'default', signature='us')
    bus.send_message(forgery)
    sent += 1
mock = bus.get_object('org.freedesktop.Notifications', '/org/freedesktop/Notifications')
mock.EmitSignal('org.freedesktop.Notifications', 'ActionInvoked', 'us', [dbus.UInt32(genuine), 'default'],
                dbus_interface='org.freedesktop.DBus.Mock')
print(sent)
`;

// A mock of org.freedesktop.Notifications that logs every call, on a session
// bus of its own (test files may run side by side). Shells that should use it
// get `env`. `capabilities` (words) replaces what the mock says it can do,
// which by default includes "body-markup".
export async function startNotificationService({ capabilities } = {}) {
  services += 1;
  const dir = join(process.env.SANDBOX_DIR, `notifications-${process.pid}-${services}`);
  mkdirSync(dir, { recursive: true });
  const { bus, address } = await startPrivateBus(dir);
  process.on('exit', () => bus.kill());
  const env = { DBUS_SESSION_BUS_ADDRESS: address };
  bus.unref(); // ended with the test file, not waited for

  // One log per run of the mock: a restarted one counts its ids from 1 again.
  const logs = [];
  const parameters = capabilities ? ['-p', JSON.stringify({ capabilities })] : [];
  const gdbus = (args) => execFileSync('gdbus', args, { env: { ...process.env, ...env }, encoding: 'utf8' });
  let mock;
  const run = () => {
    const log = join(dir, `calls-${logs.length + 1}.log`);
    writeFileSync(log, '');
    logs.push(log);
    mock = spawn('/usr/bin/python3', ['-m', 'dbusmock', '--template', 'notification_daemon', '-l', log, ...parameters],
      { stdio: 'ignore', env: { ...process.env, ...env } });
    mock.unref();
    gdbus(['wait', '--session', '--timeout', '20', 'org.freedesktop.Notifications']);
  };
  process.on('exit', () => mock.kill());
  run();
  const emit = (signal, signature, args) => gdbus(['call', '--session', '--dest', 'org.freedesktop.Notifications',
    '--object-path', '/org/freedesktop/Notifications', '--method', 'org.freedesktop.DBus.Mock.EmitSignal',
    'org.freedesktop.Notifications', signal, signature, args]);
  const service = {
    env,
    // Every Notify call so far: {id, app, icon, title, body, actions, hints},
    // with the id the mock answered (a count, unless the call replaced one).
    shown() {
      return logs.flatMap((log) => {
        let count = 0;
        return readFileSync(log, 'utf8').split('\n').map((line) => line.match(
          /^\S+ Notify "(.*?)" (\d+) "(.*?)" "(.*?)" "(.*?)" (\[.*?\]) (\{.*\}) -?\d+$/)).filter(Boolean)
          .map(([, app, replaces, icon, title, body, actions, hints]) =>
            ({ id: Number(replaces) || ++count, app, icon, title, body, actions, hints }));
      });
    },
    // The notification titled `title`, once it has been shown.
    waitFor(title, what = `the notification "${title}"`) {
      return until(() => service.shown().find((n) => n.title === title), { what });
    },
    // What a user's click on the notification sends: its default action.
    activate(id) {
      emit('ActionInvoked', 'us', `[<uint32 ${id}>, <'default'>]`);
    },
    // What a service sends before an action: the click's activation token,
    // which every client on the bus may hear, whichever one it is for.
    sendToken(id, token) {
      emit('ActivationToken', 'us', `[<uint32 ${id}>, <'${token}'>]`);
    },
    // Another client's forged click on `forged`, sent to the process `pid`,
    // then the user's click on `id`; how many connections got the forgery.
    forgeThenActivate(pid, forged, id) {
      const args = [pid, forged, id].map(String);
      return Number(execFileSync('/usr/bin/python3', ['-c', FORGE_THEN_ACTIVATE, ...args],
        { env: { ...process.env, ...env }, encoding: 'utf8' }));
    },
    // The service ends and starts again (a desktop shell reloaded), and
    // counts its ids afresh.
    async restart() {
      const ended = new Promise((resolve) => { mock.once('exit', resolve); });
      mock.kill();
      await ended;
      await until(() => gdbus(['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
        '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', 'org.freedesktop.Notifications'])
        .includes('false'), { what: 'the notification service to go' });
      run();
    },
  };
  return service;
}

function promptWindows(pid) {
  try {
    return execFileSync('xdotool', ['search', '--all', '--pid', String(pid), '--name', '^Allow '], { encoding: 'utf8' })
      .split('\n').filter(Boolean).map(Number);
  } catch {
    return []; // none
  }
}

function title(id) {
  return execFileSync('xdotool', ['getwindowname', String(id)], { encoding: 'utf8' }).trim();
}

// Waits for the shell's permission prompt and presses its button by its
// mnemonic, as a user at the keyboard would. Returns the question it asked.
export async function answerPrompt(shell, button) {
  const [id] = await until(() => { const ids = promptWindows(shell.pid); return ids.length && ids; },
    { what: 'a permission prompt' });
  const question = title(id);
  activateWindow(id);
  // A prompt takes no answer in its first moments on screen: press until it does.
  await until(() => {
    if (!promptWindows(shell.pid).includes(id)) return true;
    execFileSync('xdotool', ['key', '--clearmodifiers', button === 'Allow' ? 'alt+a' : 'alt+d']);
    return false;
  }, { what: 'the prompt to close' });
  return question;
}

export const promptsOpen = (shell) => promptWindows(shell.pid).length;

// A profile whose XDG download folder is its own.
export function withDownloadFolder(profile) {
  const folder = join(profile.dirs.home, 'Saved files');
  mkdirSync(folder, { recursive: true });
  if (!existsSync(join(profile.dirs.config, 'user-dirs.dirs'))) {
    writeFileSync(join(profile.dirs.config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${folder}"\n`);
  }
  return folder;
}

// Clicks the element `selector` of `page`, a user's click being what the
// engine wants before it asks for notifications. A page in a frame is
// reached through the frame element `frame` of the top-level page `top`.
export async function clickIn(window, page, selector, { top, frame } = {}) {
  const box = (p, s) => p.act(`const r = document.querySelector(${JSON.stringify(s)}).getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };`);
  const target = await box(page, selector);
  const offset = frame ? await box(top, frame) : { x: 0, y: 0 };
  pointer.moveTo(Math.round(window.x + offset.x + target.x + target.width / 2),
    Math.round(window.y + offset.y + target.y + target.height / 2));
  pointer.click();
}

// Loads pages one after another in the window of `first`: each call takes
// the page there now to `url`, and returns the new page once it has loaded,
// with its `frames` framed pages by host.
export function visitor(first) {
  let current = first;
  return async (url, frames = 0) => {
    const since = site.mark();
    await current.fire(`location.assign(${JSON.stringify(url)})`);
    const path = new URL(url).pathname;
    const page = await nextPage(path, since, url);
    await site.waitFor((e) => e.type === 'load' && e.client === page.client, { since, what: `${url} to load` });
    const framed = {};
    for (let i = 0; i < frames; i += 1) {
      const hello = await site.waitFor((e) => e.type === 'hello' && !e.top && e.path === path && !framed[e.host],
        { since, what: `the frames of ${url}` });
      framed[hello.host] = { ...hello, act: (code) => site.act(hello.client, code) };
      await site.waitFor((e) => e.type === 'load' && e.client === hello.client, { since, what: 'a frame to load' });
    }
    current = page;
    return { page, frames: framed };
  };
}
