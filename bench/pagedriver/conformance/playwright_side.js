// The conformance table through playwright-core on the same Chromium.
// Usage: node playwright_side.js <cases.json> <base address> <profile folder>
// Prints one JSON object per case.
const fs = require('fs');
const { chromium } = require('playwright-core');

async function main() {
  const [casesFile, base, profile] = process.argv.slice(2);
  const cases = JSON.parse(fs.readFileSync(casesFile, 'utf8'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1920, height: 1080 },
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--disable-dev-shm-usage', '--password-store=basic', '--site-per-process',
           '--host-resolver-rules=MAP frames.test 127.0.0.1'],
  });
  const page = context.pages()[0] || await context.newPage();
  // Our chains enter a frame with ">> control=enter-frame >>"; here each
  // frame is entered with the reference's own frame locators.
  const locate = (selector) => {
    const parts = selector.split(' >> control=enter-frame >> ');
    let scope = page;
    for (const frame of parts.slice(0, -1)) scope = scope.frameLocator(frame);
    return scope.locator(parts[parts.length - 1]);
  };
  for (const [name, selector] of [...cases.selectors, ...cases.frames]) {
    await page.goto(`${base}/${name}`, { waitUntil: 'load' });
    const out = { case: `${name} ${selector}` };
    try {
      const locator = locate(selector);
      out.count = await locator.count();
      out.texts = await locator.allInnerTexts();
    } catch (error) {
      out.error = String(error.message).split('\n')[0];
    }
    console.log(JSON.stringify(out));
  }
  for (const path of cases.navigations) {
    await page.goto(`${base}/target.html`);
    const started = Date.now();
    const out = { case: `goto ${path}` };
    try {
      await page.goto(`${base}/${path}`, { waitUntil: 'domcontentloaded', timeout: 30000 });
      out.ms = Date.now() - started;
      out.url = page.url().slice(base.length);
      await page.waitForTimeout(1500);
      out.settled = page.url().slice(base.length);
    } catch (error) {
      out.error = String(error.message).split('\n')[0];
    }
    console.log(JSON.stringify(out));
  }
  await context.close();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
