// The screen of a compositor that tells its clients nothing of the other
// windows (mutter, weston): there is no list of windows to read, and tests
// follow each window through its own page (its size, visibility, focus).
export function windowsOf() {
  throw new Error('this compositor lists no windows to its clients: follow the pages instead');
}

// Nothing reports a change on this screen; `until` re-checks on its own tick.
export function watchScreen() {
  return { onChange: () => () => {}, close() {} };
}
