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
  // Cookies a centre gives every visitor before any login (device and
  // anti-bot ids), which prove no login.
  visitorCookies(domain, names) {
    for (const name of names)
      if (!document.cookie.split('; ').some((pair) => pair.startsWith(name + '=')))
        document.cookie = name + '=visitor-' + Math.random().toString(16).slice(2) + '; domain=' + domain + '; path=/';
  },
  // Whether the visitor is logged in, as a page's session call tells it.
  session() {
    return fetch('/__sim/session').then((r) => r.json());
  },
  login() {
    return fetch('/__sim/login', { method: 'POST' }).then((r) => r.json());
  },
  // The text a rich-text editor submits: one line per paragraph (a div or p,
  // an empty paragraph holding only <br> is an empty line), text outside any
  // paragraph is a line of its own, a <br> inside a paragraph breaks it.
  editorText(editor) {
    const isBlock = (node) => node.nodeType === Node.ELEMENT_NODE && (node.tagName === 'DIV' || node.tagName === 'P');
    const blockText = (block) => {
      let text = '';
      block.childNodes.forEach((child, index) => {
        if (child.nodeName === 'BR') { if (index < block.childNodes.length - 1) text += '\n'; }
        else if (isBlock(child)) text += (text ? '\n' : '') + blockText(child);
        else text += child.textContent;
      });
      return text;
    };
    const lines = [];
    let loose = null;
    for (const node of editor.childNodes) {
      if (isBlock(node)) {
        if (loose !== null) lines.push(loose);
        loose = null;
        lines.push(blockText(node));
      } else if (node.nodeName === 'BR') {
        lines.push(loose ?? '');
        loose = null;
      } else {
        loose = (loose ?? '') + node.textContent;
      }
    }
    if (loose !== null) lines.push(loose);
    return lines.join('\n');
  },
  // Runs `scan` once, when the test lets the user scan the QR code shown:
  // qr_scan_after_ms after this call, or as soon as the scenario has
  // "qr_scan_now" (the test sets it while the program waits for the login).
  whenQrScanned(scan) {
    let scanned = false;
    const once = () => {
      if (scanned) return;
      scanned = true;
      clearInterval(poll);
      scan();
    };
    const poll = setInterval(async () => {
      const now = await fetch('/__sim/scenario').then((r) => r.json());
      if (now.qr_scan_now) once();
    }, 100);
    this.scenario.then((scenario) => {
      if (scenario.qr_scan_after_ms !== undefined && scenario.qr_scan_after_ms !== null)
        setTimeout(once, scenario.qr_scan_after_ms);
    });
  },
  // Logs in and goes to `next` in one navigation (the login answer sets the
  // cookies and redirects), as a platform's QR confirmation does.
  loginAndGo(next) {
    location.href = '/__sim/login?next=' + encodeURIComponent(next);
  },
};
