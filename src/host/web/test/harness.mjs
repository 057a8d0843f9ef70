// What the page's tests share: a static server for the built site (and a folder of recordings
// beside it), Debian's Chromium driven by playwright-core, the native program, and a look at
// the colours on the page's canvas.
import { spawn } from 'node:child_process';
import { createReadStream, existsSync, statSync } from 'node:fs';
import { mkdtemp } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { chromium } from 'playwright-core';

export const SITE = process.env.ZEPT_SITE ?? join(process.cwd(), 'build-web', 'site');
export const ZEPT = process.env.ZEPT_BINARY ?? join(process.cwd(), 'build', 'zept');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.rec': 'text/plain' };

// Serves the site, and the files of `extraDir` as if they lay beside the page.
export async function serve(extraDir) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const name = path === '/' ? 'index.html' : path.slice(1);
    const file = [join(extraDir, name), join(SITE, name)]
      .find((f) => !name.includes('..') && existsSync(f) && statSync(f).isFile());
    if (!file) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// The browser found on PATH (or in ZEPT_CHROMIUM). Playwright starts it without a sandbox
// itself; the other flags keep it off the network, which this machine does not reach.
export function chromiumPath() {
  if (process.env.ZEPT_CHROMIUM) return process.env.ZEPT_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(':')) {
    for (const name of ['chromium', 'chromium-headless-shell', 'chromium-browser']) {
      if (existsSync(join(dir, name))) return join(dir, name);
    }
  }
  throw new Error('no Chromium on PATH (Debian: apt-get install chromium), or set ZEPT_CHROMIUM');
}

export const LAUNCH_OPTIONS = {
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
};

export async function launch() {
  return chromium.launch({ executablePath: chromiumPath(), ...LAUNCH_OPTIONS });
}

// A browser whose process is known (for measuring it): the browser and its server.
export async function launchWatched() {
  const browserServer = await chromium.launchServer({ executablePath: chromiumPath(), ...LAUNCH_OPTIONS });
  const browser = await chromium.connect(browserServer.wsEndpoint());
  return { browser, pid: browserServer.process().pid, close: () => browserServer.close() };
}

// A page (in a new context, or the one given) that collects what went wrong on it: uncaught
// errors and console errors.
export async function openPage(browser, url, context = null) {
  context ??= await browser.newContext({ viewport: { width: 960, height: 800 }, acceptDownloads: true });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console error: ${m.text()}`); });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]');
  return { page, problems };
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
  const m = /^frames (\d+) machine ([\d.]+) s wall [\d.]+ s ratio [\d.]+ picture (\w+) sound (\w+)/.exec(line.trim());
  return m ? { frames: m[1], machine: m[2], picture: m[3], sound: m[4] } : null;
}

// What is on the canvas: counts of the colours that mark the game's screens, and where the
// player's paddle (red, in the bottom tenth of the playfield) is across the width, 0..1.
export async function canvasLook(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const { width, height } = canvas;
    const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    const look = { red: 0, yellow: 0, white: 0, blue: 0, paddleX: null };
    let paddleSum = 0, paddleCount = 0;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const i = (y * width + x) * 4, r = data[i], g = data[i + 1], b = data[i + 2];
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
    return look;
  });
}

// Polls `check` (an async function) every 100 ms until it returns something true.
export async function until(what, check, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}
