// A service page that stops answering: a button whose handler loops for ever,
// and a form holding a control named parentNode around a piece of text. A
// form exposes its named controls over its built-in properties, so the
// form's parentNode is that control, whose parentNode is the form again: a
// script that walks up from a click inside it never ends.
import { page } from './pages.mjs';

export function stuck() {
  return page({
    title: 'Stuck - Orvane',
    body: `<main class="content narrow">
  <section class="card">
    <h2>A page that stops answering</h2>
    <p><button id="loop" onclick="for (;;) {}">Loop for ever</button></p>
    <form id="named" onsubmit="event.preventDefault()">
      <input name="parentNode" value="a control named parentNode">
      <p><span id="in-form">Some text inside the form</span></p>
    </form>
  </section>
</main>`,
  });
}
