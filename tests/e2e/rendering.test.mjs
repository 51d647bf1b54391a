// How the shell draws where GL would be software-only (no GPU render node):
// its own process loads no GL driver, pages that ask for WebGL or play video
// keep their web process, and a program a link is handed to draws as the user
// set, not as the shell chose for itself.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { before, describe, test } from 'node:test';
import { FOREIGN, descendants, environment, site, startShell } from './harness.mjs';

// GTK 4.16 took its GL switch from GDK_DEBUG (gl-disable) to GDK_DISABLE (gl).
const GTK_MINOR = Number(execFileSync('pkg-config', ['--modversion', 'gtk4'], { encoding: 'utf8' }).split('.')[1]);
const GL_OFF = GTK_MINOR >= 16 ? ['nograbs', 'gl'] : ['nograbs:gl-disable', undefined];

function hasRenderNode() {
  try {
    return readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
  } catch {
    return false;
  }
}

// Mesa's EGL vendor, its DRI drivers and the LLVM they load, mapped in `pid`.
function glLibraries(pid) {
  const paths = readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n').map((line) => line.split(/\s+/)[5] ?? '');
  return [...new Set(paths.filter((path) => /\/(libEGL_mesa|libLLVM|[^/]*_dri\.so)/.test(path)))].sort();
}

const webProcesses = (shell) => descendants(shell.pid).filter((p) => p.comm.startsWith('WebKitWebProces'))
  .map((p) => p.pid);

// One second of a painted 64×48 canvas, VP8 in WebM, as Chromium's
// MediaRecorder wrote it (WebKitGTK here has no recorder to make one).
const CLIP = readFileSync(new URL('./clip-64x48.webm', import.meta.url)).toString('base64');

// In the page: a WebGL context (if the engine gives one) clears to green and is
// read back; a painted canvas plays live in a <video>, and the clip plays from
// a blob in another. Each video answers with its size once it plays.
const DRAW_AND_PLAY = `
  const seen = {};
  const gl = document.createElement('canvas').getContext('webgl');
  if (gl) {
    gl.clearColor(0, 1, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    const pixel = new Uint8Array(4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    seen.webgl = Array.from(pixel);
  } else {
    seen.webgl = null;
  }
  const played = (video, muted) => new Promise((resolve, reject) => {
    video.muted = muted;
    const answer = () => resolve(video.videoWidth + 'x' + video.videoHeight);
    video.addEventListener('timeupdate', answer, { once: true });
    video.addEventListener('ended', answer, { once: true });
    video.addEventListener('error', () => reject(new Error('video error ' + video.error?.code)), { once: true });
    document.body.append(video);
    video.play().catch(reject);
  });
  const source = document.createElement('canvas');
  source.width = 64;
  source.height = 48;
  const paint = source.getContext('2d');
  let frame = 0;
  const painting = setInterval(() => {
    paint.fillStyle = frame++ % 2 ? '#c33' : '#33c';
    paint.fillRect(0, 0, 64, 48);
  }, 40);
  const stream = source.captureStream(25);
  const live = document.createElement('video');
  live.srcObject = stream;
  // Unmuted: WebKitGTK 2.54 never loads the metadata of a MediaStream that is
  // muted before it loads (2.50 does, as HTML asks; muting once it plays
  // works). The canvas stream has no sound, so nothing is heard either way.
  seen.live = await played(live, false);
  clearInterval(painting);
  stream.getTracks().forEach((track) => track.stop());
  // WebKitGTK 2.54.3 (GStreamer 1.26; 2.50 plays it): while a video that showed
  // a stream is still in the page, a muted clip started afterwards says it is
  // playing but its time never moves (no timeupdate, no end): to a user it
  // stands still. A plain WebKitGTK program does the same. So the stream's
  // video leaves first, as a page that ends a call would have it; these three
  // lines can go once every WebKitGTK the tests meet plays the clip beside it.
  live.pause();
  live.srcObject = null;
  live.remove();
  const bytes = Uint8Array.from(atob('${CLIP}'), (c) => c.charCodeAt(0));
  const clip = document.createElement('video');
  clip.src = URL.createObjectURL(new Blob([bytes], { type: 'video/webm' }));
  seen.clip = await played(clip, true);
  return seen;`;

describe('without a GPU render node', { skip: hasRenderNode() && 'this machine has a render node' }, () => {
  let shell;
  let main;

  before(async () => {
    // A GDK_DEBUG flag of the user's own, which must survive the shell's.
    shell = startShell({ env: { GDK_DEBUG: 'nograbs' } });
    main = await shell.mainPage();
  });

  test("the shell's own process maps no GL driver; its web processes get the drawing settings and no EGL override", () => {
    assert.deepEqual(glLibraries(shell.pid), []);
    const processes = webProcesses(shell);
    assert.ok(processes.length > 0, 'a web process');
    for (const pid of processes) {
      const env = environment(pid);
      assert.deepEqual([env.GSK_RENDERER, env.GDK_DEBUG, env.GDK_DISABLE, env.__EGL_VENDOR_LIBRARY_FILENAMES],
        ['cairo', ...GL_OFF, undefined]);
    }
  });

  test('a page that asks for WebGL and plays video keeps its web process', async () => {
    const before = webProcesses(shell);
    const seen = await main.act(DRAW_AND_PLAY);
    // No context is fine; a context must draw.
    assert.ok(seen.webgl === null || seen.webgl.join() === '0,255,0,255', `WebGL read back ${seen.webgl}`);
    assert.deepEqual([seen.live, seen.clip], ['64x48', '64x48']);
    assert.equal(await main.act('return location.pathname'), '/desktop', 'the page still answers');
    assert.deepEqual(webProcesses(shell), before, 'the same web process');
    assert.doesNotMatch(shell.stderr(), /web process ended/);
    assert.deepEqual(glLibraries(shell.pid), [], 'still no GL driver in the shell');
  });

  test("a program a link is handed to starts with the user's drawing settings", async () => {
    const since = site.mark();
    const url = `https://${FOREIGN}/drawn-as-the-user-set`;
    await main.act(`window.open(${JSON.stringify(url)})`);
    const { env } = await site.waitFor((e) => e.type === 'opened' && e.argv.includes(url),
      { since, what: 'the default handler' });
    assert.deepEqual([env.GSK_RENDERER, env.GDK_DEBUG, env.GDK_DISABLE, env.__EGL_VENDOR_LIBRARY_FILENAMES],
      [undefined, 'nograbs', undefined, undefined]);
  });
});
