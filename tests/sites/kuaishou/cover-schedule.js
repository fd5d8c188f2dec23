// Kuaishou's cover and schedule controls, mounted into the publish form.
// Traps: the cover dialog holds the video's default frame and takes a new
// image only after 清空上传; its upload then takes a while, and confirming
// before it returns keeps the default frame. The schedule input is read-only
// and ignores typing; like a framework's controlled input it takes a value
// set through the input's own value setter with input/change events, and
// shows its state again (dropping the value) when the value was assigned
// through the element's tracked property.
(() => {
  const cs = window.coverSchedule;

  function mountCover(settingsRow) {
    const row = cs.element(`
      <div class="form-row cover-row">
        <div class="label">封面设置</div>
        <span class="cover-value">默认封面（视频首帧）</span>
        <button type="button" class="cover-edit">编辑封面</button>
      </div>`);
    settingsRow.before(row);
    row.querySelector('.cover-edit').addEventListener('click', openDialog);
  }

  async function openDialog() {
    const scenario = await sim.scenario;
    const input = scenario.cover_broken ? '' : '<input type="file" accept="image/png,image/jpeg" style="display: none">';
    const dialog = cs.element(`
      <div class="ks-cover-dialog" style="position: fixed; inset: 60px 25%; background: #fff; z-index: 300; padding: 16px;
           box-shadow: 0 0 12px rgba(0,0,0,.3)">
        <h3>封面设置</h3>
        <div class="tabs"><span>截取封面</span> <span class="active">上传封面</span></div>
        <div class="current">默认帧</div>
        <button type="button" class="clear-upload">清空上传</button>
        ${input}
        <div class="upload-state"></div>
        <button type="button" class="confirm">确认</button>
      </div>`);
    document.body.appendChild(dialog);
    let cleared = false;
    let uploaded = null;
    dialog.querySelector('.clear-upload').addEventListener('click', () => {
      cleared = true;
      dialog.querySelector('.current').textContent = '';
    });
    dialog.querySelector('input[type=file]')?.addEventListener('change', (event) => {
      const file = event.target.files[0];
      if (!file) return;
      if (!cleared) { sim.event('cover_ignored_not_cleared'); return; }
      const state = dialog.querySelector('.upload-state');
      cs.preview(state, file, scenario.cover_upload_ms ?? 300, () => {
        uploaded = file.name;
        state.classList.add('upload-done');
      });
    });
    dialog.querySelector('.confirm').addEventListener('click', () => {
      cs.covers.cover = uploaded ?? 'default-frame';
      document.querySelector('.cover-row .cover-value').textContent = uploaded ?? '默认封面（视频首帧）';
      dialog.remove();
    });
  }

  function mountSchedule(settingsBody) {
    const picker = cs.element(`
      <div class="ks-date-picker" hidden><input readonly placeholder="选择日期时间"></div>`);
    settingsBody.appendChild(picker);
    const input = picker.querySelector('input');
    const native = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
    let tracked = '';
    let state = '';
    // The framework's tracker: an assignment through the element updates it,
    // so the events that follow look like no change and are dropped.
    Object.defineProperty(input, 'value', {
      configurable: true,
      get() { return native.get.call(this); },
      set(value) { tracked = String(value); native.set.call(this, value); },
    });
    const take = () => {
      const value = native.get.call(input);
      if (value !== tracked && cs.parse(value)) {
        tracked = value;
        state = value;
        cs.scheduledAt = value;
      } else {
        native.set.call(input, state);  // re-rendered from the framework's state
      }
    };
    input.addEventListener('input', take);
    input.addEventListener('change', take);
    for (const radio of settingsBody.querySelectorAll('input[name=timing]')) {
      radio.addEventListener('change', () => {
        cs.scheduled = radio.value === 'scheduled';
        picker.hidden = !cs.scheduled;
      });
    }
  }

  cs.mountWhen(() => document.querySelector('#view .form-row.settings'), (settings) => {
    mountCover(settings);
    mountSchedule(settings.querySelector('.settings-body'));
  });
})();
