// The browser front end's goals, measured: the site's size compressed, how soon the page shows
// its first picture, the speed of ?timedemo against the native zept --timedemo on the same
// recording, and Chromium's CPU while a game is played against a minimal page that only draws
// a 320x200 picture on a canvas at every refresh.
//
// Usage (make bench-web): ZEPT_SITE=build-web/site ZEPT_BINARY=build/zept node bench/web/bench.mjs [SECONDS]
import { execFileSync } from 'node:child_process';
import { copyFile, readdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import {
  SITE, canvasLook, figuresWithoutWall, launch, launchWatched, runZept, scratchDir, serve, until,
} from '../../src/host/web/test/harness.mjs';

const seconds = Number(process.argv[2] ?? 20);
const here = dirname(fileURLToPath(import.meta.url));
const work = await scratchDir();
await copyFile(join(here, 'minimal.html'), join(work, 'minimal.html'));
const server = await serve(work);
const browser = await launch();

// --- Size ---------------------------------------------------------------------------------
let total = 0;
for (const name of await readdir(SITE)) {
  const size = gzipSync(await readFile(join(SITE, name)), { level: 9 }).length;
  console.log(`size: ${name} ${size} bytes gzip-compressed`);
  total += size;
}
console.log(`size: the whole site ${(total / 1024).toFixed(1)} KiB gzip-compressed (goal: at most 300 KB)`);

// --- First picture --------------------------------------------------------------------------
{
  const runs = [];
  for (let i = 0; i < 5; ++i) {
    const context = await browser.newContext({ viewport: { width: 960, height: 800 } });
    const page = await context.newPage();
    const start = Date.now();
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready="1"]');
    const ready = Date.now() - start;
    const clicked = Date.now();
    await page.mouse.click(480, 360);
    await until('the title page', async () => (await canvasLook(page)).red > 2000, 5000);
    runs.push({ ready, title: Date.now() - clicked });
    await context.close();
  }
  const best = (key) => Math.min(...runs.map((r) => r[key]));
  const worst = (key) => Math.max(...runs.map((r) => r[key]));
  console.log(`first picture: the page and its start line ${best('ready')}-${worst('ready')} ms after loading began; ` +
    `the title page ${best('title')}-${worst('title')} ms after the click (5 loads; goal: within 1 s)`);
}

// --- Timedemo -------------------------------------------------------------------------------
{
  // 600 s of machine time: the title page and its tune, play until the computer has won, and
  // the result page's wait for a key until the run's end.
  const script = join(work, 'play.script');
  await writeFile(script, '13.0 tap Space\n');
  const recording = join(work, 'long.rec');
  const made = await runZept(['--headless', '--max-seconds', '600', '--script', script, '--record', recording]);
  if (made.status !== 0) throw new Error(`the native recording: ${made.stderr}`);
  const wallOf = (line) => Number(/ wall ([\d.]+) s/.exec(line)[1]);
  let nativeLine = '';
  for (let i = 0; i < 3; ++i) {
    const native = (await runZept(['--timedemo', recording])).stdout.trim();
    if (!nativeLine || wallOf(native) < wallOf(nativeLine)) nativeLine = native;
  }
  // The first run in a new page plays code the browser has only begun to optimise; "Start
  // again" then plays it with the code optimised.
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${server.url}?timedemo=long.rec`);
  const lines = [];
  for (let i = 0; i < 4; ++i) {
    await page.waitForSelector('#notice-actions:not([hidden])', { timeout: 120000 });
    lines.push((await page.textContent('#figures')).trim());
    if (i < 3) await page.click('#again');
  }
  await context.close();
  const cold = lines[0];
  const warm = lines.slice(1).reduce((a, b) => (wallOf(b) < wallOf(a) ? b : a));
  const same = lines.every((l) => JSON.stringify(figuresWithoutWall(l)) === JSON.stringify(figuresWithoutWall(nativeLine)));
  const percent = (line) => (wallOf(nativeLine) / wallOf(line) * 100).toFixed(0);
  console.log(`timedemo: native      ${nativeLine} (best of 3)`);
  console.log(`timedemo: page, first ${cold}`);
  console.log(`timedemo: page, again ${warm} (best of 3)`);
  console.log(`timedemo: the page plays at ${percent(cold)} % of the native speed in its first run, ` +
    `${percent(warm)} % once started again (goal: at least 50 %); figures ${same ? 'identical' : 'DIFFER'}`);
}

// --- CPU ------------------------------------------------------------------------------------
// CPU time of every process of the browser (browser, renderer, GPU and audio services) over
// `seconds`, from /proc, in clock ticks.
const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
async function browserTicks(pid) {
  let ticks = 0;
  const children = async (p) => {
    try {
      const stat = await readFile(`/proc/${p}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
      const tasks = await readdir(`/proc/${p}/task`);
      for (const task of tasks) {
        const list = await readFile(`/proc/${p}/task/${task}/children`, 'utf8').catch(() => '');
        for (const child of list.split(' ').filter(Boolean)) await children(child);
      }
    } catch { /* gone */ }
  };
  await children(pid);
  return ticks;
}
async function cpuShare(url, play) {
  const own = await launchWatched();
  const page = await own.browser.newPage({ viewport: { width: 960, height: 800 } });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]');
  await play(page);
  const pid = own.pid;
  const before = await browserTicks(pid);
  const started = Date.now();
  let steer = 0;
  while (Date.now() - started < seconds * 1000) {
    await page.keyboard.press(++steer % 2 ? 'F5' : 'F4');
    await page.waitForTimeout(500);
  }
  const used = (await browserTicks(pid)) - before;
  const wall = (Date.now() - started) / 1000;
  const speaker = await page.evaluate(() => window.zeptSpeakerFigures ?? null);
  if (speaker) {
    console.log(`speaker: ${speaker.received} samples received, ${speaker.played} played, ` +
      `${speaker.dropped} dropped, ${speaker.underruns} times run dry; samples wait ` +
      `${speaker.waitMs.toFixed(1)} ms on average in the ring (goal: 20 to 50 ms)`);
  }
  await own.close();
  return 100 * used / TICKS_PER_SECOND / wall;  // percent of a core
}
const gameShare = await cpuShare(server.url, async (page) => {
  await page.mouse.click(480, 360);
  await until('the title page', async () => (await canvasLook(page)).red > 2000, 5000);
  await page.keyboard.press('Space');
  await until('the playfield', async () => (await canvasLook(page)).yellow > 2000, 20000);
  await page.waitForTimeout(1000);
});
const minimalShare = await cpuShare(`${server.url}minimal.html`, async () => {});
console.log(`cpu: playing ${gameShare.toFixed(1)} % of a core, the minimal page ${minimalShare.toFixed(1)} %: ` +
  `${(gameShare / minimalShare).toFixed(2)} times (${seconds} s each; goal: at most 1.5 times)`);

await browser.close();
server.close();
