// Service pages where a user's click or drop could take a window to another
// site: links the page's own script does not see as links (inside inline SVG,
// an image map, a shadow root, a form whose control shadows a built-in
// property, a frame's link to the top), a form sent elsewhere, a drop area for
// attachments, and the ways the site itself leaves for a sign-in elsewhere (its
// script, a server redirect).
import { page } from './pages.mjs';

// A grey bar with a caption, as an image for the image map.
const MAP_IMAGE = 'data:image/svg+xml,' + encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="240" height="32"><rect width="240" height="32" fill="#dde"/>' +
  '<text x="8" y="21" font-size="14">An image map</text></svg>');

function paths({ domain, foreign }) {
  return `
<main class="content narrow">
  <section class="card">
    <h2>Links elsewhere</h2>
    <p><svg width="240" height="32"><a id="svg-link" href="https://${foreign}/page?via=svg">
      <rect width="240" height="32" fill="#ede"></rect><text x="8" y="21" font-size="14">A link in a drawing</text>
    </a></svg></p>
    <p><img src="${MAP_IMAGE}" usemap="#elsewhere-map" width="240" height="32" alt="An image map">
      <map name="elsewhere-map"><area id="map-area" shape="rect" coords="0,0,240,32"
        href="https://${foreign}/page?via=area" alt="Elsewhere"></map></p>
    <p><span id="shadow-host"></span></p>
    <div><a id="form-link" href="https://${foreign}/page?via=form-link"><form id="named-form"
      style="display:inline">A link around a form</form></a><input name="parentNode" form="named-form" hidden></div>
    <form id="elsewhere-form" action="https://${foreign}/page">
      <input type="hidden" name="via" value="form"><button id="elsewhere-submit">Search ${foreign}</button>
    </form>
    <iframe id="top-frame" src="https://widgets.${foreign}/top-link" title="elsewhere" width="280" height="60"></iframe>
  </section>
  <section class="card">
    <h2>Attachments</h2>
    <div id="drop-area" style="border: 2px dashed #99a; padding: 24px; width: 240px">Drop files here</div>
  </section>
  <section class="card">
    <h2>Sign in elsewhere</h2>
    <p><button id="script-signin" onclick="location.href = 'https://${foreign}/page?via=script'">Sign in
      with ${foreign}</button></p>
    <p><a id="redirect-signin" href="/signin-elsewhere">Sign in through the server</a></p>
    <p><a id="own-link" href="https://${domain}/about">About</a></p>
  </section>
</main>`;
}

// The shadow root's link is made by script, as a custom element would.
const script = ({ foreign }) => `
  document.getElementById('shadow-host').attachShadow({ mode: 'open' }).innerHTML =
    '<a id="shadow-link" href="https://${foreign}/page?via=shadow">A link in a shadow root</a>';
  // The drop area reads every dropped file and tells the site what it got.
  var area = document.getElementById('drop-area');
  area.addEventListener('dragover', function (event) { event.preventDefault(); });
  area.addEventListener('drop', async function (event) {
    event.preventDefault();
    var files = [];
    for (var file of event.dataTransfer.files) {
      var bytes = new Uint8Array(await file.arrayBuffer());
      var digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      files.push({ name: file.name, size: bytes.length,
        sha256: Array.from(digest, function (b) { return b.toString(16).padStart(2, '0'); }).join('') });
    }
    site.report('dropped', { files: files, types: Array.from(event.dataTransfer.types) });
  });`;

// The foreign frame: its link asks for the whole window.
function topLink({ foreign }) {
  return page({
    title: 'Elsewhere',
    bodyClass: 'widget',
    body: `<p><a id="top-link" target="_top" href="https://${foreign}/page?via=top">Read more on ${foreign}</a></p>`,
  });
}

export function navigationPages({ host, path, domain, foreign }) {
  const service = host === domain || host.endsWith('.' + domain);
  if (service && path === '/paths') {
    return { html: page({ title: 'Paths - Orvane', body: paths({ domain, foreign }), script: script({ foreign }) }) };
  }
  if (service && path === '/signin-elsewhere') return { redirect: `https://${foreign}/page?via=redirect` };
  if (!service && path === '/top-link') return { html: topLink({ foreign }) };
  return null;
}
