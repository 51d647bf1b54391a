// The shell's local origin answers only the views that show local content: a
// remote page, top-level or framed, cannot read it, nor learn which assets exist.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FOREIGN, site, startShell } from './harness.mjs';

// A synchronous request, which the engine lets through where fetch and
// frames are refused; the answer, or the error's name.
const READ = (address) => `try {
    const request = new XMLHttpRequest();
    request.open('GET', ${JSON.stringify(address)}, false);
    request.send();
    return 'status ' + request.status + ', ' + request.responseText.length + ' bytes';
  } catch (err) {
    return err.name;
  }`;

test('a synchronous request to the local origin fails from the service page and from a foreign frame', async () => {
  const shell = startShell();
  const main = await shell.mainPage();
  const probe = await site.waitFor((e) => e.type === 'probe' && e.host === `widgets.${FOREIGN}`,
    { since: shell.since, what: 'the foreign frame' });
  const frame = { act: (code) => site.act(probe.client, code) };

  for (const [name, page] of [['the service page', main], ['the foreign frame', frame]]) {
    const asset = await page.act(READ('varnel://localhost/index.html'));
    const absent = await page.act(READ('varnel://localhost/no-such-asset.html'));
    assert.equal(asset, 'NetworkError', `${name} read the packaged page`);
    assert.equal(absent, asset, `${name} told an asset from an absent one`);
  }
});
