// A service page with what the shell's desktop behaviour acts on: forms and a
// link with a blank target (which must open no window), a file field for the
// system's file chooser, and a text area for spell checking.
import { page } from './pages.mjs';

export function extras({ foreign }) {
  return page({
    title: 'Extras - Orvane',
    body: `<main class="content narrow">
  <section class="card">
    <h2>New windows</h2>
    <form id="foreign-form" action="https://${foreign}/page" target="_blank">
      <input name="q" value="from a form"><button id="foreign-submit">Search ${foreign}</button>
    </form>
    <form id="own-form" action="/room/general" target="_blank">
      <button id="own-submit">Open the room in a new window</button>
    </form>
    <p><a id="own-blank-link" href="/about" target="_blank">About, in a new window</a></p>
  </section>
  <section class="card">
    <h2>Files and spelling</h2>
    <p><input id="upload" type="file" multiple></p>
    <textarea id="draft" rows="3" cols="40" spellcheck="true">Thiss sentense has mistakes.</textarea>
  </section>
</main>`,
  });
}
