// The page in real browser engines (Chromium, Firefox, WebKit: harness.mjs), played as a person
// plays it: a click starts the program, the title page shows, Space starts play, F5 moves the
// paddle, F1 and "yes" resume, F2 ends it and the page says so, "Start again" plays again; the
// recording saved in the page replays natively, and native recordings (the project's golden
// game among them) replay in the page to the native figures; a first visit fetches at most
// 300 KB, the site kept offline included, and the page then plays with its server gone. Then,
// in Chromium, browsers with features taken away: no JavaScript Promise Integration, no
// WebAssembly, sound that cannot start or never starts, no AudioWorklet. Each block opens pages
// of its own, so that the blocks run in any order.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { copyFile, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { gunzipSync } from 'node:zlib';
import { after, before, describe, it } from 'node:test';
import {
  ENGINES, SITE, canvasLook, engines, figuresWithoutWall, openPage, runZept, scratchDir, serve,
  until, untilLook,
} from './harness.mjs';

const MIB = 1 << 20;
let server, recordings;
// What the server saw of the large recordings below, by path: the GET requests, the bytes sent
// and whether the browser closed the last connection.
const large = {};

// A recording far larger than the page reads, made as it is sent: zeros, announced with a
// length of `lengthBytes` or with none (chunked), sent until the browser lets go.
function largeRecording(path, lengthBytes) {
  return (request, response) => {
    const headers = { 'Content-Type': 'text/plain', ...(lengthBytes ? { 'Content-Length': lengthBytes } : {}) };
    if (request.method === 'HEAD') {
      response.writeHead(200, headers).end();
      return;
    }
    const state = large[path];
    ++state.gets;
    state.closed = false;
    response.writeHead(200, headers);
    const chunk = Buffer.alloc(MIB);
    const more = () => {
      while (!state.closed && (!lengthBytes || state.sent < lengthBytes)) {
        state.sent += chunk.length;
        if (!response.write(chunk)) return;
      }
      response.end();
    };
    response.on('drain', more);
    response.on('close', () => { state.closed = true; });
    more();
  };
}

before(async () => {
  recordings = await scratchDir();
  server = await serve(recordings, {
    '/announced.rec': largeRecording('/announced.rec', 3 * 1024 * MIB),
    '/unannounced.rec': largeRecording('/unannounced.rec', 0),
    '/just-over.rec': largeRecording('/just-over.rec', 17 * MIB),
  });
});
after(() => server?.close());

// A native recording of a short game and its figures: zept --timedemo's line without its wall
// clock.
async function nativeRecording(name, script) {
  const scriptPath = join(recordings, `${name}.script`);
  await writeFile(scriptPath, script);
  const made = await runZept(['--headless', '--script', scriptPath, '--record', join(recordings, name)]);
  assert.equal(made.status, 0, made.stderr);
  const figures = await runZept(['--timedemo', join(recordings, name)]);
  assert.equal(figures.status, 0, figures.stderr);
  return figuresWithoutWall(figures.stdout);
}
const DEMO_SCRIPT = '13.0 tap Space\n+1.0 press F5\n+0.5 release F5\n+1.0 press F4\n+0.3 release F4\n+5.0 tap F2\n';

// A page for one test, closed when the test ends however it ends (WebKit's driver has one
// session at a time).
async function pageFor(t, browser, url, options) {
  const page = await openPage(browser, url, options);
  t.after(() => page.close());
  return page;
}

// The notice with its buttons, which a run's start hides.
const ended = (page, timeoutMs) => page.waitFor('the program to end', () =>
  !document.getElementById('notice').hidden && !document.getElementById('notice-actions').hidden, timeoutMs);
const titlePage = (page) => untilLook(page, 'the title page', (l) => l.red > 2000 && l.yellow === 0, 10000);
const playfield = (page, timeoutMs = 3000) => untilLook(page, 'the playfield', (l) => l.yellow > 2000, timeoutMs);

for (const engine of engines()) {
  describe(`${engine.name}:`, () => {
    let browser;
    before(async () => { browser = await engine.launch(); });
    after(async () => browser?.close());

    describe('a game played in the page', () => {
      let page;
      before(async () => {
        for (const path of Object.keys(server.sent)) delete server.sent[path];
        page = await openPage(browser, server.url);
      });
      after(async () => page?.close());

      it('shows the start line, and a click starts the program on its title page', async () => {
        assert.equal(await page.text('#notice-text'), 'click or press a key to start');
        await page.clickAt(480, 360);
        await titlePage(page);
        assert.equal(await page.visible('#notice'), false, 'the start line has gone');
      });

      it('had one build of the program fetched, at most 300 KB gzip-compressed in all with the site kept offline', async () => {
        // The whole first visit: the page, the program, and what the site's service worker
        // fetched to keep the site for offline play.
        await page.waitFor('the site kept for offline play', () => document.body.dataset.offline === '1', 10000);
        const fetched = { ...server.sent };
        const suspends = await page.evaluate(() => typeof WebAssembly.Suspending === 'function');
        const builds = ['/zept.wasm', '/zept-asyncify.wasm'].filter((path) => fetched[path]);
        assert.deepEqual(builds, [suspends ? '/zept.wasm' : '/zept-asyncify.wasm']);
        const bytes = Object.values(fetched).reduce((a, b) => a + b, 0);
        assert.ok(bytes <= 300000, `${bytes} bytes: ${JSON.stringify(fetched)}`);
      });

      it('plays the title tune through the speaker, or says that it plays without sound', async () => {
        const heard = await page.waitFor('half a second of the tune, or the page to say there is none', () => {
          const f = window.zeptSpeakerFigures;
          const status = document.getElementById('sound-status').textContent;
          return (f && f.received > 24000 && f.played > 0 && { played: f.played }) ||
            (status.startsWith('No sound: ') && { status });
        }, 10000);
        if (heard.status) assert.equal(heard.status, 'No sound: the browser plays none (no sound output?)');
      });

      it('starts play with Space once the title tune is over', async () => {
        await page.press('Space');
        await playfield(page, 20000);
      });

      it('shows whole frames: the paddle is in every picture', async () => {
        let last = null;
        for (let i = 0; i < 10; ++i) {
          const look = await untilLook(page, `picture ${i}`, (l) => l.digest !== last, 3000);
          assert.notEqual(look.paddleX, null, `picture ${i}`);
          last = look.digest;
        }
      });

      it('moves the paddle right with F5', async () => {
        const before = (await canvasLook(page)).paddleX;
        assert.ok(before !== null, 'the player paddle is on the canvas');
        await until('the paddle to move', async () => {
          await page.press('F5');
          const x = (await canvasLook(page)).paddleX;
          return x !== null && x > before + 0.05;
        }, 5000);
      });

      it('lets the audio side rest in the silences of play, and wakes it for each sound without running dry', async (t) => {
        if ((await page.text('#sound-status')).startsWith('No sound: ')) {
          t.skip('the browser plays no sound here');
          return;
        }
        const figures = () => page.evaluate(() => window.zeptSpeakerFigures);
        const from = await figures();
        // Two spells of rest: the sound between them woke the audio side.
        const rested = await page.waitFor('two spells of rest', (spells) =>
          window.zeptSpeakerFigures.idleSpells >= spells && window.zeptSpeakerFigures, 20000, from.idleSpells + 2);
        assert.equal(rested.underruns, from.underruns, JSON.stringify(rested));
        assert.ok(rested.played > from.played, JSON.stringify(rested));
        // Every sample received is played, dropped, held back in a rest or still in the ring.
        const unaccounted = rested.received - rested.played - rested.dropped - rested.idleSamples;
        assert.ok(unaccounted >= 0 && unaccounted < 16384, JSON.stringify(rested));
      });

      it('draws each new picture once, at its own size, and nothing while the game waits', async () => {
        // The canvas's drawing calls and the page's timers, counted over 30 refreshes of the
        // browser.
        const drawsOver30Refreshes = async () => {
          await page.evaluate(() => {
            const counts = window.zeptDrawCounts ??= (() => {
              const made = { putImageData: 0, drawImage: 0, timers: 0, refreshes: 0 };
              const setTimer = window.setTimeout;
              window.setTimeout = (...args) => {
                ++made.timers;
                return setTimer(...args);
              };
              for (const name of ['putImageData', 'drawImage']) {
                const own = CanvasRenderingContext2D.prototype[name];
                CanvasRenderingContext2D.prototype[name] = function counted(...args) {
                  ++made[name];
                  return own.apply(this, args);
                };
              }
              const refresh = () => {
                ++made.refreshes;
                requestAnimationFrame(refresh);
              };
              requestAnimationFrame(refresh);
              return made;
            })();
            Object.assign(counts, { putImageData: 0, drawImage: 0, timers: 0, refreshes: 0 });
          });
          return page.waitFor('30 refreshes', () => window.zeptDrawCounts.refreshes >= 30 &&
            { ...window.zeptDrawCounts }, 5000);
        };
        const playing = await drawsOver30Refreshes();
        assert.equal(playing.drawImage, 0);
        assert.ok(playing.putImageData > 0 && playing.putImageData <= playing.refreshes, JSON.stringify(playing));
        // The machine runs at the refreshes, not at every timer the browser fires.
        assert.ok(playing.timers < playing.refreshes / 2, JSON.stringify(playing));
        assert.deepEqual(await page.evaluate(() => {
          const canvas = document.getElementById('canvas');
          return [canvas.width, canvas.height, getComputedStyle(canvas).imageRendering];
        }), [320, 200, 'pixelated'], 'the playfield, enlarged by the browser with sharp pixels');

        await page.press('Escape');
        await page.waitFor('the pause', () => document.getElementById('notice-text').textContent === 'Paused', 3000);
        // The last picture made before the pause may yet be drawn in its first refreshes.
        await drawsOver30Refreshes();
        const paused = await drawsOver30Refreshes();
        assert.equal(paused.putImageData + paused.drawImage, 0, JSON.stringify(paused));
        await page.click('#go-on');
        const before = (await canvasLook(page)).digest;
        await untilLook(page, 'play to go on', (l) => l.digest !== before && l.yellow > 2000, 3000);
      });

      it('goes on drawing the game when the faithful picture is switched on and off', async () => {
        for (const faithful of [true, false]) {
          await page.click('#faithful');
          assert.equal(await page.evaluate(() => document.getElementById('faithful').checked), faithful);
          const before = (await canvasLook(page)).digest;
          await untilLook(page, 'a new picture of the playfield', (l) => l.digest !== before && l.yellow > 2000, 3000);
        }
        assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas');
      });

      it('opens the play-again prompt with F1 and resumes on "yes"', async () => {
        await page.press('F1');
        // The prompt's blue text on a cleared screen.
        await untilLook(page, 'the prompt', (l) => l.yellow < 100 && l.blue > 500, 3000);
        await page.type('yes');
        await page.press('Enter');
        await playfield(page);
        assert.equal(await page.visible('#notice'), false, 'the program goes on');
      });

      it('lets go of a held key when the page loses the keyboard', async () => {
        // Each step waits for the next picture: the program has taken the event in.
        const nextPicture = async () => {
          const before = (await canvasLook(page)).digest;
          await untilLook(page, 'the next picture', (l) => l.digest !== before, 3000);
        };
        await page.down('F4');
        await nextPicture();
        await page.evaluate(() => window.dispatchEvent(new Event('blur')));
        await nextPicture();
        // The recording below shows the release: F4 is let go only after it is saved.
      });

      it('ends on F2 and says so', async () => {
        await page.press('F2');
        await ended(page, 5000);
        assert.equal(await page.text('#notice-text'), 'The program has ended.');
        assert.equal(await page.attribute('body', 'data-exit-status'), '0');
        assert.equal(await page.text('#notice-detail'), '');
      });

      it('saves a recording that replays natively to the same game', async () => {
        // What the button hands the browser to download: its name and bytes.
        await page.evaluate(() => {
          const objectUrl = URL.createObjectURL;
          URL.createObjectURL = (blob) => {
            URL.createObjectURL = objectUrl;
            blob.text().then((text) => { window.zeptSaved = { ...window.zeptSaved, text }; });
            return objectUrl(blob);
          };
          const link = (event) => {
            if (!(event.target instanceof HTMLAnchorElement)) return;
            event.preventDefault();
            document.removeEventListener('click', link, { capture: true });
            window.zeptSaved = { ...window.zeptSaved, name: event.target.download };
          };
          document.addEventListener('click', link, { capture: true });
        });
        await page.click('#save');
        const download = await page.waitFor('the download', () => window.zeptSaved?.name && window.zeptSaved.text && window.zeptSaved, 5000);
        assert.match(download.name, /^zept-\d{8}-\d{6}\.rec$/);
        const saved = join(recordings, `saved-${engine.name}.rec`);
        await writeFile(saved, download.text);
        const replay = await runZept(['--headless', '--replay', saved]);
        assert.equal(replay.status, 0, `the native replay: ${replay.stderr}`);
        assert.equal(replay.stderr, '');
        // The F4 still held down when the page lost the keyboard was let go then.
        const lines = download.text.split('\n');
        const f4 = (what) => lines.filter((l) => new RegExp(`^@[\\d.]+ ${what} F4 `).test(l)).length;
        assert.ok(f4('press') >= 1);
        assert.equal(f4('release'), f4('press'));
        await page.up('F4');
      });

      it('starts again', async () => {
        await page.click('#again');
        await titlePage(page);
        await page.press('F2');
        await ended(page, 5000);
        assert.equal(await page.attribute('body', 'data-exit-status'), '0');
      });

      it('had no errors on the way', async () => {
        assert.deepEqual(await page.problemsSeen(), []);
      });
    });

    it('shrinks a picture larger than its box smoothly, so that none of its lines is lost', async (t) => {
      const page = await pageFor(t, browser, server.url, { viewport: { width: 400, height: 340 } });
      await page.clickAt(200, 100);
      // The title page, a text page of 720x400, in a box narrower than that.
      const [rendering, boxWidth] = await page.waitFor('the title page', () => {
        const canvas = document.getElementById('canvas');
        return canvas.width === 720 && canvas.height === 400 &&
          [getComputedStyle(canvas).imageRendering, canvas.getBoundingClientRect().width];
      }, 10000);
      assert.equal(rendering, 'auto');
      assert.ok(boxWidth < 720, `${boxWidth} px wide`);
      await page.press('F2');
      await ended(page, 5000);
      assert.deepEqual(await page.problemsSeen(), []);
    });

    describe('native recordings in the page', () => {
      it('?timedemo gives the figures of zept --timedemo', async (t) => {
        const native = await nativeRecording('demo.rec', DEMO_SCRIPT);
        const page = await pageFor(t, browser, `${server.url}?timedemo=demo.rec`);
        await ended(page, 60000);
        const line = await page.text('#figures');
        assert.deepEqual(figuresWithoutWall(line), native, `the page's line: ${line}`);
        assert.equal(await page.attribute('body', 'data-exit-status'), '0');
        assert.deepEqual(await page.problemsSeen(), []);
      });

      it('?timedemo follows the golden game to its recorded frames and hashes', async (t) => {
        const golden = new URL('../../../../tests/data/golden.rec', import.meta.url);
        await copyFile(golden, join(recordings, 'golden.rec'));
        const exit = /exit frames=(\d+) picture=(\w+) sound=(\w+)/.exec(await readFile(golden, 'utf8'));
        const page = await pageFor(t, browser, `${server.url}?timedemo=golden.rec`);
        await ended(page, 120000);
        const figures = figuresWithoutWall(await page.text('#figures'));
        assert.deepEqual([figures?.frames, figures?.picture, figures?.sound], exit.slice(1));
        assert.equal(await page.attribute('body', 'data-exit-status'), '0');
        assert.deepEqual(await page.problemsSeen(), []);
      });

      it('?replay plays a recording at the real pace to its recorded end', async (t) => {
        await nativeRecording('short.rec', '2.0 tap F2\n');
        const page = await pageFor(t, browser, `${server.url}?replay=short.rec`);
        const started = Date.now();
        await page.clickAt(480, 360);
        await ended(page, 15000);
        const seconds = (Date.now() - started) / 1000;
        assert.equal(await page.attribute('body', 'data-exit-status'), '0');
        assert.equal(await page.text('#notice-detail'), '');
        assert.ok(seconds > 2.5, `a replay of 2.9 s of machine time took ${seconds} s`);
        assert.deepEqual(await page.problemsSeen(), []);
      });

      it('refuses a recording name that leaves the page\'s folder', async (t) => {
        const page = await pageFor(t, browser, `${server.url}?timedemo=..%2Fsecret.rec`);
        await ended(page, 5000);
        assert.equal(await page.text('#notice-text'), 'The program could not start.');
        assert.match(await page.text('#notice-detail'), /not a recording's file name/);
      });

      // Refused as the program refuses a file over 16 MiB: by the length the server announces,
      // before any of it is downloaded; else once 16 MiB have come, and the download let go.
      for (const [name, lengthBytes] of [['announced.rec', 3 * 1024 * MIB], ['just-over.rec', 17 * MIB],
        ['unannounced.rec', 0]]) {
        it(`refuses a recording larger than 16 MiB: ${name}`, async (t) => {
          large[`/${name}`] = { gets: 0, sent: 0, closed: false };
          const page = await pageFor(t, browser, `${server.url}?timedemo=${name}`);
          await ended(page, 30000);
          assert.equal(await page.text('#notice-text'), 'The program could not start.');
          assert.equal(await page.text('#notice-detail'),
            `${name}: the recording is larger than 16 MiB, the most that is read`);
          const seen = large[`/${name}`];
          if (lengthBytes) {
            assert.equal(seen.gets, 0, 'nothing of it was downloaded');
          } else {
            assert.equal(seen.gets, 1);
            assert.ok(seen.sent > 16 * MIB);
            // The browser's network process may read on a while after the page has let go.
            await until('the browser to let go of the download', () => seen.closed, 30000);
          }
          assert.deepEqual(await page.problemsSeen(), []);
        });
      }
    });

    it('plays offline, its server gone, once its first visit has kept the site', async (t) => {
      const own = await serve(recordings);  // an address of its own: a first visit
      t.after(() => own.close());
      const page = await pageFor(t, browser, own.url);
      await page.waitFor('the site kept for offline play', () => document.body.dataset.offline === '1', 10000);
      own.close();
      await page.evaluate(() => {
        window.zeptBeforeReload = true;
        setTimeout(() => location.reload());
      });
      await until('the page loaded again', () => page.evaluate(() => !window.zeptBeforeReload &&
        document.body.dataset.ready === '1').catch(() => false), 15000);  // false between the two loads
      await page.clickAt(480, 360);
      await titlePage(page);
      await page.press('F2');
      await ended(page, 5000);
      assert.equal(await page.attribute('body', 'data-exit-status'), '0');
    });
  });
}

// Browsers with a feature taken away, as Chromium with a script that runs before the page's.
describe('chromium, with features taken away:', () => {
  let browser;
  before(async () => { browser = await ENGINES.chromium.launch(); });
  after(async () => browser?.close());

  it('without JavaScript Promise Integration plays the other build, to the native figures', async (t) => {
    const native = await nativeRecording('other.rec', DEMO_SCRIPT);
    for (const path of ['/zept.wasm', '/zept-asyncify.wasm']) delete server.sent[path];
    const page = await pageFor(t, browser, `${server.url}?timedemo=other.rec`,
      { initScript: () => { delete WebAssembly.Suspending; } });
    await ended(page, 60000);
    assert.deepEqual(figuresWithoutWall(await page.text('#figures')), native);
    assert.ok(server.sent['/zept-asyncify.wasm'] > 0, 'the other build was loaded');
    assert.equal(server.sent['/zept.wasm'], undefined, 'only the one build was loaded');
    assert.equal(await page.text('#sound-status'), '', 'the player is told nothing about it');
    assert.deepEqual(await page.problemsSeen(), []);
  });

  it('without WebAssembly says which browsers can run it, its controls disabled', async (t) => {
    const page = await browser.open(server.url, { initScript: () => { delete window.WebAssembly; } });
    t.after(() => page.close());
    await page.waitFor('the notice', () => document.getElementById('notice-text').textContent !== 'Loading…', 5000);
    assert.equal(await page.text('#notice-text'), 'This browser cannot run zept.');
    assert.match(await page.text('#notice-detail'), /^zept plays in current versions of Chrome, Edge, Firefox, Safari/);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#bar button, #bar input')]
      .filter((c) => !c.disabled).map((c) => c.id)), []);
    await page.clickAt(480, 360);
    await page.press('Space');
    assert.equal(await page.text('#notice-text'), 'This browser cannot run zept.');
  });

  it('whose sound cannot start plays without sound and says why', async (t) => {
    const page = await pageFor(t, browser, server.url, { initScript: () => {
      window.AudioContext = class { constructor() { throw new Error('no audio device'); } };
    } });
    await page.clickAt(480, 360);
    await titlePage(page);
    assert.equal(await page.text('#sound-status'), 'No sound: no audio device');
    await page.press('F2');
    await ended(page, 5000);
    assert.equal(await page.attribute('body', 'data-exit-status'), '0');
    assert.deepEqual(await page.problemsSeen(), []);
  });

  it('whose sound never starts (a resume that never settles) says so once, and starts again', async (t) => {
    const page = await pageFor(t, browser, server.url, { initScript: () => {
      AudioContext.prototype.resume = () => new Promise(() => {});
      Object.defineProperty(BaseAudioContext.prototype, 'state', { get: () => 'suspended' });
    } });
    for (let run = 0; run < 2; ++run) {
      if (run === 0) await page.clickAt(480, 360);
      else await page.click('#again');
      await titlePage(page);
      await page.waitFor('the page to say there is no sound',
        () => document.getElementById('sound-status').textContent, 5000);
      assert.equal(await page.text('#sound-status'), 'No sound: the browser plays none (no sound output?)');
      await page.press('F2');
      await ended(page, 5000);
      assert.equal(await page.attribute('body', 'data-exit-status'), '0');
    }
    assert.deepEqual(await page.problemsSeen(), []);
  });

  it('without AudioWorklet plays the speaker through a ScriptProcessor', async (t) => {
    const page = await pageFor(t, browser, server.url, { initScript: () => {
      Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', { get: () => undefined });
    } });
    await page.clickAt(480, 360);
    await page.waitFor('half a second of the tune', () => {
      const f = window.zeptSpeakerFigures;
      return f && f.received > 24000 && f.played > 0 && f.waitMs > 0;
    }, 5000);
    assert.equal(await page.text('#sound-status'), '');
    assert.deepEqual(await page.problemsSeen(), []);
  });
});

describe('the site', () => {
  it('is served gzip-compressed where the browser accepts it, as the build left it', async () => {
    for (const name of ['index.html', 'page.js', 'zept.js', 'zept.wasm', 'zept-asyncify.wasm']) {
      const response = await fetch(`${server.url}${name}`, { headers: { 'Accept-Encoding': 'gzip' } });
      assert.equal(response.headers.get('content-encoding'), 'gzip', name);
      assert.equal(response.headers.get('vary'), 'Accept-Encoding', name);
      // fetch decodes the body itself: compare the bytes a second time, undecoded.
      const original = await readFile(join(SITE, name));
      assert.deepEqual(Buffer.from(await response.arrayBuffer()), original, name);
      assert.deepEqual(gunzipSync(await readFile(join(SITE, `${name}.gz`))), original, name);
      const plain = await fetch(`${server.url}${name}`, { headers: { 'Accept-Encoding': 'identity' } });
      assert.equal(plain.headers.get('content-encoding'), null, name);
      assert.equal(Number(plain.headers.get('content-length')), original.length, name);
    }
  });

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
