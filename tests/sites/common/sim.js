// Shared helpers of the simulated creator sites: the scenario the test chose,
// and reporting what happened back to the test's server.
window.sim = {
  scenario: fetch('/__sim/scenario').then((r) => r.json()),
  event(name) {
    return fetch('/__sim/event/' + encodeURIComponent(name), { method: 'POST' }).catch(() => {});
  },
  record(name, value) {
    return fetch('/__sim/record/' + encodeURIComponent(name), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(value),
    });
  },
  // Whether the visitor is logged in, as a page's session call tells it.
  session() {
    return fetch('/__sim/session').then((r) => r.json());
  },
  login() {
    return fetch('/__sim/login', { method: 'POST' }).then((r) => r.json());
  },
  // Logs in and goes to `next` in one navigation (the login answer sets the
  // cookies and redirects), as a platform's QR confirmation does.
  loginAndGo(next) {
    location.href = '/__sim/login?next=' + encodeURIComponent(next);
  },
};
