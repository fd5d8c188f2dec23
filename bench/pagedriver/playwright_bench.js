// The benchmark sequence written with playwright-core, driving the same
// Debian Chromium. Usage: node playwright_bench.js <page url> <video file> <work folder> <rounds>
const path = require('path');
const { chromium } = require('playwright-core');

async function main() {
  const [url, video, work, roundsText] = process.argv.slice(2);
  const rounds = Number(roundsText);
  let locatorMs = 0;
  for (let round = 0; round < rounds; round++) {
    const context = await chromium.launchPersistentContext(path.join(work, `playwright-profile-${round}`), {
      executablePath: '/usr/bin/chromium',
      headless: true,
      acceptDownloads: true,
      viewport: { width: 1920, height: 1080 },
      args: ['--start-maximized', '--window-size=1920,1080', '--disable-gpu', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage', '--password-store=basic', '--site-per-process',
           '--host-resolver-rules=MAP frames.test 127.0.0.1'],
    });
    const page = context.pages()[0] || await context.newPage();
    await page.goto(url, { waitUntil: 'domcontentloaded', timeout: 60000 });
    await page.locator('#title').fill('第一集 标题');
    await page.locator('#description').fill('A description of the episode');
    await page.locator('#tags').fill('#tag one #tag two');
    await page.locator('#video').setInputFiles(video);
    await page.locator('#submit').click();
    const text = await page.locator('#result').innerText();
    await page.screenshot({ path: path.join(work, `playwright-${round}.png`) });
    const cookies = await context.cookies(url);
    if (!text.includes('Submitted') || cookies.length === 0) throw new Error('unexpected page state: ' + text);
    // Locator calls on a page of 5,000 elements, some in shadow roots.
    await page.goto(url.slice(0, url.lastIndexOf('/')) + '/big.html', { waitUntil: 'domcontentloaded', timeout: 60000 });
    const started = Date.now();
    const buttons = await page.locator('.row button').count();
    const last = await page.locator(".row:has-text('行 1249') .act").innerText();
    const found = await page.locator('text=操作 999').count();
    await page.locator('row-widget .act').first().click();
    locatorMs += Date.now() - started;
    if (buttons !== 1250 || last !== '操作 1249' || found !== 1)
      throw new Error(`unexpected locator results: ${buttons} ${last} ${found}`);
    await context.close();
  }
  console.log(`locator_ms=${locatorMs}`);
  // Peak memory of this process alone (the browser is measured apart).
  console.log(`self_peak_kb=${process.resourceUsage().maxRSS}`);
}

main().catch((error) => { console.error(error); process.exit(1); });
