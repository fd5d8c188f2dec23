// A publish control like Xiaohongshu's <xhs-publish-btn>: its two buttons
// sit in a closed shadow root, apart, so a click at the host's centre hits
// neither, and a script's host.click() reaches no handler inside.
function definePublishButton(report) {
  customElements.define('xhs-publish-btn', class extends HTMLElement {
    connectedCallback() {
      const root = this.attachShadow({ mode: 'closed' });
      root.innerHTML = `<style>:host { display: flex; gap: 120px; } button { width: 90px; height: 36px; }</style>
        <button type="button" class="save">${this.getAttribute('save-text')}</button>
        <button type="button" class="submit">${this.getAttribute('submit-text')}</button>`;
      for (const button of root.querySelectorAll('button'))
        button.addEventListener('click', () => report('inner ' + button.textContent + ' pressed'));
    }
  });
}
