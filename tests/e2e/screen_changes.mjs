// A screen watched through a process that prints a line for each change:
// every line re-checks what the waiting tests wait for.
export function changesReportedBy(spy) {
  const listeners = new Set();
  spy.stdout.on('data', () => { for (const l of [...listeners]) l(); });
  spy.on('error', () => {});
  return {
    onChange(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    close() { spy.kill(); },
  };
}
