// Waiting for a program's pages to load, as the stand-in site reports them.

// The first top-level load of `path` after `since`, with the page's first
// report; fails if the program ends first.
export async function loaded(site, program, path, since, timeout = 120000) {
  const load = await Promise.race([
    site.waitFor((e) => e.type === 'load' && e.top && e.path === path, { since, timeout, what: `${program.kind}: ${path}` }),
    program.exited.then((s) => { throw new Error(`${program.kind} ended (${JSON.stringify(s)}): ${program.stderr()}`); }),
  ]);
  const hello = site.events.find((e) => e.type === 'hello' && e.client === load.client);
  return { load, hello };
}

// The first report of a top-level page at `path` after `since`: its first
// script has run. A window that others cover may never paint, and so never
// report its load.
export function started(site, program, path, since, timeout = 300000) {
  return Promise.race([
    site.waitFor((e) => e.type === 'hello' && e.top && e.path === path, { since, timeout, what: `${program.kind}: ${path}` }),
    program.exited.then((s) => { throw new Error(`${program.kind} ended (${JSON.stringify(s)}): ${program.stderr()}`); }),
  ]);
}

// The first reports of `count` top-level pages at `path` after `since`.
export async function startedTimes(site, program, path, since, count, timeout = 300000) {
  const matches = (e) => e.type === 'hello' && e.top && e.path === path;
  await Promise.race([
    site.waitFor(() => new Set(site.all(matches, since).map((e) => e.client)).size >= count,
      { since, timeout, what: `${program.kind}: ${count} pages at ${path}` }),
    program.exited.then((s) => { throw new Error(`${program.kind} ended (${JSON.stringify(s)}): ${program.stderr()}`); }),
  ]);
  return site.all(matches, since);
}
