// Douyin's cover and schedule controls, mounted into the publish form: the
// older build keeps 定时发布 among its 发布设置 radios, the 2026 build shows a
// 发布时间 row of radio labels below its 发布设置 entry. Traps: a guide lies
// over 选择封面 until closed; the cover modal holds four hidden inputs, the
// first two for 「AI 生成参考图」 and the last two for 上传封面 (竖, 横);
// 完成编辑 stands beside 完成 and only 完成 confirms; the date field refills
// its old value when emptied and silently moves a time earlier than now + 2 h
// to now + 2 h.
(() => {
  const cs = window.coverSchedule;
  const MIN_AHEAD_MINUTES = 120;

  function mountCover(settingsRow) {
    const row = cs.element(`
      <div class="form-row cover-row">
        <div class="label">设置封面</div>
        <div class="cover-entry" style="position: relative; display: inline-block">
          <button type="button" class="select-cover">选择封面</button>
          <div class="cover-guide" style="position: absolute; inset: -8px -80px -8px -8px; background: #333; color: #fff;
               padding: 4px; border-radius: 4px">封面新玩法 <span class="cover-guide-close" role="button">知道了</span></div>
        </div>
        <span class="cover-name"></span>
      </div>`);
    settingsRow.before(row);
    row.querySelector('.cover-guide-close').addEventListener('click', () => row.querySelector('.cover-guide').remove());
    row.querySelector('.select-cover').addEventListener('click', openModal);
  }

  async function openModal() {
    const scenario = await sim.scenario;
    const uploadInputs = scenario.cover_broken ? '' :
      `<input type="file" accept="image/*" class="semi-upload-hidden-input" data-kind="upload" data-ratio="竖" hidden>
       <input type="file" accept="image/*" class="semi-upload-hidden-input" data-kind="upload" data-ratio="横" hidden>`;
    const wrap = cs.element(`
      <div class="semi-modal-wrap" style="position: fixed; inset: 0; background: rgba(0,0,0,.4); z-index: 200">
        <div class="semi-modal cover-modal" style="background: #fff; width: 640px; margin: 80px auto; padding: 16px">
          <div class="semi-tabs"><span class="tab active" data-ratio="竖">设置竖封面</span>
            <span class="tab" data-ratio="横">设置横封面</span></div>
          <div class="ai-zone"><p>「AI 生成参考图」</p>
            <input type="file" accept="image/*" class="semi-upload-hidden-input" data-kind="ai" data-ratio="竖" hidden>
            <input type="file" accept="image/*" class="semi-upload-hidden-input" data-kind="ai" data-ratio="横" hidden></div>
          <div class="upload-zone"><p>上传封面</p>${uploadInputs}</div>
          <div class="cover-preview"></div>
          <div class="footer"><button type="button" class="edit">完成编辑</button>
            <button type="button" class="done"><span>完成</span></button></div>
        </div>
      </div>`);
    document.body.appendChild(wrap);
    let pending = null;
    for (const input of wrap.querySelectorAll('input[type=file]')) {
      input.addEventListener('change', () => {
        const file = input.files[0];
        if (!file) return;
        if (input.dataset.kind === 'ai') { sim.event('cover_to_ai_input'); return; }
        pending = null;
        cs.preview(wrap.querySelector('.cover-preview'), file, 300, () => { pending = { ratio: input.dataset.ratio, name: file.name }; });
      });
    }
    wrap.querySelector('.edit').addEventListener('click', () => sim.event('cover_edit_opened'));
    wrap.querySelector('.done').addEventListener('click', () => {
      if (pending) {
        cs.covers[pending.ratio] = pending.name;
        document.querySelector('.cover-row .cover-name').textContent = pending.name;
      }
      wrap.remove();
    });
  }

  // The date field in `container`; returns the switch the timing choice calls.
  function mountSchedule(container) {
    const field = cs.element(`
      <div class="semi-datepicker" hidden>
        <input class="semi-input" placeholder="日期和时间">
      </div>`);
    container.appendChild(field);
    const input = field.querySelector('input');
    let committed = cs.format(cs.minutesFromNow(MIN_AHEAD_MINUTES));
    input.value = committed;
    input.addEventListener('input', () => {
      if (input.value !== '') return;
      input.value = committed;
      sim.event('schedule_refilled');
    });
    const commit = () => {
      const chosen = cs.parse(input.value);
      if (!chosen) { input.value = committed; return; }
      const earliest = cs.minutesFromNow(MIN_AHEAD_MINUTES);
      committed = cs.format(chosen < earliest ? earliest : chosen);
      input.value = committed;
      cs.scheduledAt = committed;
    };
    input.addEventListener('change', commit);
    input.addEventListener('blur', commit);
    return (scheduled) => {
      cs.scheduled = scheduled;
      field.hidden = !scheduled;
      if (scheduled) cs.scheduledAt = committed;
    };
  }

  // The older build: 定时发布 is one of the page's own radio buttons.
  function mountInSettings(settingsBody) {
    const choose = mountSchedule(settingsBody);
    for (const radio of settingsBody.querySelectorAll('.radio'))
      radio.addEventListener('click', () => choose(radio.dataset.timing === 'scheduled'));
  }

  // The 2026 build: a row of its own, radio inputs inside their labels.
  function mountTimingRow(settingsRow) {
    const row = cs.element(`
      <div class="form-row timing-row">
        <div class="label">发布时间</div>
        <div class="semi-radio-group">
          <label class="semi-radio"><input type="radio" name="publish-timing" value="now" checked><span>立即发布</span></label>
          <label class="semi-radio"><input type="radio" name="publish-timing" value="scheduled"><span>定时发布</span></label>
        </div>
      </div>`);
    settingsRow.after(row);
    const choose = mountSchedule(row);
    for (const radio of row.querySelectorAll('input[name=publish-timing]'))
      radio.addEventListener('change', () => choose(radio.value === 'scheduled'));
  }

  cs.mountWhen(() => document.querySelector('#view .form-row.settings'), (settings) => {
    mountCover(settings);
    const body = settings.querySelector('.settings-body');
    if (body) mountInSettings(body);
    else mountTimingRow(settings);
  });
})();
