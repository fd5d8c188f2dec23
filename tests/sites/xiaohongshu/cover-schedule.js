// Xiaohongshu's cover and schedule controls, mounted into the publish form.
// Traps: the cover modal's image input appears only a while after it opens,
// and it is confirmed with 完成; scheduling is a switch, then one input.
(() => {
  const cs = window.coverSchedule;

  function mount(form) {
    form.appendChild(cs.element(`
      <div class="cover-editor-row">
        <span class="cover-value">智能推荐封面</span>
        <span class="cover-edit-entry-text" role="button">编辑封面</span>
      </div>`));
    form.appendChild(cs.element(`
      <div class="post-time-wrapper">
        <span>定时发布</span>
        <span class="d-switch" role="switch" aria-checked="false"
              style="display: inline-block; width: 36px; height: 20px; background: #ccc; border-radius: 10px"></span>
        <div class="date-picker-container" hidden><input placeholder="选择日期和时间"></div>
      </div>`));
    form.querySelector('.cover-edit-entry-text').addEventListener('click', openModal);
    const toggle = form.querySelector('.d-switch');
    const picker = form.querySelector('.date-picker-container');
    toggle.addEventListener('click', () => {
      cs.scheduled = !cs.scheduled;
      toggle.setAttribute('aria-checked', String(cs.scheduled));
      picker.hidden = !cs.scheduled;
    });
    const input = picker.querySelector('input');
    input.addEventListener('change', () => { cs.scheduledAt = cs.parse(input.value) ? input.value : null; });
  }

  async function openModal() {
    const scenario = await sim.scenario;
    const modal = cs.element(`
      <div class="d-modal cover-modal" style="position: fixed; inset: 80px 30%; background: #fff; z-index: 300; padding: 16px">
        <h3>设置封面</h3>
        <div class="upload-slot"></div>
        <div class="cover-preview"></div>
        <button type="button" class="cancel">取消</button> <button type="button" class="confirm">完成</button>
      </div>`);
    document.body.appendChild(modal);
    let chosen = null;
    if (!scenario.cover_broken) {
      setTimeout(() => {
        const input = cs.element('<input type="file" accept="image/png,image/jpeg,image/webp" style="display: none">');
        modal.querySelector('.upload-slot').appendChild(input);
        input.addEventListener('change', () => {
          const file = input.files[0];
          if (file) cs.preview(modal.querySelector('.cover-preview'), file, 300, () => { chosen = file.name; });
        });
      }, 300);
    }
    modal.querySelector('.cancel').addEventListener('click', () => modal.remove());
    modal.querySelector('.confirm').addEventListener('click', () => {
      if (chosen) {
        cs.covers.cover = chosen;
        document.querySelector('.cover-editor-row .cover-value').textContent = chosen;
      }
      modal.remove();
    });
  }

  cs.mountWhen(() => document.querySelector('#publish-view .post-form'), mount);
})();
