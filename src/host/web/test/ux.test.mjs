// The page as a player meets it beyond the desktop keyboard: a page that waits while it is
// hidden, a whole game on a touch screen upright and on its side, a gamepad, and the keyboard
// and screen reader's way to the page's own controls.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFile, cp, readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { canvasLook, figuresWithoutWall, runZept, scratchDir, serve, SITE, until } from './harness.mjs';
import {
  fakeGamepad, launch, launchTabbedChromium, machineSeconds, machineTimePasses, machineTimeStands,
  openPage, setPad, speakerFiguresAfter, touchHold,
} from './ux_support.mjs';

let browser, server, recordings;

before(async () => {
  recordings = await scratchDir();
  server = await serve(recordings);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});

const onTitlePage = async (page) => (await canvasLook(page)).red > 2000;
const onPlayfield = async (page) => (await canvasLook(page)).yellow > 2000;
const onPrompt = async (page) => {
  const look = await canvasLook(page);
  return look.yellow < 100 && look.blue > 500;
};
const paddleX = async (page) => (await canvasLook(page)).paddleX;

// Presses (any way: a key, a tap, a button) until the title page gives way to play: the title
// tune plays to its end before the page takes a key.
async function untilPlay(page, press) {
  await until('the playfield', async () => {
    if (await onPlayfield(page)) return true;
    await press();
    return false;
  }, 25000);
}

// A click starts the program, and Space ends its title page.
async function playByKeyboard(page) {
  await page.mouse.click(480, 360);
  await until('the title page', () => onTitlePage(page), 5000);
  await untilPlay(page, () => page.keyboard.press('Space'));
}

// The paddle goes the given way (+1 right, -1 left) while hold() holds it.
async function paddleMoves(page, direction, hold) {
  const from = await until('the paddle', () => paddleX(page), 3000);
  const letGo = await hold();
  try {
    await until(`the paddle to move ${direction > 0 ? 'right' : 'left'}`, async () => {
      const x = await paddleX(page);
      return x !== null && (x - from) * direction > 0.05;
    }, 5000);
  } finally {
    await letGo();
  }
}

// Two refreshes of the page, so that its frame loop has looked at what the test set.
const nextFrames = (page) => page.evaluate(() => new Promise((resolve) => {
  requestAnimationFrame(() => requestAnimationFrame(resolve));
}));

// The file a click on the button `selector` downloads, saved at `path` (playwright-core's way).
async function playwrightDownload(page, selector, path) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  await download.saveAs(path);
}

// The run has ended well: its recording saved as `name` through `download` (a function of the
// page, the button and the path), and its path.
async function endAndSave(page, name, download = playwrightDownload) {
  await page.waitForSelector('#notice-actions:not([hidden])', { timeout: 5000 });
  assert.equal(await page.evaluate(() => document.body.dataset.exitStatus), '0');
  const path = join(recordings, name);
  await download(page, '#save', path);
  return path;
}

async function replaysNatively(path) {
  const replay = await runZept(['--headless', '--replay', path]);
  assert.equal(replay.status, 0, `the native replay: ${replay.stderr}`);
  assert.equal(replay.stderr, '');
}

// The recording's key events as [seconds, press|release, key name].
async function recordedKeys(path) {
  const keys = [];
  for (const line of (await readFile(path, 'utf8')).split('\n')) {
    const m = /^@([\d.]+) (press|release) (\S+) /.exec(line);
    if (m) keys.push([Number(m[1]), m[2], m[3]]);
  }
  return keys;
}

// In the whole browser, where another tab in front hides the page.
describe('a page that waits while it is hidden', () => {
  let tabbed;
  before(async () => { tabbed = await launchTabbedChromium(); });
  after(() => tabbed?.close());
  const tabbedDownload = async (page, selector, path) => copyFile(await tabbed.download(page, selector), path);

  it('stops machine time, sound and held keys, and goes on where it was when shown', async () => {
    const { page, problems } = await tabbed.open(server.url);
    await playByKeyboard(page);
    const from = await until('the paddle', () => paddleX(page), 3000);
    await page.keyboard.down('F5');
    await until('the paddle to move', async () => (await paddleX(page)) > from, 5000);

    const show = await tabbed.hide(page);
    const hiddenAt = await machineSeconds(page);
    const picture = () => page.evaluate(() => document.getElementById('canvas').toDataURL());
    const shown = await picture();
    // Every sample made before the page was hidden, as the speaker has them.
    const { received } = await speakerFiguresAfter(page);
    assert.equal(await machineTimeStands(page, 1500), hiddenAt);
    assert.equal((await speakerFiguresAfter(page)).received, received, 'no sound was made while hidden');
    assert.ok(await picture() === shown, 'the picture stood still');

    await show();
    await machineTimePasses(page, hiddenAt + 0.5);
    await page.keyboard.up('F5');
    await page.keyboard.press('F2');
    const saved = await endAndSave(page, 'hidden.rec', tabbedDownload);
    await replaysNatively(saved);
    // F5 was let go as the page was hidden, at the machine time where the machine stopped.
    const f5 = (await recordedKeys(saved)).filter(([, , key]) => key === 'F5');
    assert.deepEqual(f5.map(([, what]) => what), ['press', 'release']);
    assert.ok(Math.abs(f5[1][0] - hiddenAt) < 0.1, `released at ${f5[1][0]} s, hidden at ${hiddenAt} s`);
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('waits from the start when the page is hidden as the run starts', async () => {
    const { page, problems } = await tabbed.open(server.url);
    const show = await tabbed.hide(page);
    // The key that starts the run reaches the page behind the other tab.
    await page.keyboard.press('Space');
    await until('the run to start', async () => (await machineSeconds(page)) > 0, 5000);
    const at = await machineTimeStands(page, 1500);
    assert.ok(at < 0.1, `the run went on to ${at} s`);
    await show();
    await machineTimePasses(page, at + 0.5);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

for (const [width, height] of [[412, 839], [839, 412]]) {
  describe(`a touch screen of ${width}x${height}`, () => {
    let context, page, problems;
    const button = (name) => page.getByRole('button', { name, exact: true });
    const box = (selector) => page.locator(selector).boundingBox();

    before(async () => {
      context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 2,
        hasTouch: true, isMobile: true, acceptDownloads: true });
      ({ page, problems } = await openPage(browser, server.url, context));
    });
    after(() => context.close());

    it('shows the on-screen controls inside the screen, none over the picture', async () => {
      const picture = await box('#canvas');
      for (const name of ['Left', 'Right', 'Pause', 'Yes', 'No']) {
        const b = await button(name).boundingBox();
        assert.ok(b, `${name} is shown`);
        assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.width <= width && b.y + b.height <= height,
          `${name} is inside the screen: ${JSON.stringify(b)}`);
        const apart = b.x >= picture.x + picture.width || b.x + b.width <= picture.x ||
          b.y >= picture.y + picture.height || b.y + b.height <= picture.y;
        assert.ok(apart, `${name} is clear of the picture`);
      }
      // Left and Right at the bottom, left and right, where the thumbs are.
      const left = await button('Left').boundingBox(), right = await button('Right').boundingBox();
      assert.ok(left.x + left.width / 2 < width / 2 && right.x + right.width / 2 > width / 2);
      assert.ok(left.y + left.height > height * 0.6 && right.y + right.height > height * 0.6);
    });

    it('fits the screen\'s width, its bar in one row, with the picture as large as it allows', async () => {
      const sideways = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
      assert.ok(sideways <= 0, `${sideways} px to scroll sideways`);
      const bar = await box('#bar');
      assert.ok(bar.height < 50, `the bar is ${bar.height} px high`);
      const picture = await box('#canvas');
      if (width < height) assert.ok(picture.width >= width * 0.95, `the picture is ${picture.width} px wide`);
      else assert.ok(picture.height >= (height - bar.height) * 0.95, `the picture is ${picture.height} px high`);
    });

    it('opens the Keys panel above the bar', async () => {
      await button('Keys').tap();
      const keys = await box('#keys'), bar = await box('#bar');
      assert.ok(keys.y + keys.height <= bar.y, 'the panel leaves the bar clear');
      assert.ok(keys.x >= 0 && keys.x + keys.width <= width, 'the panel is inside the screen');
      await button('Keys').tap();
      assert.ok(await page.isHidden('#keys'));
    });

    it('plays a whole game by touch: a tap starts it, taps end the title page, Left and Right steer, Pause and Yes', async () => {
      await page.tap('#canvas');
      await until('the title page', () => onTitlePage(page), 5000);
      await untilPlay(page, () => page.tap('#canvas'));
      await paddleMoves(page, 1, () => touchHold(page, '#touch-right'));
      await paddleMoves(page, -1, () => touchHold(page, '#touch-left'));
      await button('Pause').tap();
      await until('the prompt', () => onPrompt(page), 3000);
      await button('Yes').tap();
      await until('the playfield again', () => onPlayfield(page), 3000);
      assert.ok(await page.isHidden('#notice'), 'the program goes on');
    });

    it('keeps the controls in fullscreen', async () => {
      await button('Fullscreen').tap();
      await until('fullscreen', () => page.evaluate(() => document.fullscreenElement !== null), 3000);
      assert.ok(await page.evaluate(() => document.fullscreenElement.contains(document.getElementById('touch-left'))));
      assert.ok(await button('Right').isVisible());
      await page.evaluate(() => document.exitFullscreen());
    });

    it('ends with No at the prompt, and the run replays natively', async () => {
      await button('Pause').tap();
      await until('the prompt', () => onPrompt(page), 3000);
      await button('No').tap();
      const saved = await endAndSave(page, `touch-${width}x${height}.rec`);
      await replaysNatively(saved);
      const keys = (await recordedKeys(saved)).map(([, what, key]) => `${what} ${key}`);
      for (const key of ['F4', 'F5', 'F1', 'y', 'n', 'Enter']) assert.ok(keys.includes(`press ${key}`), key);
      // Held, Right repeated as a gamepad's key does.
      assert.ok(keys.filter((k) => k === 'press F5').length > 1, 'Right repeats');
      assert.deepEqual(problems, []);
    });
  });
}

describe('a desktop page', () => {
  it('shows no on-screen controls', async () => {
    const { page } = await openPage(browser, server.url);
    assert.equal(await page.getByRole('button', { name: 'Left', exact: true }).count(), 0);
    assert.ok(await page.isHidden('#touch'));
    await page.context().close();
  });
});

describe('a gamepad', () => {
  // A page with the test's gamepad, and the gamepad's controls held and tapped on it.
  async function padPage() {
    const context = await browser.newContext({ viewport: { width: 960, height: 800 }, acceptDownloads: true });
    await context.addInitScript(fakeGamepad);
    const { page, problems } = await openPage(browser, server.url, context);
    const hold = (control) => async () => {
      await setPad(page, control);
      return () => setPad(page, {});
    };
    const tap = async (button) => {
      await setPad(page, { buttons: { [button]: true } });
      await nextFrames(page);
      await setPad(page, {});
      await nextFrames(page);
    };
    return { context, page, problems, hold, tap };
  }

  it('plays with the default map: a button ends the title page, the d-pad and stick steer, Start, Y and A, Back', async () => {
    const { context, page, problems, hold, tap } = await padPage();
    await page.mouse.click(480, 360);
    await until('the title page', () => onTitlePage(page), 5000);
    await untilPlay(page, () => tap(2));  // X: Space
    await paddleMoves(page, 1, hold({ buttons: { 15: true } }));  // d-pad right
    await paddleMoves(page, -1, hold({ axes: [-1, 0, 0, 0] }));  // the left stick, left
    await tap(9);  // Start: F1
    await until('the prompt', () => onPrompt(page), 3000);
    await tap(3);  // Y: y
    await tap(0);  // A: Enter
    await until('the playfield again', () => onPlayfield(page), 3000);
    await tap(8);  // Back: F2
    const saved = await endAndSave(page, 'gamepad.rec');
    await replaysNatively(saved);
    assert.deepEqual(problems, []);
    await context.close();
  });

  it('starts the page alone, without sound until the first key, which brings it and goes on', async () => {
    const { context, page, problems, tap } = await padPage();
    const soundStatus = () => page.textContent('#sound-status');
    const received = () => page.evaluate(() => window.zeptSpeakerFigures?.received ?? 0);
    await tap(2);  // X: the first button starts the run, and is not passed on
    await until('the title page', () => onTitlePage(page), 5000);
    const titleAt = await machineSeconds(page);
    assert.equal(await soundStatus(), 'Sound starts at the first key or tap.');
    await untilPlay(page, () => tap(2));
    assert.equal(await received(), 0, 'no sound before the first key');
    const at = await machineSeconds(page);

    // The first key is the game's, as any other, and starts the sound.
    await page.keyboard.press('F4');
    const first = await until('the speaker to play', received, 5000);
    await until('the speaker to play on', async () => (await received()) > first, 5000);
    assert.equal(await soundStatus(), '');
    assert.ok(await machineSeconds(page) > at, 'the run went on');
    await page.keyboard.press('F2');
    const saved = await endAndSave(page, 'gamepad-first.rec');
    await replaysNatively(saved);
    // The button that started the run was not passed on (the recording's keys begin with the
    // taps on the title page), and the key reached the game.
    const keys = await recordedKeys(saved);
    assert.ok(keys.length > 0 && keys[0][0] >= titleAt, `a key at ${keys[0]?.[0]} s, the title page at ${titleAt} s`);
    assert.ok(keys.some(([t, what, key]) => t >= at && what === 'press' && key === 'F4'), 'F4 was played');
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('the keyboard and a screen reader', () => {
  let page, problems;
  before(async () => ({ page, problems } = await openPage(browser, server.url)));
  after(() => page.context().close());

  it('names the picture', async () => {
    assert.equal(await page.getByRole('img', { name: 'The game\'s picture' }).count(), 1);
  });

  it('moves the focus on the first Tab instead of starting the game', async () => {
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'fullscreen');
    // A run's start would have hidden the start line at once.
    assert.ok(await page.isVisible('#notice'));
    assert.equal(await page.textContent('#notice-text'), 'click or press a key to start');
    assert.equal(await machineSeconds(page), 0);
  });

  it('pauses on Esc and gives the page its keyboard: Tab reaches the controls', async () => {
    await page.focus('#canvas');
    await page.keyboard.press('Space');
    await until('the title page', () => onTitlePage(page), 5000);
    await untilPlay(page, () => page.keyboard.press('Space'));
    await page.keyboard.press('Escape');
    assert.equal(await page.textContent('#notice-text'), 'Paused');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'go-on');
    await machineTimeStands(page, 1000);
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'fullscreen');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'true', 'Enter reached Mute');
    await page.keyboard.press('Enter');
    const at = await machineTimeStands(page, 500);
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'mute');
    assert.match(await page.textContent('#keys'), /Esc pauses the game/);

    await page.click('#canvas');
    await machineTimePasses(page, at + 0.3);
    assert.ok(await page.isHidden('#notice'));
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas');
  });

  it('goes on with the keyboard from the pause too, and Esc never reaches the game', async () => {
    await page.keyboard.press('Escape');
    await page.keyboard.press('Enter');  // on Go on
    assert.ok(await page.isHidden('#notice'));
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas');
    await page.keyboard.press('F2');
    const saved = await endAndSave(page, 'keyboard.rec');
    await replaysNatively(saved);
    assert.deepEqual((await recordedKeys(saved)).filter(([, , key]) => key === 'Esc'), []);
    assert.deepEqual(problems, []);
  });
});

describe('offline and installable', () => {
  it('has a manifest with the name, standalone display, the game\'s colours and PNG icons of 192 and 512', async () => {
    const manifest = await (await fetch(`${server.url}manifest.webmanifest`)).json();
    assert.equal(manifest.name, 'zept');
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.background_color, '#000000');
    const sizes = [];
    for (const icon of manifest.icons) {
      const png = Buffer.from(await (await fetch(new URL(icon.src, server.url))).arrayBuffer());
      assert.equal(png.subarray(1, 4).toString(), 'PNG', icon.src);
      const [width, height] = [png.readUInt32BE(16), png.readUInt32BE(20)];
      assert.equal(icon.sizes, `${width}x${height}`, icon.src);
      sizes.push(icon.sizes);
    }
    assert.deepEqual(sizes, ['192x192', '512x512']);
  });

  it('plays offline once loaded', async () => {
    const context = await browser.newContext();
    const { page, problems } = await openPage(browser, server.url, context);
    await page.waitForSelector('body[data-offline="1"]', { timeout: 10000 });
    await context.setOffline(true);
    await page.reload();
    await page.waitForSelector('body[data-ready="1"]');
    await page.mouse.click(300, 300);
    await until('the title page', () => onTitlePage(page), 5000);
    assert.deepEqual(problems, []);
    await context.close();
  });

  it('replaces the site kept with a new version of it at the next load', async () => {
    // A copy of the site served on its own, which then changes as a new build changes it.
    const site = await scratchDir();
    await cp(SITE, site, { recursive: true });
    const copy = await serve(site);
    const context = await browser.newContext();
    try {
      const { page, problems } = await openPage(browser, copy.url, context);
      await page.waitForSelector('body[data-offline="1"]', { timeout: 10000 });
      const version = () => page.evaluate(() => document.querySelector('meta[name="zept-test-version"]')?.content ?? null);
      assert.equal(await version(), null);

      const index = join(site, 'index.html');
      await writeFile(index, (await readFile(index, 'utf8')).replace('<title>', '<meta name="zept-test-version" content="2">\n<title>'));
      await rm(`${index}.gz`);  // the server sends the file as it is now
      const source = (path) => fileURLToPath(new URL(`../../../../${path}`, import.meta.url));
      const made = spawnSync('cmake', [`-DSITE=${site}`, `-DTEMPLATE=${source('src/host/web/service_worker.js.in')}`,
        '-P', source('cmake/WebServiceWorker.cmake')], { encoding: 'utf8' });
      assert.equal(made.status, 0, made.stderr);

      // The load after the change comes from the old version kept, finds the new worker and
      // loads again from the new version.
      await page.reload();
      await until('the new version of the page', async () => {
        try {
          return (await version()) === '2';
        } catch {
          return false;  // between two loads
        }
      }, 15000);
      await page.waitForSelector('body[data-ready="1"]');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
      copy.close();
    }
  });

  // A first visit whose service worker does not arrive plays all the same; there, and on a
  // timedemo's page (the one that has a synthesis worker) whose synthesis worker does not load,
  // the console says why the site is not kept. The timedemo still ends with the native figures,
  // its sound hash made on the page's thread.
  for (const [name, why] of [['service_worker.js', /404/], ['synth_worker.js', /the synthesis worker did not load/],
    ['zept_synth.wasm', /the synthesis worker did not load/]]) {
    it(`says that the site is not kept for offline play without ${name}`, async () => {
      const copy = await serve(recordings, { [`/${name}`]: (request, response) => response.writeHead(404).end() });
      const context = await browser.newContext();
      try {
        const page = await context.newPage();
        const warnings = [];
        page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
        const timedemo = name !== 'service_worker.js';
        let native = null;
        if (timedemo) {
          const script = join(recordings, 'short.script');
          await writeFile(script, '13.0 tap Space\n+2.0 tap F2\n');
          const made = await runZept(['--headless', '--script', script, '--record', join(recordings, 'short.rec')]);
          assert.equal(made.status, 0, made.stderr);
          native = figuresWithoutWall((await runZept(['--timedemo', join(recordings, 'short.rec')])).stdout);
          assert.ok(native, 'the native figures');
        }
        await page.goto(`${copy.url}${timedemo ? '?timedemo=short.rec' : ''}`);
        const said = await until('the console to say so', () =>
          warnings.find((w) => w.startsWith('zept: the site is not kept for offline play:')), 10000);
        assert.match(said, why);
        await page.waitForSelector('body[data-ready="1"]');
        if (timedemo) {
          await page.waitForSelector('body[data-exit-status]', { timeout: 60000 });
          assert.deepEqual(figuresWithoutWall(await page.textContent('#figures')), native);
        } else {
          await page.mouse.click(300, 300);
          await until('the title page', () => onTitlePage(page), 5000);
        }
        assert.equal(await page.getAttribute('body', 'data-offline'), null);
      } finally {
        await context.close();
        copy.close();
      }
    });
  }

  for (const [name, how] of [['zept.js', 'abort'], ['page.js', 404], ['zept.wasm', 'abort'], ['zept.wasm', 404]]) {
    it(`says so when ${name} does not arrive (${how})`, async () => {
      const context = await browser.newContext();
      await context.route(`**/${name}`, (route) => (how === 'abort' ? route.abort() : route.fulfill({ status: 404 })));
      const page = await context.newPage();
      await page.goto(server.url);
      const text = name === 'zept.wasm' ? 'The program could not be loaded.' : 'The page could not be loaded.';
      await page.waitForSelector(`#notice-text:has-text("${text}")`, { timeout: 5000 });
      assert.match(await page.textContent('#notice-detail'), new RegExp(`${name.replace('.', '\\.')}.*Reload the page`));
      await context.close();
    });
  }
});

describe('a shared game', () => {
  it('is a link after a run that replays the very run in the page and natively', async () => {
    const { page, problems } = await openPage(browser, server.url);
    await playByKeyboard(page);
    for (let i = 0; i < 8; ++i) {
      await page.keyboard.press('F5');
      await nextFrames(page);
    }
    await page.keyboard.press('F2');
    await page.waitForSelector('#share:not([hidden])', { timeout: 5000 });
    const link = await page.getAttribute('#share', 'href');
    const fragment = new URL(link).hash;
    assert.match(fragment, /^#run=[A-Za-z0-9_-]+$/);
    const saved = await endAndSave(page, 'shared-source.rec');
    const exit = (await readFile(saved, 'utf8')).split('\n').find((l) => / exit /.test(l));

    // The native program replays the link's text as a file.
    const linkFile = join(recordings, 'shared.link');
    await writeFile(linkFile, fragment.slice('#run='.length));
    await replaysNatively(linkFile);

    // The link opened replays it at the real pace, to the same end and hashes (a replay that
    // leaves its recording fails with a message).
    const shared = await openPage(browser, link);
    const started = Date.now();
    await shared.page.mouse.click(480, 360);
    await shared.page.waitForSelector('#notice-actions:not([hidden])', { timeout: 60000 });
    assert.equal(await shared.page.getAttribute('body', 'data-exit-status'), '0');
    assert.equal(await shared.page.textContent('#notice-detail'), '');
    const machine = Number(/^@([\d.]+)/.exec(exit)[1]);
    assert.ok((Date.now() - started) / 1000 > machine * 0.9, 'at the real pace');
    assert.deepEqual(problems, []);
    assert.deepEqual(shared.problems, []);
    await page.context().close();
    await shared.page.context().close();
  });

  for (const [fragment, message] of [['#run=!!!', /not base64url/], ['#run=AAAAAAAA', /damaged or cut short/]]) {
    it(`refuses a damaged link (${fragment}) with a message`, async () => {
      const { page } = await openPage(browser, `${server.url}${fragment}`);
      await page.mouse.click(480, 360);
      await page.waitForSelector('#notice-actions:not([hidden])', { timeout: 5000 });
      assert.equal(await page.textContent('#notice-text'), 'The program could not start.');
      assert.match(await page.textContent('#notice-detail'), message);
      await page.context().close();
    });
  }

  it('keeps a five-minute game within 8 KB of link', async () => {
    // Five minutes of play as a person plays it: the paddle steered every second or so, the
    // desktop's key repeat while a key is held, the times a little uneven.
    let seed = 7;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const lines = ['13.0 tap Space'];
    for (let t = 14; t < 300;) {
      const key = random() < 0.5 ? 'F4' : 'F5';
      const held = 0.1 + random() * 0.5;
      lines.push(`${t.toFixed(3)} press ${key}`);
      for (let r = 0.5; r < held; r += 0.033 + random() * 0.004) lines.push(`${(t + r).toFixed(3)} press ${key}`);
      lines.push(`${(t + held).toFixed(3)} release ${key}`);
      t += held + 0.3 + random() * 1.2;
    }
    lines.push('+0.5 tap F2');
    const script = join(recordings, 'five.script');
    await writeFile(script, lines.join('\n') + '\n');
    const made = await runZept(['--headless', '--script', script, '--record', join(recordings, 'five.rec')]);
    assert.equal(made.status, 0, made.stderr);
    const { page, problems } = await openPage(browser, `${server.url}?timedemo=five.rec`);
    await page.waitForSelector('#share:not([hidden])', { timeout: 60000 });
    const link = await page.getAttribute('#share', 'href');
    console.log(`a five-minute game's link: ${link.length} bytes (${(await readFile(join(recordings, 'five.rec'))).length} bytes of recording)`);
    assert.ok(link.length <= 8192, `the link is ${link.length} bytes`);
    await writeFile(join(recordings, 'five.link'), new URL(link).hash.slice('#run='.length));
    await replaysNatively(join(recordings, 'five.link'));
    assert.deepEqual(problems, []);
    await page.context().close();
  });
});
