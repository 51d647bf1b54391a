// The packaged placeholder page, served by the real host on its local origin.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { SHELL } from './harness.mjs';

// Built beside the shell, in whichever build tree that is.
const PROBE = process.env.LOCAL_PAGE_PROBE || join(dirname(SHELL), 'local-page-probe');

test('the local origin serves the placeholder page, which fills the view in dark blue and may call the host',
  async () => {
    const stdout = await new Promise((resolve, reject) => {
      execFile(PROBE, { timeout: 60000 }, (error, out) => (error ? reject(error) : resolve(out)));
    });
    // The page reached the host at all: local content has the nine commands.
    const page = JSON.parse(stdout.trim().split('\n').pop());
    assert.equal(page.contentType, 'text/html');
    assert.equal(page.title, 'Orvane');
    assert.deepEqual(page.background, ['rgb(2, 6, 23)', 'rgb(2, 6, 23)']);
    assert.equal(page.margin, '0px');
    assert.equal(page.fills, true);
    assert.equal(page.scrolls, false);
    assert.deepEqual(page.atCorners, ['BODY', 'BODY', 'BODY', 'BODY']);
    assert.equal(page.scripts, 0);
    assert.equal(page.csp, 0);
  });
