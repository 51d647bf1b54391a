// The folders the shell needs, checked before the engine starts: one that
// cannot be used ends the start with a line that names it, where the engine
// would crash with no word on why; a data folder that cannot be written in
// only costs what it would keep.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { IDENTIFIER } from './desktop.mjs';
import { newProfile, startShell, until } from './harness.mjs';

// Each makes one folder of a fresh profile unusable, and gives the shell's
// environment and the line it should write.
const unusable = [
  ['the data folder is a file', ({ dirs }) => {
    writeFileSync(join(dirs.data, IDENTIFIER), '');
    return { env: {}, line: `cannot use the data folder ${join(dirs.data, IDENTIFIER)}: Not a directory` };
  }],
  ['$XDG_DATA_HOME is a file', ({ dirs }) => {
    const file = join(dirs.home, 'data-file');
    writeFileSync(file, '');
    return { env: { XDG_DATA_HOME: file }, line: `cannot use the data folder ${join(file, IDENTIFIER)}: Not a directory` };
  }],
  ['the cache folder is a file', ({ dirs }) => {
    writeFileSync(join(dirs.cache, IDENTIFIER), '');
    return { env: {}, line: `cannot use the cache folder ${join(dirs.cache, IDENTIFIER)}: Not a directory` };
  }],
  ['the downloads folder would be made under a file', ({ dirs }) => {
    writeFileSync(join(dirs.home, 'file'), '');
    const folder = join(dirs.home, 'file', 'Downloads');
    writeFileSync(join(dirs.config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${folder}"\n`);
    return { env: {}, line: `cannot use the downloads folder ${folder}: Not a directory` };
  }],
  ['HOME does not exist', ({ dirs }) => {
    const home = join(dirs.home, 'gone');
    return { env: { HOME: home }, line: `cannot use the home folder ${home}: No such file or directory`, made: home };
  }],
  ['HOME is a file', ({ dirs }) => {
    const home = join(dirs.home, 'file');
    writeFileSync(home, '');
    return { env: { HOME: home }, line: `cannot use the home folder ${home}: Not a directory` };
  }],
];

describe('the profile folders', () => {
  for (const [name, spoil] of unusable) {
    test(`${name}: the start ends with one line naming it`, async () => {
      const profile = newProfile();
      const { env, line, made } = spoil(profile);
      const shell = startShell({ profile, env });
      const ended = await Promise.race([shell.exited, shell.mainPage().then(() => 'a main page', () => shell.exited)]);
      assert.deepEqual(ended, { code: 1, signal: null });
      assert.equal(shell.stderr(), `${line}\n`);
      if (made) assert.equal(existsSync(made), false, 'nothing made where the home folder should be');
    });
  }

  // Read-only for root as well: a read-only bind mount in a mount namespace
  // of the shell's own.
  test('a read-only data folder starts the shell, which says what will not be kept', async () => {
    const profile = newProfile();
    const folder = join(profile.dirs.data, IDENTIFIER);
    mkdirSync(folder);
    const readOnly = ['unshare', '--mount', '--propagation', 'private', '--', 'sh', '-c',
      'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"', 'sh', folder];
    const shell = startShell({ profile, command: readOnly });
    await shell.mainPage();
    const line = `cannot write in the data folder ${folder}: sign-ins and permission answers will not be kept`;
    await until(() => shell.stderr().includes(line), { what: () => `the line, in: ${shell.stderr()}` });
    assert.deepEqual(shell.stderr().split('\n').filter((l) => l.startsWith('cannot ')), [line]);
    assert.equal(shell.status(), null, 'still running');
    await shell.stop();
  });
});
