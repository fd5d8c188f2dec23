// What both builds of the simulated upload page share (the plain page and the
// one inside shadow roots): the upload progress that opens the form, the
// notification dialog that covers it, tags added with Enter, and the
// declaration list. `root` is the document or the shadow root holding the
// form. Returns the chosen file and declaration for the page's submit handler.
function wireUploadForm(root) {
  const $ = (selector) => root.querySelector(selector);
  const picked = { file: null, declaration: null };

  sim.scenario.then((scenario) => {
    if (scenario.tag_input === false) $('#tag-row')?.remove();
    if (scenario.declaration === false) $('.declaration')?.remove();
  });

  // Upload: the progress runs for scenario.upload_ms, then the form opens,
  // covered by the notification dialog until it is closed.
  $('.bcc-upload-wrapper input')?.addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    picked.file = file.name;
    const scenario = await sim.scenario;
    $('.progress').hidden = false;
    $('.file-name').textContent = file.name;
    sim.upload({
      defaultMs: 400,
      onProgress: (percent) => {
        $('.bar-inner').style.width = percent + '%';
        $('.progress-text').textContent = percent + '%';
      },
      onDone: () => {
        $('.bar-inner').style.width = '100%';
        $('.progress-text').textContent = '上传完成';
        $('#form').hidden = false;
        if (scenario.notification_dialog !== false) $('.videoup-notification-dialog').hidden = false;
        sim.event('form_shown');
      },
      onError: (text) => { $('.progress-text').textContent = text; },
    });
  });

  $('.videoup-notification-dialog .bcc-dialog__close')?.addEventListener('click', () => {
    $('.videoup-notification-dialog').hidden = true;
  });
  root.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && $('.videoup-notification-dialog')) $('.videoup-notification-dialog').hidden = true;
  });

  // Tags: Enter turns the input's text into a tag.
  root.addEventListener('keydown', (event) => {
    const input = $('#tag-container input');
    if (!input || event.target !== input || event.key !== 'Enter') return;
    event.preventDefault();
    const text = input.value.trim();
    if (!text) return;
    const chip = document.createElement('span');
    chip.className = 'tag-chip';
    chip.textContent = text;
    $('.tag-list').appendChild(chip);
    input.value = '';
  });

  for (const option of root.querySelectorAll('.decl-options li')) {
    option.addEventListener('click', () => {
      for (const other of root.querySelectorAll('.decl-options li')) other.classList.remove('selected');
      option.classList.add('selected');
      picked.declaration = option.textContent.trim();
    });
  }
  return picked;
}
