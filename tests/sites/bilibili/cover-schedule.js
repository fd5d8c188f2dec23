// Bilibili's cover and schedule controls, mounted into the upload form.
// A fresh draft shows 添加封面 (span.add-text); 更换封面 and 封面设置 appear
// only once a cover exists. The cover dialog takes a 16:9 image and, when
// offered (scenario cover_43 not false), a 4:3 one, and closes with 完成.
// 定时发布 is a switch, then a date and a time picker. (Its label reads only
// 定时 here: the base publish-button table's loose text=发布 fallback would
// take the real page's "定时发布" label for the publish control.)
(() => {
  const cs = window.coverSchedule;

  async function openDialog() {
    const scenario = await sim.scenario;
    const input = (ratio) => scenario.cover_broken ? ''
      : `<input type="file" accept="image/png,image/jpeg" data-ratio="${ratio}" style="display: none">`;
    const dialog = cs.element(`
      <div class="cover-dialog" style="position: fixed; inset: 60px 25%; background: #fff; z-index: 300; padding: 16px">
        <h3>封面设置</h3>
        <div class="ratio">16:9 ${input('16:9')}</div>
        ${scenario.cover_43 === false ? '' : `<div class="ratio">4:3 ${input('4:3')}</div>`}
        <div class="cover-preview"></div>
        <button type="button" class="cancel">取消</button> <button type="button" class="done">完成</button>
      </div>`);
    document.body.appendChild(dialog);
    const chosen = {};
    for (const field of dialog.querySelectorAll('input[type=file]')) {
      field.addEventListener('change', () => {
        const file = field.files[0];
        if (file) cs.preview(dialog.querySelector('.cover-preview'), file, 200, () => { chosen[field.dataset.ratio] = file.name; });
      });
    }
    dialog.querySelector('.cancel').addEventListener('click', () => dialog.remove());
    dialog.querySelector('.done').addEventListener('click', () => {
      Object.assign(cs.covers, chosen);
      if (chosen['16:9'])
        document.querySelector('.cover-box').innerHTML =
          `<span class="cover-name">${chosen['16:9']}</span> <span class="change-text">更换封面</span> <span class="setting-text">封面设置</span>`;
      dialog.remove();
    });
  }

  function mount(submitRow) {
    const cover = cs.element(`
      <div class="form-row cover-row"><label>封面</label><div class="cover-box"><span class="add-text">添加封面</span></div></div>`);
    const timing = cs.element(`
      <div class="form-row timing-row"><label>定时</label>
        <span class="switch-container" role="switch" style="display: inline-block; width: 36px; height: 20px; background: #ccc"></span>
        <span class="time-pickers" hidden><span class="date-picker"><input placeholder="选择日期"></span>
          <span class="time-picker"><input placeholder="选择时间"></span></span></div>`);
    submitRow.before(cover, timing);
    cover.addEventListener('click', (event) => { if (event.target.closest('.add-text, .change-text, .setting-text')) openDialog(); });
    const pickers = timing.querySelector('.time-pickers');
    timing.querySelector('.switch-container').addEventListener('click', () => {
      cs.scheduled = !cs.scheduled;
      pickers.hidden = !cs.scheduled;
    });
    const [date, time] = pickers.querySelectorAll('input');
    const take = () => {
      const when = cs.parse(date.value + ' ' + time.value);
      cs.scheduledAt = when ? cs.format(when) : null;
    };
    date.addEventListener('change', take);
    time.addEventListener('change', take);
  }

  cs.mountWhen(() => document.querySelector('#form .submit-container, #form .actions'), mount);
})();
