// The page in a real browser, played as a person plays it: a click starts the program, the
// title page shows, Space starts play, F5 moves the paddle, F1 and "yes" resume, F2 ends it and
// the page says so; the recording saved in the page replays natively, and native recordings
// (the project's golden game among them) replay in the page to the native figures.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFile, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import {
  canvasLook, figuresWithoutWall, launch, openPage, runZept, scratchDir, serve, until,
} from './harness.mjs';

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

// A native recording of a short game: the title page, play with the paddle moved, F2.
async function nativeRecording(name, script) {
  const scriptPath = join(recordings, `${name}.script`);
  await writeFile(scriptPath, script);
  const made = await runZept(['--headless', '--script', scriptPath, '--record', join(recordings, name)]);
  assert.equal(made.status, 0, made.stderr);
  const figures = await runZept(['--timedemo', join(recordings, name)]);
  assert.equal(figures.status, 0, figures.stderr);
  return figuresWithoutWall(figures.stdout);
}

describe('a game played in the page', () => {
  let page, problems, saved;

  before(async () => ({ page, problems } = await openPage(browser, server.url)));

  it('shows the start line, and a click starts the program on its title page', async () => {
    assert.equal(await page.textContent('#notice-text'), 'click or press a key to start');
    await page.mouse.click(480, 360);
    const look = await until('the title page', async () => {
      const l = await canvasLook(page);
      return l.red > 2000 && l.yellow === 0 && l;
    }, 5000);
    assert.ok(await page.isHidden('#notice'), 'the start line has gone');
    assert.ok(look.red > 2000);
  });

  it('plays the title tune through the speaker, at most 50 ms behind', async () => {
    const figures = await until('half a second of the tune', () => page.evaluate(() => {
      const f = window.zeptSpeakerFigures;
      return f && f.received > 24000 && f.played > 0 && f;
    }), 5000);
    assert.ok(figures.waitMs > 0 && figures.waitMs <= 50, `the speaker waits ${figures.waitMs} ms`);
  });

  it('starts play with Space once the title tune is over', async () => {
    await page.keyboard.press('Space');
    await until('the playfield', async () => (await canvasLook(page)).yellow > 2000, 20000);
  });

  it('shows whole frames: the paddle is in every picture', async () => {
    for (let i = 0; i < 10; ++i) {
      assert.notEqual((await canvasLook(page)).paddleX, null, `look ${i}`);
      await page.waitForTimeout(37);
    }
  });

  it('moves the paddle right with F5', async () => {
    await page.waitForTimeout(300);
    const before = (await canvasLook(page)).paddleX;
    assert.ok(before !== null, 'the player paddle is on the canvas');
    for (let i = 0; i < 8; ++i) {
      await page.keyboard.press('F5');
      await page.waitForTimeout(40);
    }
    const moved = await until('the paddle to move', async () => {
      const x = (await canvasLook(page)).paddleX;
      return x !== null && x > before + 0.05 && x;
    }, 3000);
    assert.ok(moved > before);
  });

  it('goes on drawing the game when the faithful picture is switched on and off', async () => {
    const shown = () => page.evaluate(() => document.getElementById('canvas').toDataURL());
    for (const faithful of [true, false]) {
      await page.click('#faithful');
      assert.equal(await page.isChecked('#faithful'), faithful);
      const before = await shown();
      await until('a new picture', async () => (await shown()) !== before, 3000);
      assert.ok((await canvasLook(page)).yellow > 2000, 'the playfield is shown');
    }
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas');
  });

  it('opens the play-again prompt with F1 and resumes on "yes"', async () => {
    await page.keyboard.press('F1');
    // The prompt's blue text on a cleared screen.
    await until('the prompt', async () => {
      const look = await canvasLook(page);
      return look.yellow < 100 && look.blue > 500;
    }, 3000);
    await page.keyboard.type('yes');
    await page.keyboard.press('Enter');
    await page.waitForTimeout(1500);
    const look = await canvasLook(page);
    assert.ok(look.yellow > 2000, 'the playfield is back');
    assert.ok(await page.isHidden('#notice'), 'the program goes on');
  });

  it('goes fullscreen with its button, the game keeping the keyboard', async () => {
    await page.click('#fullscreen');
    await until('fullscreen', () => page.evaluate(() => document.fullscreenElement?.id === 'screen'), 3000);
    // Leaving it is the browser's own (Esc), as for any page.
    await page.evaluate(() => document.exitFullscreen());
    await until('the window again', () => page.evaluate(() => document.fullscreenElement === null), 3000);
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas');
  });

  it('lets go of a held key when the page loses the keyboard', async () => {
    await page.keyboard.down('F4');
    await page.waitForTimeout(100);
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await page.waitForTimeout(100);
  });

  it('ends on F2 and says so', async () => {
    await page.keyboard.press('F2');
    await page.waitForSelector('#notice-actions:not([hidden])', { timeout: 5000 });
    assert.equal(await page.textContent('#notice-text'), 'The program has ended.');
    assert.equal(await page.getAttribute('body', 'data-exit-status'), '0');
    assert.equal(await page.textContent('#notice-detail'), '');
  });

  it('saves a recording that replays natively to the same game', async () => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    assert.match(download.suggestedFilename(), /^zept-\d{8}-\d{6}\.rec$/);
    saved = join(recordings, 'saved.rec');
    await download.saveAs(saved);
    const replay = await runZept(['--headless', '--replay', saved]);
    assert.equal(replay.status, 0, `the native replay: ${replay.stderr}`);
    assert.equal(replay.stderr, '');
    // The F4 held when the page lost the keyboard was let go.
    const lines = (await readFile(saved, 'utf8')).split('\n');
    const f4 = (what) => lines.filter((l) => new RegExp(`^@[\\d.]+ ${what} F4 `).test(l)).length;
    assert.ok(f4('press') >= 1);
    assert.equal(f4('release'), f4('press'));
  });

  it('starts again', async () => {
    await page.keyboard.up('F4');
    await page.click('#again');
    await until('the title page again', async () => (await canvasLook(page)).red > 2000, 5000);
    await page.keyboard.press('F2');
    await page.waitForSelector('#notice-actions:not([hidden])', { timeout: 5000 });
    assert.equal(await page.getAttribute('body', 'data-exit-status'), '0');
  });

  it('had no errors on the way', () => {
    assert.deepEqual(problems, []);
  });
});

describe('the browser build', () => {
  it('writes the error report\'s addresses as the native build does', async () => {
    const run = (command, args) => new Promise((resolve, reject) => {
      execFile(command, args, (error, stdout) => (error ? reject(error) : resolve(stdout)));
    });
    const native = await run(process.env.ZEPT_WHERE_NATIVE, []);
    const web = await run(process.execPath, ['--no-experimental-fetch', process.env.ZEPT_WHERE_WEB]);
    assert.match(native, /^([0-9A-F]{4}:[0-9A-F]{4}\n){3}$/);
    assert.equal(web, native);
  });
});

describe('a browser that cannot suspend WebAssembly', () => {
  it('is told so instead of a page that never starts', async () => {
    const context = await browser.newContext();
    await context.addInitScript(() => { delete WebAssembly.Suspending; });
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForSelector('#notice-text:has-text("cannot run zept")', { timeout: 5000 });
    assert.match(await page.textContent('#notice-detail'), /JavaScript Promise Integration/);
    await context.close();
  });
});

describe('a browser whose sound cannot start', () => {
  it('plays without sound and says why', async () => {
    const context = await browser.newContext();
    await context.addInitScript(() => {
      window.AudioContext = class { constructor() { throw new Error('no audio device'); } };
    });
    const { page, problems } = await openPage(browser, server.url, context);
    await page.mouse.click(480, 360);
    await until('the title page', async () => (await canvasLook(page)).red > 2000, 5000);
    assert.equal(await page.textContent('#sound-status'), 'No sound: no audio device');
    await page.keyboard.press('F2');
    await page.waitForSelector('#notice-actions:not([hidden])', { timeout: 5000 });
    assert.equal(await page.getAttribute('body', 'data-exit-status'), '0');
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('a browser without AudioWorklet', () => {
  it('plays the speaker through a ScriptProcessor', async () => {
    const context = await browser.newContext();
    await context.addInitScript(() => {
      Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', { get: () => undefined });
    });
    const { page, problems } = await openPage(browser, server.url, context);
    await page.mouse.click(480, 360);
    const figures = await until('half a second of the tune', () => page.evaluate(() => {
      const f = window.zeptSpeakerFigures;
      return f && f.received > 24000 && f.played > 0 && f;
    }), 5000);
    assert.ok(figures.waitMs > 0 && figures.waitMs <= 50, `the speaker waits ${figures.waitMs} ms`);
    assert.equal(await page.textContent('#sound-status'), '');
    assert.deepEqual(problems, []);
    await context.close();
  });
});

describe('native recordings in the page', () => {
  it('?timedemo gives the figures of zept --timedemo', async () => {
    const native = await nativeRecording('demo.rec',
      '13.0 tap Space\n+1.0 press F5\n+0.5 release F5\n+1.0 press F4\n+0.3 release F4\n+5.0 tap F2\n');
    const { page, problems } = await openPage(browser, `${server.url}?timedemo=demo.rec`);
    await page.waitForSelector('#notice-actions:not([hidden])', { timeout: 30000 });
    const line = await page.textContent('#figures');
    assert.deepEqual(figuresWithoutWall(line), native, `the page's line: ${line}`);
    assert.equal(await page.getAttribute('body', 'data-exit-status'), '0');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('?timedemo follows the golden game to its recorded frames and hashes', async () => {
    const golden = new URL('../../../../tests/data/golden.rec', import.meta.url);
    await copyFile(golden, join(recordings, 'golden.rec'));
    const exit = /exit frames=(\d+) picture=(\w+) sound=(\w+)/.exec(await readFile(golden, 'utf8'));
    const { page, problems } = await openPage(browser, `${server.url}?timedemo=golden.rec`);
    await page.waitForSelector('#notice-actions:not([hidden])', { timeout: 60000 });
    const figures = figuresWithoutWall(await page.textContent('#figures'));
    assert.deepEqual([figures?.frames, figures?.picture, figures?.sound], exit.slice(1));
    assert.equal(await page.getAttribute('body', 'data-exit-status'), '0');
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('?replay plays a recording at the real pace to its recorded end', async () => {
    await nativeRecording('short.rec', '2.0 tap F2\n');
    const { page, problems } = await openPage(browser, `${server.url}?replay=short.rec`);
    const started = Date.now();
    await page.mouse.click(480, 360);
    await page.waitForSelector('#notice-actions:not([hidden])', { timeout: 15000 });
    const seconds = (Date.now() - started) / 1000;
    assert.equal(await page.getAttribute('body', 'data-exit-status'), '0');
    assert.equal(await page.textContent('#notice-detail'), '');
    assert.ok(seconds > 2.5, `a replay of 2.9 s of machine time took ${seconds} s`);
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('refuses a recording name that leaves the page\'s folder', async () => {
    const { page } = await openPage(browser, `${server.url}?timedemo=..%2Fsecret.rec`);
    await page.waitForSelector('#notice-actions:not([hidden])', { timeout: 5000 });
    assert.equal(await page.textContent('#notice-text'), 'The program could not start.');
    assert.match(await page.textContent('#notice-detail'), /not a recording's file name/);
    await page.close();
  });
});
