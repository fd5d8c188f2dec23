// Scenario build "2026": the publish page as it is in 2026, made from the
// older page by replacing parts of its script. The form renders as soon as a
// file is chosen while the upload goes on (上传中 N% beside the file name, no
// notice over the form); a publish click before the upload finished opens an
// Ant Design confirm that blocks the page, whose 确定 publishes the
// unfinished video; the footer's generated class names differ from the older
// build's (and so lose its styles). The scenario arrives before the page
// renders its file input, so these parts are in place before any upload.
sim.scenario.then((scenario) => {
  if (scenario.build !== '2026') return;

  document.head.insertAdjacentHTML('beforeend', `<style>
    .ant-modal-mask { position: fixed; inset: 0; background: rgba(0, 0, 0, 0.45); z-index: 1000; }
    .ant-modal-wrap { position: fixed; inset: 0; z-index: 1001; display: flex; align-items: center; justify-content: center; }
    .ant-modal { background: #fff; width: 416px; padding: 32px; border-radius: 8px; }
  </style>`);

  startUpload = async (file) => {
    const scenario = await sim.scenario;
    state.video = file.name;
    renderForm(scenario);
    sim.event('form_shown');
    const status = view.querySelector('.upload-status');
    sim.upload({
      defaultMs: 1500,
      // progress_hidden: the progress sits in a collapsed panel, out of the page's text.
      onProgress: (value) => { status.textContent = scenario.progress_hidden ? '' : '上传中 ' + value + '%'; },
      onDone: () => {
        status.textContent = '上传成功';
        state.uploaded = true;
      },
      onError: (text) => { status.textContent = text; },
    });
  };

  const renderOlderForm = renderForm;
  renderForm = (scenario) => {
    renderOlderForm(scenario);
    view.querySelector('.video-name').innerHTML = `${state.video} <span class="upload-status">上传中 0%</span>`;
    view.querySelector('._footer_8cc4a').className = '_footer_x9k2p';
    for (const button of view.querySelectorAll('._button_3a3lq_1')) {
      button.classList.replace('_button_3a3lq_1', '_button_k3j9d_1');
      button.classList.replace('_button-primary_3a3lq_60', '_button-primary_k3j9d_60');
    }
  };

  // The publish button (bound by the older form to this name).
  publish = () => (state.uploaded ? submit() : confirmUnfinished());

  // Blocks the page until answered; 确定 publishes what has arrived so far.
  function confirmUnfinished() {
    sim.event('unfinished_upload_confirm');
    const wrap = document.createElement('div');
    wrap.className = 'ant-modal-root';
    wrap.innerHTML = `<div class="ant-modal-mask"></div><div class="ant-modal-wrap">
      <div class="ant-modal ant-modal-confirm ant-modal-confirm-confirm" role="dialog"><div class="ant-modal-body">
        <span class="ant-modal-confirm-title">视频尚未上传完成，确定发布吗？</span>
        <div class="ant-modal-confirm-btns"><button type="button" class="ant-btn cancel"><span>取 消</span></button>
          <button type="button" class="ant-btn ant-btn-primary ok"><span>确 定</span></button></div>
      </div></div></div>`;
    wrap.querySelector('.cancel').addEventListener('click', () => wrap.remove());
    wrap.querySelector('.ok').addEventListener('click', () => {
      wrap.remove();
      sim.event('published_unfinished');
      submit();
    });
    document.body.appendChild(wrap);
  }
});
