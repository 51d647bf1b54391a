// Stands in for the system's default browser and mail program: reports the
// arguments and environment it was started with to the stand-in site, which
// shows them to whoever watches (the demo prints them, the tests check them).
import http from 'node:http';

const req = http.request(`${process.env.SITE_CONTROL}/control/report`, { method: 'POST' });
req.on('error', (err) => {
  console.error(`open-recorder: ${err.message}`);
  process.exitCode = 1;
});
req.end(JSON.stringify({ type: 'opened', argv: process.argv.slice(2), env: process.env, pid: process.pid }));
