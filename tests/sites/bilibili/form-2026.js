// Scenario build "2026": the form as it is in 2026. Several text inputs share
// the page: an activity search and a schedule time come before the title,
// a fan-update box before the description, and the title and description
// carry no placeholder naming them; only their rows' labels say what they
// are. Applied while the page is parsed, so nothing ever sees the old form.
(() => {
  const request = new XMLHttpRequest();
  request.open('GET', '/__sim/scenario', false);
  request.send();
  if (JSON.parse(request.responseText || '{}').build !== '2026') return;
  const row = (label, field) => {
    const element = document.createElement('div');
    element.className = 'form-row';
    element.innerHTML = `<div class="form-label">${label}</div>${field}`;
    return element;
  };
  const title = document.getElementById('title-input');
  const titleRow = title.closest('.form-row');
  titleRow.before(row('参与活动', '<div class="activity"><input type="text" class="activity-search" placeholder="搜索活动"></div>'));
  titleRow.before(row('定时发布', '<div class="schedule"><input type="text" class="schedule-time" readonly></div>'));
  titleRow.querySelector('label').outerHTML = '<div class="form-label">标题</div>';
  title.parentElement.className = 'input-box';
  title.removeAttribute('placeholder');
  title.removeAttribute('maxlength');
  const description = document.querySelector('.desc textarea');
  const descriptionRow = description.closest('.form-row');
  descriptionRow.before(row('粉丝动态', '<div class="dynamic"><textarea class="dynamic-text"></textarea></div>'));
  descriptionRow.querySelector('label').outerHTML = '<div class="form-label">简介</div>';
  description.removeAttribute('placeholder');
  // What the other text fields hold when the form is submitted.
  document.getElementById('submit-button').addEventListener('click', () => sim.record('other_fields', {
    activity: document.querySelector('.activity-search').value,
    schedule: document.querySelector('.schedule-time').value,
    dynamic: document.querySelector('.dynamic-text').value,
  }));
})();
