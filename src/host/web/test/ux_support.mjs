// What the page's UX tests add to harness.mjs: the page hidden behind another tab and shown
// again, touches held on a touch screen, a gamepad the test holds the buttons of, and the
// program's machine time.
import { join } from 'node:path';
import {
  CHROMIUM_ARGS, launchPlaywrightChromium, scratchDir, startXvfb, systemProgram, until, VIEWPORT,
} from './harness.mjs';

// These tests play in Chromium, through playwright-core's own pages, but for the hidden page.
export const launch = launchPlaywrightChromium;

// Collects what goes wrong on a page of either driver: uncaught errors and console errors.
function collectProblems(page) {
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console error: ${m.text()}`); });
  return problems;
}

// A page (in a new context, or the one given) that collects what went wrong on it (uncaught
// errors and console errors), once the program has loaded.
export async function openPage(browser, url, context = null) {
  context ??= await browser.newContext({ viewport: VIEWPORT, acceptDownloads: true });
  const page = await context.newPage();
  const problems = collectProblems(page);
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]');
  return { page, problems };
}

// Chromium, the whole browser (Debian's chromium, or ZEPT_CHROMIUM_BROWSER), in a window on an
// Xvfb display of its own, its pages the tabs of that window, driven through puppeteer-core:
// playwright-core keeps every page it drives shown, whatever tab is in front. A page is hidden
// as a person's is, by another tab brought in front of it, and the browser keeps from a hidden
// page what it keeps from a person's (its timers and refreshes are held back).
export async function launchTabbedChromium() {
  const { default: puppeteer } = await import('puppeteer-core');
  const x = await startXvfb();
  const downloads = await scratchDir();
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: systemProgram('ZEPT_CHROMIUM_BROWSER', ['chromium', 'chromium-browser'], 'chromium'),
      headless: false, defaultViewport: VIEWPORT,
      args: [...CHROMIUM_ARGS, '--no-sandbox', `--window-size=${VIEWPORT.width},${VIEWPORT.height + 200}`],
      ignoreDefaultArgs: ['--disable-background-timer-throttling', '--disable-backgrounding-occluded-windows',
        '--disable-renderer-backgrounding'],
      env: { ...process.env, DISPLAY: x.display },
    });
  } catch (e) {
    x.stop();
    throw e;
  }
  // The files the browser has downloaded whole, by the ids it gave them.
  const cdp = await browser.target().createCDPSession();
  const arrived = new Map();
  cdp.on('Browser.downloadProgress', (event) => {
    if (event.state === 'completed') arrived.set(event.guid, join(downloads, event.guid));
  });
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
  return {
    // A new tab in front at `url`, once the program has loaded.
    async open(url) {
      const page = await browser.newPage();
      const problems = collectProblems(page);
      await page.goto(url);
      await page.waitForSelector('body[data-ready="1"]');
      return { page, problems };
    },
    // Another tab in front of `page`, once the page says it is hidden; resolves with a function
    // that closes that tab and brings the page to the front again, once it says it is shown.
    async hide(page) {
      const tab = await browser.newPage();
      await tab.bringToFront();
      await until('the page to be hidden', () => page.evaluate(() => document.visibilityState === 'hidden'), 5000);
      return async () => {
        await page.bringToFront();
        await tab.close();
        await until('the page to be shown', () => page.evaluate(() => document.visibilityState === 'visible'), 5000);
      };
    },
    // The file that a click on `selector` downloads, once it has arrived.
    async download(page, selector) {
      const before = new Set(arrived.keys());
      await page.click(selector);
      const guid = await until('the download', () => [...arrived.keys()].find((g) => !before.has(g)), 5000);
      return arrived.get(guid);
    },
    async close() {
      await browser.close();
      x.stop();
    },
  };
}

export const machineSeconds = (page) => page.evaluate(() => window.zeptMachineSeconds());

// The speaker's figures (window.zeptSpeakerFigures, which the page's speaker reports twice a
// second) of its second report from now: the first may have been under way already, the
// second counts every sample that the page had handed over by now.
export async function speakerFiguresAfter(page) {
  const from = await page.evaluate(() => {
    if (!('zeptSpeakerReports' in window)) {
      let figures = window.zeptSpeakerFigures;
      window.zeptSpeakerReports = 0;
      Object.defineProperty(window, 'zeptSpeakerFigures', { configurable: true, get: () => figures,
        set: (value) => { figures = value; ++window.zeptSpeakerReports; } });
    }
    return window.zeptSpeakerReports;
  });
  return until('two reports of the speaker', () => page.evaluate((from) =>
    window.zeptSpeakerReports >= from + 2 && window.zeptSpeakerFigures, from), 5000);
}

// Machine time does not move for `forMs` of wall time, looked at every 100 ms; returns it.
export async function machineTimeStands(page, forMs) {
  const at = await machineSeconds(page);
  const end = Date.now() + forMs;
  while (Date.now() < end) {
    const now = await machineSeconds(page);
    if (now !== at) throw new Error(`machine time went on from ${at} s to ${now} s`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return at;
}

// Machine time moves on past `seconds`.
export async function machineTimePasses(page, seconds, timeoutMs = 5000) {
  return until(`machine time past ${seconds} s`, async () => {
    const now = await machineSeconds(page);
    return now > seconds && now;
  }, timeoutMs);
}

// A finger held on the middle of an element, and lifted again (touch events through the
// browser's input, as a touch screen sends them).
export async function touchHold(page, selector) {
  const box = await page.locator(selector).boundingBox();
  const point = { x: box.x + box.width / 2, y: box.y + box.height / 2, id: 1 };
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  return async () => {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await cdp.detach();
  };
}

// Before the page loads: one standard gamepad whose buttons and axes the test sets with
// setPad(page, { buttons: { 15: true }, axes: [1, 0] }).
export function fakeGamepad() {
  window.zeptTestPad = { index: 0, id: 'test pad', connected: true, mapping: 'standard',
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })), axes: [0, 0, 0, 0] };
  navigator.getGamepads = () => [window.zeptTestPad, null, null, null];
}

export async function setPad(page, { buttons = {}, axes = [0, 0, 0, 0] }) {
  await page.evaluate(({ buttons, axes }) => {
    window.zeptTestPad.buttons.forEach((button, i) => {
      button.pressed = Boolean(buttons[i]);
      button.value = button.pressed ? 1 : 0;
    });
    window.zeptTestPad.axes = axes;
  }, { buttons, axes });
}
