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

// `count` top-level loads of `path` after `since`, from different pages.
export async function loadedTimes(site, program, path, since, count, timeout = 120000) {
  const matches = (e) => e.type === 'load' && e.top && e.path === path;
  await Promise.race([
    site.waitFor(() => new Set(site.all(matches, since).map((e) => e.client)).size >= count,
      { since, timeout, what: `${program.kind}: ${count} loads of ${path}` }),
    program.exited.then((s) => { throw new Error(`${program.kind} ended (${JSON.stringify(s)}): ${program.stderr()}`); }),
  ]);
  return site.all(matches, since);
}
