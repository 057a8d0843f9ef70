// The browser front end's goals, measured in each engine (ZEPT_ENGINES, as the page's tests
// take it): the bytes one load of the page fetches (gzip-compressed, as make serve-web serves
// them), how soon the page shows its first picture, the speed of ?timedemo against the native
// zept --timedemo on the same recording, and the browser's CPU while a game is played against a
// minimal page that only draws a 320x200 picture on a canvas at every refresh; in Chromium also
// a replay at the real pace with the processor throttled 4 times.
//
// Usage (make bench-web): ZEPT_SITE=build-web/site ZEPT_BINARY=build/zept node bench/web/bench.mjs [SECONDS]
import { execFileSync } from 'node:child_process';
import { copyFile, readdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  engines, figuresWithoutWall, openPage, runZept, scratchDir, serve, untilLook,
} from '../../src/host/web/test/harness.mjs';

const seconds = Number(process.argv[2] ?? 20);
const here = dirname(fileURLToPath(import.meta.url));
const work = await scratchDir();
await copyFile(join(here, 'minimal.html'), join(work, 'minimal.html'));
const server = await serve(work);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const titlePage = (page) => untilLook(page, 'the title page', (l) => l.red > 2000, 10000);
const playfield = (page) => untilLook(page, 'the playfield', (l) => l.yellow > 2000, 20000);

// 600 s of machine time: the title page and its tune, play until the computer has won, and the
// result page's wait for a key until the run's end; and the native program's best of 3.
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
console.log(`timedemo: native ${nativeLine} (best of 3)`);
// A shorter game for a replay at the real pace: the title page and its tune, then play.
const THROTTLED_SECONDS = 30;
const throttled = await runZept(['--headless', '--max-seconds', String(THROTTLED_SECONDS), '--script', script,
  '--record', join(work, 'throttled.rec')]);
if (throttled.status !== 0) throw new Error(`the native recording: ${throttled.stderr}`);

// CPU time of every process of the browser (browser, renderer, GPU and audio services, and
// the driver's where it starts the browser) over `seconds`, from /proc, in clock ticks.
const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
async function processTreeTicks(pid) {
  let ticks = 0;
  const visit = async (p) => {
    try {
      const stat = await readFile(`/proc/${p}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
      for (const task of await readdir(`/proc/${p}/task`)) {
        const list = await readFile(`/proc/${p}/task/${task}/children`, 'utf8').catch(() => '');
        for (const child of list.split(' ').filter(Boolean)) await visit(child);
      }
    } catch { /* gone */ }
  };
  await visit(pid);
  return ticks;
}

for (const engine of engines()) {
  const name = engine.name;
  const browser = await engine.launch();

  // --- Bytes of one load, and the first picture --------------------------------------------
  const loads = [];
  for (let i = 0; i < 3; ++i) {
    for (const key of Object.keys(server.sent)) delete server.sent[key];
    const start = Date.now();
    const page = await openPage(browser, server.url);
    const ready = Date.now() - start;
    const clicked = Date.now();
    await page.clickAt(480, 360);
    await titlePage(page);
    const title = Date.now() - clicked;
    // The whole first visit: until the site's service worker has kept the site for offline play.
    await page.waitFor('the site kept for offline play', () => document.body.dataset.offline === '1', 10000);
    const bytes = Object.values(server.sent).reduce((a, b) => a + b, 0);
    loads.push({ ready, title, bytes, files: Object.keys(server.sent).sort().join(' ') });
    await page.close();
  }
  const range = (key) => `${Math.min(...loads.map((l) => l[key]))}-${Math.max(...loads.map((l) => l[key]))}`;
  console.log(`${name}: one load fetches ${(loads[0].bytes / 1000).toFixed(1)} kB gzip-compressed ` +
    `(${loads[0].files}; goal: at most 300 KB)`);
  console.log(`${name}: first picture: the page and its start line ${range('ready')} ms after loading began; ` +
    `the title page ${range('title')} ms after the click (3 loads; goal: within 1 s)`);

  // --- Timedemo ----------------------------------------------------------------------------
  // The first run in a new page plays code the browser has only begun to optimise; "Start
  // again" then plays it with the code optimised.
  {
    const page = await openPage(browser, `${server.url}?timedemo=long.rec`);
    const lines = [];
    for (let i = 0; i < 3; ++i) {
      await page.waitFor('the timedemo', () => !document.getElementById('notice').hidden &&
        !document.getElementById('notice-actions').hidden, 300000);
      lines.push((await page.text('#figures')).trim());
      if (i < 2) await page.click('#again');
    }
    await page.close();
    const cold = lines[0];
    const warm = lines.slice(1).reduce((a, b) => (wallOf(b) < wallOf(a) ? b : a));
    const same = lines.every((l) => JSON.stringify(figuresWithoutWall(l)) === JSON.stringify(figuresWithoutWall(nativeLine)));
    const percent = (line) => (wallOf(nativeLine) / wallOf(line) * 100).toFixed(0);
    console.log(`${name}: timedemo: first ${cold}`);
    console.log(`${name}: timedemo: again ${warm} (best of 2)`);
    console.log(`${name}: timedemo at ${percent(cold)} % of the native speed in its first run, ` +
      `${percent(warm)} % once started again; figures ${same ? 'identical' : 'DIFFER'}`);
  }

  // --- A replay with the processor throttled 4 times (Chromium's DevTools) -------------------
  if (name === 'chromium') {
    const page = await openPage(browser, `${server.url}?replay=throttled.rec`);
    const cdp = await page.page.context().newCDPSession(page.page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    const started = Date.now();
    await page.clickAt(480, 360);
    await page.waitFor('the replay', () => !document.getElementById('notice').hidden &&
      !document.getElementById('notice-actions').hidden, 120000);
    const wall = (Date.now() - started) / 1000;
    const speaker = await page.evaluate(() => window.zeptSpeakerFigures ?? null);
    const status = await page.attribute('body', 'data-exit-status');
    await page.close();
    console.log(`${name}: throttled 4 times: a replay of ${THROTTLED_SECONDS} s of machine time took ` +
      `${wall.toFixed(2)} s (${((wall / THROTTLED_SECONDS - 1) * 100).toFixed(1)} % longer, ` +
      `from the click; goal within 2 %), exit status ${status}; the speaker ran dry ` +
      `${speaker?.underruns} times, ${speaker?.dropped} samples dropped, its lead at the end ${speaker?.leadMs} ms`);
  }

  // --- CPU ---------------------------------------------------------------------------------
  // Each page in a browser of its own, so that only its processes count.
  const cpuShare = async (url, play) => {
    const own = await engine.launch();
    const page = await openPage(own, url);
    await play(page);
    const before = await processTreeTicks(own.pid);
    const started = Date.now();
    let steer = 0;
    while (Date.now() - started < seconds * 1000) {
      await page.press(++steer % 2 ? 'F5' : 'F4');
      await sleep(500);
    }
    const used = (await processTreeTicks(own.pid)) - before;
    const wall = (Date.now() - started) / 1000;
    const speaker = await page.evaluate(() => window.zeptSpeakerFigures ?? null);
    if (speaker) {
      console.log(`${name}: speaker: ${speaker.received} samples received, ${speaker.played} played, ` +
        `${speaker.dropped} dropped, ${speaker.underruns} times run dry; samples wait ` +
        `${speaker.waitMs.toFixed(1)} ms on average in the ring (goal: 20 to 50 ms), its lead at the end ${speaker.leadMs} ms; ` +
        `the audio side idled ${speaker.idleSpells} times in silence (${(speaker.idleSamples / 48000).toFixed(1)} s), ` +
        `the first sample waited ${speaker.onsetMs.toFixed(1)} ms when the ring last started`);
    }
    await page.close();
    await own.close();
    return 100 * used / TICKS_PER_SECOND / wall;  // percent of a core
  };
  const gameShare = await cpuShare(server.url, async (page) => {
    await page.clickAt(480, 360);
    await titlePage(page);
    await page.press('Space');
    await playfield(page);
  });
  const minimalShare = await cpuShare(`${server.url}minimal.html`, async () => {});
  console.log(`${name}: cpu: playing ${gameShare.toFixed(1)} % of a core, the minimal page ${minimalShare.toFixed(1)} %: ` +
    `${(gameShare / minimalShare).toFixed(2)} times (${seconds} s each; goal: at most 1.5 times)`);
  await browser.close();
}
server.close();
