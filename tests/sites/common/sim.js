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
  // Uploads the chosen file as a creator centre does, in the site's own time
  // (the program's PUBLISHER_TIME_SCALE never changes it), and tells the page:
  //   onProgress(percent)  each step, a whole percentage below 100;
  //   onDone()             the upload finished (after the 'upload_done' event);
  //   onError(text)        the upload failed; `text` is the error to show.
  // `defaultMs` is the site's upload time when the scenario names none.
  // Scenario keys:
  //   upload_ms         how long the upload takes, in milliseconds;
  //   upload_seconds    the same in seconds (wins over upload_ms), for long
  //                     uploads: {"upload_seconds": 20, "upload_step_ms": 1000}
  //                     advances 5 points a second for twenty seconds;
  //   upload_step_ms    time between two progress steps (default 50);
  //   upload_stall_at   percentage at which the progress stops for good: it
  //                     stays on show, nothing finishes ('upload_stalled');
  //   upload_fail_at    percentage at which the upload fails ('upload_failed',
  //                     onError with "上传失败，请检查网络后重试").
  // sim.uploadState tells the page where the upload stands:
  // {percent, finished, failed}.
  uploadState: { percent: 0, finished: false, failed: false },
  async upload({ defaultMs = 800, onProgress = () => {}, onDone = () => {}, onError = () => {} }) {
    const scenario = await this.scenario;
    const duration = scenario.upload_seconds !== undefined && scenario.upload_seconds !== null
      ? scenario.upload_seconds * 1000 : (scenario.upload_ms ?? defaultMs);
    const stepMs = Math.max(10, scenario.upload_step_ms ?? 50);
    const stallAt = scenario.upload_stall_at ?? null;
    const failAt = scenario.upload_fail_at ?? null;
    const state = this.uploadState = { percent: 0, finished: false, failed: false };
    const started = performance.now();
    const tick = () => {
      const percent = Math.min(100, Math.floor((100 * (performance.now() - started)) / Math.max(duration, 1)));
      if (failAt !== null && percent >= failAt) {
        state.percent = failAt;
        state.failed = true;
        onProgress(failAt);
        this.event('upload_failed');
        onError('上传失败，请检查网络后重试');
        return;
      }
      if (stallAt !== null && percent >= stallAt) {
        state.percent = stallAt;
        onProgress(stallAt);
        this.event('upload_stalled');
        return;
      }
      if (percent >= 100) {
        state.percent = 100;
        state.finished = true;
        this.event('upload_done');
        onDone();
        return;
      }
      state.percent = percent;
      onProgress(percent);
      setTimeout(tick, stepMs);
    };
    tick();
  },
  // Logs in and goes to `next` in one navigation (the login answer sets the
  // cookies and redirects), as a platform's QR confirmation does.
  loginAndGo(next) {
    location.href = '/__sim/login?next=' + encodeURIComponent(next);
  },
};

// The logged-in user's name in the page header, as a creator centre shows it
// once logged in. The name comes from the sim_user cookie the simulated login
// sets beside the session cookies (the scenario's "user_name" at login time),
// so each browser profile shows the user it logged in as. The markup is the
// one the adapters' ACCOUNT_NAME_SELECTORS look for; it takes no clicks.
(() => {
  const HEADERS = [
    ['bilibili.com', 'user-con', 'uname'],
    ['douyin.com', 'creator-header', 'user-name'],
    ['kuaishou.com', 'header-user', 'user-name'],
    ['xiaohongshu.com', 'user-info', 'name'],
    ['weixin.qq.com', 'account-info', 'finder-nickname'],
  ];
  const userName = () => {
    const pair = document.cookie.split('; ').find((item) => item.startsWith('sim_user='));
    return pair ? decodeURIComponent(pair.slice('sim_user='.length)) : '';
  };
  const show = () => {
    if (window.top !== window || document.querySelector('[data-sim-user]')) return;
    const name = userName();
    const header = HEADERS.find(([host]) => location.hostname === host || location.hostname.endsWith('.' + host));
    if (!name || !header) return;
    const box = document.createElement('div');
    box.className = header[1];
    box.dataset.simUser = '';
    box.style.cssText = 'position:fixed;left:4px;top:2px;z-index:1;pointer-events:none;font-size:12px;';
    const label = document.createElement('span');
    label.className = header[2];
    label.textContent = name;
    box.appendChild(label);
    document.body.appendChild(box);
  };
  if (document.body) show();
  else document.addEventListener('DOMContentLoaded', show);
  // Single-page centres replace their body; the header comes back.
  setInterval(show, 300);
})();
