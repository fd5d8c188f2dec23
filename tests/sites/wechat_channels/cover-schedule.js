// WeChat Channels' cover and schedule controls, mounted into the post form:
// inside the micro-frontend's open shadow root on the older build, inside the
// editor's iframe (micro/content/post/create) on the 2026 build, where the
// dialogs live in the frame's document. Traps: earlier cover dialogs with the
// same title stay hidden in the page, inputs and all, so only the visible one
// counts; a dialog must close before the next opens; it takes a 4:3 and a 3:4
// cover and is confirmed with 确定. Scheduling is a 不定时 / 定时 choice (one
// text holds the other), then a date-time field.
(() => {
  const cs = window.coverSchedule;

  function coverDialog(visible) {
    const wrap = cs.element(`
      <div class="weui-desktop-dialog__wrp cover-dialog-wrp" ${visible ? '' : 'hidden'}>
        <div class="weui-desktop-dialog" style="position: fixed; inset: 60px 25%; background: #fff; z-index: 300; padding: 16px">
          <div class="weui-desktop-dialog__title">编辑封面</div>
          <div class="ratio"><span>4:3 封面</span><input type="file" accept="image/*" data-ratio="4:3" style="display: none">
            <span class="chosen" data-for="4:3"></span></div>
          <div class="ratio"><span>3:4 封面</span><input type="file" accept="image/*" data-ratio="3:4" style="display: none">
            <span class="chosen" data-for="3:4"></span></div>
          <button type="button" class="cancel">取消</button> <button type="button" class="confirm">确定</button>
        </div>
      </div>`);
    document.body.appendChild(wrap);
    return wrap;
  }

  // Dialogs of earlier openings of the post form, hidden but still in the page.
  function addStaleDialogs() {
    for (let i = 0; i < 2; ++i) {
      const stale = coverDialog(false);
      for (const input of stale.querySelectorAll('input[type=file]'))
        input.addEventListener('change', () => sim.event('cover_to_stale_dialog'));
    }
  }

  async function openDialog() {
    const scenario = await sim.scenario;
    if ([...document.querySelectorAll('.cover-dialog-wrp')].some((wrap) => !wrap.hidden)) {
      sim.event('cover_dialog_still_open');
      return;
    }
    const wrap = coverDialog(true);
    if (scenario.cover_broken) wrap.querySelectorAll('input[type=file]').forEach((input) => input.remove());
    const chosen = {};
    for (const input of wrap.querySelectorAll('input[type=file]')) {
      input.addEventListener('change', () => {
        const file = input.files[0];
        if (!file) return;
        chosen[input.dataset.ratio] = file.name;
        wrap.querySelector(`.chosen[data-for="${input.dataset.ratio}"]`).textContent = file.name;
      });
    }
    const close = () => { wrap.hidden = true; };  // stays in the page, as the platform's do
    wrap.querySelector('.cancel').addEventListener('click', close);
    wrap.querySelector('.confirm').addEventListener('click', () => {
      Object.assign(cs.covers, chosen);
      close();
    });
  }

  function mount(anchorRow) {
    const cover = cs.element(`
      <div class="row cover-row"><label>封面</label> <span class="cover-value">默认封面</span>
        <button type="button" class="edit-cover">编辑封面</button></div>`);
    const timing = cs.element(`
      <div class="row timing-row"><label>定时发表</label>
        <label><input type="radio" name="post-timing" value="none" checked><span>不定时</span></label>
        <label><input type="radio" name="post-timing" value="timed"><span>定时</span></label>
        <span class="weui-desktop-picker" hidden><input placeholder="请选择发表时间"></span></div>`);
    anchorRow.after(cover, timing);
    addStaleDialogs();
    cover.querySelector('.edit-cover').addEventListener('click', openDialog);
    const picker = timing.querySelector('.weui-desktop-picker');
    for (const radio of timing.querySelectorAll('input[name=post-timing]')) {
      radio.addEventListener('change', () => {
        cs.scheduled = radio.value === 'timed';
        picker.hidden = !cs.scheduled;
      });
    }
    const input = picker.querySelector('input');
    input.addEventListener('change', () => { cs.scheduledAt = cs.parse(input.value) ? input.value : null; });
  }

  cs.mountWhen(() => document.querySelector('wujie-app')?.shadowRoot?.querySelector('.post-form .declare-row') ??
                     document.querySelector('.post-form .short-title'), mount);
})();
