// Opens the line's page in the system's Chromium (headless, over its DevTools
// protocol) and checks what a person at the line sees. Usage:
//   node check_page.mjs URL SCREENSHOT.png
// Exit 0 when every check holds; else 1, each failed check on stderr.
import puppeteer from 'puppeteer-core';

const [url, screenshot] = process.argv.slice(2);
const failures = [];
const expect = (ok, what) => { if (!ok) failures.push(what); };

const browser = await puppeteer.launch({
  executablePath: process.env.CORVANE_CHROMIUM || '/usr/bin/chromium',
  args: ['--no-sandbox', '--headless=new', '--disable-gpu'],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 1400 });
  await page.setExtraHTTPHeaders({ 'Accept-Language': 'en-US,en;q=0.9' });
  const answer = await page.goto(url, { waitUntil: 'load' });
  expect(answer.status() === 200, `the page answered ${answer.status()}`);

  const today = await page.$$eval('#table-today tbody tr', rows =>
    rows.map(r => [...r.cells].map(c => c.textContent)));
  const bench1 = today.find(r => r[0] === 'bench-1');
  expect(bench1 && bench1[1] === '3' && bench1[2] === '2' && bench1[3] === '1',
         `today's counts of bench-1: ${JSON.stringify(bench1)}`);
  const bench2 = today.find(r => r[0] === 'bench-2');
  expect(bench2 && bench2[1] === '1' && bench2[4] === '100.0 %', `today's counts of bench-2: ${JSON.stringify(bench2)}`);

  const heads = await page.$$eval('#table-points th', ths => ths.map(t => t.textContent));
  expect(heads.includes('Cpk') && heads.includes('First-pass yield'), `the Cpk table's columns: ${heads}`);
  const point = await page.$$eval('#table-points tbody tr', rows => rows.map(r => r.cells[0].textContent));
  expect(point.includes('GGL'), `the Cpk table's rows: ${point}`);

  const charts = await page.$$eval('#charts svg', svgs => svgs.map(s => ({
    width: s.getBoundingClientRect().width,
    circles: s.querySelectorAll('circle').length,
    limits: s.querySelectorAll('line.limit').length,
  })));
  expect(charts.length >= 1 && charts[0].width > 100 && charts[0].circles === 50 && charts[0].limits === 2,
         `the control chart: ${JSON.stringify(charts)}`);

  const drift = await page.$$eval('#drift li', lis => lis.map(l => l.textContent));
  expect(drift.some(d => d.includes('bench-2')), `the drift flags: ${JSON.stringify(drift)}`);

  const operators = await page.$$eval('#table-runs tbody tr', rows => rows.map(r => r.cells[3].textContent));
  expect(operators.includes('<script>window.__injected = 1;</script>'),
         `the operator shown as text: ${JSON.stringify(operators)}`);
  const failedStep = await page.$$eval('#table-runs tr.fail td', tds => tds.map(t => t.textContent));
  expect(failedStep.includes('Auto-tune'), `the failed step: ${JSON.stringify(failedStep)}`);
  expect(await page.evaluate(() => window.__injected === undefined), 'a script from the records ran');
  expect(await page.$$eval('script', s => s.length) === 0, 'the page holds a script element');
  const refresh = await page.$eval('meta[http-equiv="refresh"]', m => m.content).catch(() => null);
  expect(refresh !== null && Number(refresh) > 0, `the page refreshes itself: ${refresh}`);

  await page.screenshot({ path: screenshot, fullPage: true });

  const zh = await page.goto(url + '?lang=zh', { waitUntil: 'load' });
  expect(zh.status() === 200, `?lang=zh answered ${zh.status()}`);
  const zhHeads = await page.$$eval('h2', hs => hs.map(h => h.textContent));
  expect(zhHeads.includes('今日各工位') && zhHeads.includes('控制图'), `the Chinese headings: ${zhHeads}`);
  expect(await page.$eval('html', h => h.lang) === 'zh', 'the Chinese page is not marked zh');
  expect(await page.evaluate(() => window.__injected === undefined), 'a script from the records ran (zh)');

  const browserZh = await browser.newPage();
  await browserZh.setExtraHTTPHeaders({ 'Accept-Language': 'zh-CN,zh;q=0.9,en;q=0.5' });
  await browserZh.goto(url, { waitUntil: 'load' });
  expect(await browserZh.$eval('html', h => h.lang) === 'zh', 'the browser\'s Chinese was not followed');
} finally {
  await browser.close();
}
if (failures.length) {
  for (const f of failures) console.error('FAILED: ' + f);
  process.exit(1);
}
console.log('every check held');
