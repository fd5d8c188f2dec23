// Cover and scheduled-publishing controls of the simulated creator sites:
// what a site received (the state it submits with a work) and the helpers the
// per-site scripts (tests/sites/<platform>/cover-schedule.js) share. A site
// loads this file and its own script, and puts coverSchedule.snapshot() into
// the submission it records.
window.coverSchedule = {
  // Cover slot (an aspect ratio, or "cover") -> the file name the page received.
  covers: {},
  // Whether scheduled publishing is chosen, and the time its control holds.
  scheduled: false,
  scheduledAt: null,

  snapshot() {
    return { covers: { ...this.covers }, scheduled: this.scheduled, scheduled_at: this.scheduled ? this.scheduledAt : null };
  },

  // Calls build(anchor) each time find() returns an element it has not seen:
  // the forms render late and again.
  mountWhen(find, build) {
    const seen = new WeakSet();
    setInterval(() => {
      const anchor = find();
      if (!anchor || seen.has(anchor)) return;
      seen.add(anchor);
      build(anchor);
    }, 100);
  },

  // One element from HTML text.
  element(html) {
    const template = document.createElement('template');
    template.innerHTML = html.trim();
    return template.content.firstElementChild;
  },

  // "YYYY-MM-DD HH:mm" (":ss" added with seconds) in the page's own zone.
  format(date, seconds) {
    const two = (n) => String(n).padStart(2, '0');
    const text = `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ` +
                 `${two(date.getHours())}:${two(date.getMinutes())}`;
    return seconds ? text + ':' + two(date.getSeconds()) : text;
  },

  // A Date from "YYYY-MM-DD HH:mm[:ss]" in the page's zone; null otherwise.
  parse(text) {
    const match = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})(?::(\d{2}))?$/.exec(text || '');
    if (!match) return null;
    const [year, month, day, hours, minutes, seconds] = match.slice(1).map((part) => Number(part || 0));
    const date = new Date(year, month - 1, day, hours, minutes, seconds);
    return date.getMonth() === month - 1 && date.getDate() === day ? date : null;
  },

  // The next whole minute at least `minutes` from now.
  minutesFromNow(minutes) {
    const date = new Date(Date.now() + minutes * 60000);
    if (date.getSeconds() || date.getMilliseconds()) date.setMinutes(date.getMinutes() + 1, 0, 0);
    return date;
  },

  // Shows the chosen image in an editor's preview after the platform's
  // upload returns (`ms`), then calls done().
  preview(container, file, ms, done) {
    container.textContent = '上传中…';
    setTimeout(() => {
      container.innerHTML = '<img alt="封面预览" width="64" height="48" ' +
        'src="data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7">';
      container.append(' ' + file.name);
      done();
    }, ms);
  },
};
