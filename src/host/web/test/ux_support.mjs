// What the page's UX tests add to harness.mjs: the page hidden and shown again, touches held on
// a touch screen, a gamepad the test holds the buttons of, and the program's machine time.
import { launchPlaywrightChromium, until, VIEWPORT } from './harness.mjs';

// These tests play in Chromium alone, through playwright-core's own pages.
export const launch = launchPlaywrightChromium;

// A page (in a new context, or the one given) that collects what went wrong on it (uncaught
// errors and console errors), once the program has loaded.
export async function openPage(browser, url, context = null) {
  context ??= await browser.newContext({ viewport: VIEWPORT, acceptDownloads: true });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console error: ${m.text()}`); });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]');
  return { page, problems };
}

// The page hidden, or shown again, as another tab in front of it makes it: this browser keeps
// a page in front however its tabs are brought forward when it runs without a screen, so the
// page's visibility is set as a hidden page sees it, and the change announced.
export async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true,
      get: () => (hidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

export const machineSeconds = (page) => page.evaluate(() => window.zeptMachineSeconds());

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
