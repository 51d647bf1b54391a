// Starting the shell against the stand-in site: a private profile (data,
// cache, configuration) whose default handler for web and mail addresses is
// the open recorder, and the started process with its exit and its stderr.
import { spawn } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const RECORDER = new URL('./open-recorder.mjs', import.meta.url).pathname;
const HANDLED = ['x-scheme-handler/http', 'x-scheme-handler/https', 'x-scheme-handler/mailto'];

const quoteExec = (arg) => `"${arg.replace(/["`$\\]/g, '\\$&')}"`;

// A folder for one user's profile; the same folder twice is the same user.
export function makeProfile(root) {
  const dirs = { data: join(root, 'data'), cache: join(root, 'cache'), config: join(root, 'config'),
    home: join(root, 'home') };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true });
  mkdirSync(join(dirs.data, 'applications'), { recursive: true });
  writeFileSync(join(dirs.data, 'applications', 'open-recorder.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Open recorder', 'NoDisplay=true',
    `Exec=${quoteExec(process.execPath)} ${quoteExec(RECORDER)} %u`,
    `MimeType=${HANDLED.join(';')};`, '',
  ].join('\n'));
  writeFileSync(join(dirs.config, 'mimeapps.list'),
    ['[Default Applications]', ...HANDLED.map((type) => `${type}=open-recorder.desktop`), ''].join('\n'));
  return {
    dirs,
    env: { XDG_DATA_HOME: dirs.data, XDG_CACHE_HOME: dirs.cache, XDG_CONFIG_HOME: dirs.config, HOME: dirs.home },
  };
}

export function launchShell(binary, { profile, env = {}, args = [] }) {
  const proc = spawn(binary, args, {
    env: { ...process.env, ...profile.env, ...env },
    stdio: ['ignore', 'inherit', 'pipe'],
  });
  let stderr = '';
  proc.stderr.setEncoding('utf8');
  proc.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => {
    proc.on('exit', (code, signal) => resolve({ code, signal }));
  });
  return { proc, pid: proc.pid, exited, stderr: () => stderr };
}
