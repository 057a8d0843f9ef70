// What the page's tests share: a static server for the built site (and a folder of recordings
// beside it), the browser engines behind one small interface, the native program, and a look
// at the colours on the page's canvas.
//
// Engines (ZEPT_ENGINES picks some, by name, comma-separated; all three by default):
//   chromium  Debian's chromium-headless-shell (or chromium --headless), through playwright-core
//   firefox   Debian's firefox-esr, headless, through puppeteer-core over WebDriver BiDi
//   webkit    WebKitGTK's MiniBrowser, through WebKitWebDriver and selenium-webdriver, on an
//             Xvfb display of its own
// No engine is ever downloaded: each is the system's own, found on PATH, or named by
// ZEPT_CHROMIUM, ZEPT_FIREFOX, ZEPT_WEBKIT_DRIVER and ZEPT_WEBKIT (the MiniBrowser).
//
// A test launches an engine (browser = await engine.launch(), browser.close() at the end; one
// page at a time in WebKit) and opens a page with openPage(browser, url, options) once the
// program has loaded; options: viewport ({ width, height }), initScript (a function run before
// the page's own scripts: Chromium and Firefox) and touch (a touch screen: Chromium). A Page:
//   evaluate(fn, arg)        fn (a function, its source sent to the page) called with arg;
//                            resolves with its (awaited, JSON-able) result
//   text(selector), attribute(selector, name), visible(selector)
//   click(selector)          a click on the element
//   clickAt(x, y)            a click at a point of the page (the notice lies over the picture)
//   press(key), down(key), up(key), type(text)   keys by KeyboardEvent.key names and 'F1'..'F12',
//                            'Space', 'Enter', 'Escape', 'Tab', 'ArrowLeft'..
//   waitFor(what, fn, timeoutMs, arg)   polls evaluate(fn, arg) until it gives something true
//   problemsSeen()           resolves with the uncaught errors and console errors seen on it
//   close()
//   engine                   the engine's name; page (Chromium, Firefox) the driver's own page
//                            object, for what only that driver does (emulation, a second tab)
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveSite } from '../../../../tools/serve_site.mjs';

export const SITE = process.env.ZEPT_SITE ?? join(process.cwd(), 'build-web', 'site');
export const ZEPT = process.env.ZEPT_BINARY ?? join(process.cwd(), 'build', 'zept');
export const VIEWPORT = { width: 960, height: 800 };

// Serves the site, and the files of `extraDir` as if they lay beside the page; `routes` as
// serveSite takes them.
export async function serve(extraDir, routes = {}) {
  return serveSite({ dirs: [extraDir, SITE], routes });
}

// A program of the system's: the one the environment variable `variable` names, else the first
// of `names` on PATH; `install` is the Debian package that has it.
export function systemProgram(variable, names, install) {
  const path = process.env[variable] ?? names.flatMap((name) => (process.env.PATH ?? '').split(':')
    .map((dir) => join(dir, name))).find(existsSync);
  if (!path) throw new Error(`no ${names[0]} on PATH (Debian: apt-get install ${install}), or set ${variable}`);
  return path;
}

// Polls `check` (an async function) every 50 ms until it returns something true.
export async function until(what, check, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Collects the page's uncaught errors and console errors in window.zeptProblems, where an
// engine has no events for them.
const PROBLEM_COLLECTOR = `(() => {
  if (window.zeptProblems) return;
  window.zeptProblems = [];
  window.addEventListener('error', (e) => window.zeptProblems.push('page error: ' + e.message));
  window.addEventListener('unhandledrejection', (e) => window.zeptProblems.push('page error: ' + (e.reason?.message ?? e.reason)));
  const error = console.error.bind(console);
  console.error = (...args) => { window.zeptProblems.push('console error: ' + args.join(' ')); error(...args); };
})();`;

// What a Page adds over an engine's own page object: everything below is in terms of evaluate.
class Page {
  constructor(engineName) {
    this.engine = engineName;
    this.ownProblems = [];
  }

  // Uncaught errors and console errors seen on the page so far.
  async problemsSeen() { return [...this.ownProblems]; }

  async text(selector) {
    return this.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);
  }

  async attribute(selector, name) {
    return this.evaluate(([s, n]) => document.querySelector(s)?.getAttribute(n) ?? null, [selector, name]);
  }

  async visible(selector) {
    return this.evaluate((s) => {
      const e = document.querySelector(s);
      return !!e && !e.closest('[hidden]') && e.getClientRects().length > 0;
    }, selector);
  }

  async click(selector) {
    const box = await this.evaluate((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, selector);
    await this.clickAt(box.x, box.y);
  }

  async waitFor(what, fn, timeoutMs, arg) {
    return until(what, () => this.evaluate(fn, arg), timeoutMs);
  }

  async type(text) {
    for (const c of text) await this.press(c);
  }
}

// --- Chromium and Firefox: playwright-core's and puppeteer-core's pages, alike in what is used
// here. `keyName` maps the keys' names to the driver's own; `close` closes the page.
class DriverPage extends Page {
  constructor(engineName, page, { keyName = (key) => key, close }) {
    super(engineName);
    this.page = page;
    this.keyName = keyName;
    this.closePage = close;
    page.on('pageerror', (e) => this.ownProblems.push(`page error: ${e.message}`));
    page.on('console', (m) => { if (m.type() === 'error') this.ownProblems.push(`console error: ${m.text()}`); });
  }

  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  clickAt(x, y) { return this.page.mouse.click(x, y); }
  press(key) { return this.page.keyboard.press(this.keyName(key)); }
  down(key) { return this.page.keyboard.down(this.keyName(key)); }
  up(key) { return this.page.keyboard.up(this.keyName(key)); }
  close() { return this.closePage(); }
}

export const CHROMIUM_ARGS = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];

const chromiumProgram = () => systemProgram('ZEPT_CHROMIUM',
  ['chromium-headless-shell', 'chromium', 'chromium-browser'], 'chromium-headless-shell');

// Chromium as playwright-core's own browser, for the tests that need what only its driver has
// (touch and mobile emulation, a context's offline mode, requests routed or refused).
export async function launchPlaywrightChromium() {
  const { chromium: playwright } = await import('playwright-core');
  return playwright.launch({ executablePath: chromiumProgram(), args: CHROMIUM_ARGS });
}

const chromium = {
  name: 'chromium',
  async launch() {
    const { chromium: playwright } = await import('playwright-core');
    // Launched as a server, so that its process is known (the benchmark measures it).
    const server = await playwright.launchServer({ executablePath: chromiumProgram(), args: CHROMIUM_ARGS });
    const browser = await playwright.connect(server.wsEndpoint());
    return {
      pid: server.process().pid,
      async open(url, { viewport = VIEWPORT, initScript = null, touch = false } = {}) {
        const context = await browser.newContext({ viewport, hasTouch: touch, isMobile: touch });
        if (initScript) await context.addInitScript(initScript);
        const page = new DriverPage('chromium', await context.newPage(), { close: () => context.close() });
        await page.page.goto(url);
        return page;
      },
      close: () => server.close(),
    };
  },
};

// --- Firefox, through puppeteer-core over WebDriver BiDi -----------------------------------
const firefox = {
  name: 'firefox',
  async launch() {
    const { default: puppeteer } = await import('puppeteer-core');
    const browser = await puppeteer.launch({
      browser: 'firefox', executablePath: systemProgram('ZEPT_FIREFOX', ['firefox-esr', 'firefox'], 'firefox-esr'),
      headless: true, protocol: 'webDriverBiDi',
      extraPrefsFirefox: { 'media.autoplay.default': 0, 'network.dns.disableIPv6': true },
    });
    return {
      pid: browser.process().pid,
      async open(url, { viewport = VIEWPORT, initScript = null } = {}) {
        // Its keys over BiDi go by KeyboardEvent.key (Space is ' ').
        const page = new DriverPage('firefox', await browser.newPage(),
          { keyName: (key) => (key === 'Space' ? ' ' : key), close: () => page.page.close() });
        await page.page.setViewport(viewport);
        if (initScript) await page.page.evaluateOnNewDocument(initScript);
        await page.page.goto(url);
        return page;
      },
      close: () => browser.close(),
    };
  },
};

// --- WebKit, through WebKitWebDriver and selenium-webdriver under Xvfb --------------------
// The keys of the WebDriver key actions by KeyboardEvent.key name.
const WEBDRIVER_KEYS = { Space: ' ', Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004',
  Backspace: '\uE003', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015' };
for (let n = 1; n <= 12; ++n) WEBDRIVER_KEYS[`F${n}`] = String.fromCharCode(0xE031 + n - 1);
const webdriverKey = (key) => WEBDRIVER_KEYS[key] ?? key;

class SeleniumPage extends Page {
  constructor(engineName, driver, close) {
    super(engineName);
    this.driver = driver;
    this.closeDriver = close;
  }

  // Errors collected on the page itself (WebDriver classic has no events for them).
  async problemsSeen() { return this.evaluate(() => window.zeptProblems ?? []); }

  async evaluate(fn, arg) {
    const result = await this.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${fn})(arguments[0]))
         .then((value) => done({ value: value === undefined ? null : value }), (e) => done({ error: String(e) }));`,
      arg === undefined ? null : arg);
    if (result.error) throw new Error(result.error);
    return result.value;
  }

  async clickAt(x, y) {
    await this.driver.actions().move({ x: Math.round(x), y: Math.round(y), origin: 'viewport' })
      .press().release().perform();
  }

  press(key) { return this.driver.actions().keyDown(webdriverKey(key)).keyUp(webdriverKey(key)).perform(); }
  down(key) { return this.driver.actions().keyDown(webdriverKey(key)).perform(); }
  up(key) { return this.driver.actions().keyUp(webdriverKey(key)).perform(); }

  close() { return this.closeDriver(); }
}

// A free TCP port on 127.0.0.1.
async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// An Xvfb display of its own: resolves with its name once the server has said it is ready.
export async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.on('error', reject);
    xvfb.on('exit', (status) => reject(new Error(`Xvfb ended (status ${status})`)));
  });
  return { display, stop: () => xvfb.kill() };
}

export function miniBrowserPath() {
  const path = process.env.ZEPT_WEBKIT ?? ['/usr/lib/x86_64-linux-gnu', '/usr/lib/aarch64-linux-gnu', '/usr/lib']
    .flatMap((dir) => ['webkit2gtk-4.1', 'webkit2gtk-4.0', 'webkitgtk-6.0'].map((v) => join(dir, v, 'MiniBrowser')))
    .find(existsSync);
  if (!path) throw new Error('no WebKitGTK MiniBrowser (Debian: apt-get install libwebkit2gtk-4.1-0), or set ZEPT_WEBKIT');
  return path;
}

const webkit = {
  name: 'webkit',
  async launch() {
    const { Builder } = await import('selenium-webdriver');
    const webDriver = systemProgram('ZEPT_WEBKIT_DRIVER', ['WebKitWebDriver'], 'webkit2gtk-driver');
    const x = await startXvfb();
    const port = await freePort();
    const env = { ...process.env, DISPLAY: x.display, WAYLAND_DISPLAY: '', WEBKIT_DISABLE_COMPOSITING_MODE: '1' };
    const service = spawn(webDriver, [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: 'ignore' });
    const serviceUrl = `http://127.0.0.1:${port}`;
    await until('WebKitWebDriver', () => fetch(`${serviceUrl}/status`).then((r) => r.ok, () => false), 20000);
    const sessions = new Set();
    return {
      pid: service.pid,
      async open(url, { viewport = VIEWPORT, initScript = null } = {}) {
        if (initScript) throw new Error('webkit: WebDriver runs no script before the page\'s own');
        const driver = await new Builder().usingServer(serviceUrl).withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: miniBrowserPath(), args: ['--automation'] },
        }).build();
        sessions.add(driver);
        await driver.manage().window().setRect({ x: 0, y: 0, width: viewport.width, height: viewport.height });
        const page = new SeleniumPage('webkit', driver, async () => {
          sessions.delete(driver);
          await driver.quit();
        });
        await driver.get(url);
        await page.evaluate(new Function(PROBLEM_COLLECTOR));
        return page;
      },
      async close() {
        for (const driver of sessions) await driver.quit().catch(() => {});
        service.kill();
        x.stop();
      },
    };
  },
};

export const ENGINES = { chromium, firefox, webkit };

// The engines the tests run in: ZEPT_ENGINES's, or all three.
export function engines() {
  const names = (process.env.ZEPT_ENGINES ?? 'chromium,firefox,webkit').split(',').filter(Boolean);
  for (const name of names) {
    if (!ENGINES[name]) throw new Error(`ZEPT_ENGINES: no engine "${name}" (there are ${Object.keys(ENGINES).join(', ')})`);
  }
  return names.map((name) => ENGINES[name]);
}

// A page of `browser` (an engine's launch()) at `url`, once the program has loaded.
export async function openPage(browser, url, options = {}) {
  const page = await browser.open(url, options);
  await page.waitFor('the program to load', () => document.body.dataset.ready === '1', 30000);
  return page;
}

export async function scratchDir() {
  return mkdtemp(join(tmpdir(), 'zept-web-test-'));
}

// Runs the native program with standard input on /dev/null (the console, as from a
// terminal); resolves with its exit status and output.
export function runZept(args) {
  return new Promise((resolve, reject) => {
    const child = spawn(ZEPT, args, { stdio: ['ignore', 'pipe', 'pipe'], timeout: 120000 });
    let stdout = '', stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    child.on('error', reject);
    child.on('close', (status, signal) => resolve({ status: signal ? `killed by ${signal}` : status, stdout, stderr }));
  });
}

// The figures line without its wall-clock parts: frames, machine time and the two hashes.
export function figuresWithoutWall(line) {
  const m = /^frames (\d+) machine ([\d.]+) s wall [\d.]+ s ratio [\d.]+ picture (\w+) sound (\w+)/.exec((line ?? '').trim());
  return m ? { frames: m[1], machine: m[2], picture: m[3], sound: m[4] } : null;
}

// What is on the canvas: counts of the colours that mark the game's screens, where the
// player's paddle (red, in the bottom tenth of the playfield) is across the width, 0..1, and
// a digest of the pixels (to tell one picture from the next).
export async function canvasLook(page) {
  return page.evaluate(() => {
    // The canvas as the browser shows it: scaled to its box, as its image-rendering says.
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    const width = Math.round(box.width * devicePixelRatio), height = Math.round(box.height * devicePixelRatio);
    const shown = document.createElement('canvas');
    shown.width = width;
    shown.height = height;
    const context = shown.getContext('2d');
    context.imageSmoothingEnabled = getComputedStyle(canvas).imageRendering !== 'pixelated';
    context.drawImage(canvas, 0, 0, width, height);
    const data = context.getImageData(0, 0, width, height).data;
    const look = { red: 0, yellow: 0, white: 0, blue: 0, paddleX: null, digest: 0 };
    let paddleSum = 0, paddleCount = 0, digest = 0;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const i = (y * width + x) * 4, r = data[i], g = data[i + 1], b = data[i + 2];
        digest = (Math.imul(digest, 31) + r * 65536 + g * 256 + b) | 0;
        if (r > 120 && g < 60 && b < 60) {
          ++look.red;
          if (y > height * 0.9) { paddleSum += x; ++paddleCount; }
        } else if (r > 200 && g > 200 && b < 130) {
          ++look.yellow;
        } else if (r > 200 && g > 200 && b > 200) {
          ++look.white;
        } else if (b > 120 && r < 100 && g < 100) {
          ++look.blue;
        }
      }
    }
    if (paddleCount > 0) look.paddleX = paddleSum / paddleCount / width;
    look.digest = digest;
    return look;
  });
}

// Polls the canvas until `check(look)` holds; resolves with that look.
export async function untilLook(page, what, check, timeoutMs) {
  return until(what, async () => {
    const look = await canvasLook(page);
    return check(look) && look;
  }, timeoutMs);
}
