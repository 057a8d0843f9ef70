// The page around the program: it starts a run on the first click, key or gamepad button
// (browsers allow sound only after a click, key or tap: a run a gamepad starts plays without
// sound until then), draws the program's picture at the browser's refresh,
// hands the keyboard's events to the program while it has the keyboard, plays the speaker
// through Web Audio, and says when the program has ended.
//
// Address options: ?replay=NAME plays the recording NAME served beside the page at the real
// pace; ?timedemo=NAME plays it as fast as possible and writes the figures into #figures.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const screen = $('screen');
  const pictureArea = $('picture-area');
  const noticeBox = $('notice');
  const noticeText = $('notice-text');
  const noticeDetail = $('notice-detail');
  const noticeActions = $('notice-actions');
  const figures = $('figures');

  const RECORDING_PATH = '/zept.rec';
  const SAMPLE_RATE_HZ = 48000;
  const KEY_CODE_BYTES = 64;  // as web_main.cpp has it

  // --- What this visit asks for ------------------------------------------------------------
  const query = new URLSearchParams(location.search);
  const replayName = query.get('replay');
  const timedemoName = query.get('timedemo');
  // A recording's name: a plain file name beside the page, nothing that leaves its folder.
  const validName = (name) => /^[A-Za-z0-9][A-Za-z0-9._-]*$/.test(name);

  let zept = null;           // the program's module, once loaded
  let running = false;       // a run is in progress
  let recordingReady = false;
  const errors = [];         // the program's messages on standard error during a run

  function notice(text, detail = '', actions = false) {
    noticeText.textContent = text;
    noticeDetail.textContent = detail;
    noticeActions.hidden = !actions;
    $('pause-actions').hidden = true;
    noticeBox.hidden = false;
  }

  // --- Picture ---------------------------------------------------------------------------
  // The canvas is the picture at its own size, drawn once when a new one comes (nothing is
  // drawn at a refresh without one), and the browser scales it to its box: enlarged with
  // nearest-neighbour pixels, so that edges and text stay sharp at any size; shrunk (a box
  // smaller than the picture in either direction) linearly, so that no line is left out.
  const context = canvas.getContext('2d', { alpha: false });
  let imageData = null;
  let shownSerial = -1;
  let boxWidth = 1, boxHeight = 1;  // the picture's box, in the device's own pixels

  function layout() {
    // The largest 4:3 box in the screen area, centred, in the device's own pixels.
    const ratio = window.devicePixelRatio || 1;
    const areaWidth = pictureArea.clientWidth, areaHeight = pictureArea.clientHeight;
    let width = Math.min(areaWidth, areaHeight * 4 / 3);
    let height = width * 3 / 4;
    boxWidth = Math.max(1, Math.round(width * ratio));
    boxHeight = Math.max(1, Math.round(height * ratio));
    width = boxWidth / ratio;
    height = boxHeight / ratio;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.style.left = (areaWidth - width) / 2 + 'px';
    canvas.style.top = (areaHeight - height) / 2 + 'px';
    scaling();
  }
  new ResizeObserver(layout).observe(pictureArea);
  window.addEventListener('resize', layout);

  function scaling() {
    if (!imageData) return;
    const enlarged = boxWidth >= imageData.width && boxHeight >= imageData.height;
    const rendering = enlarged ? 'pixelated' : 'auto';
    if (canvas.style.imageRendering !== rendering) canvas.style.imageRendering = rendering;
  }
  layout();

  // The program's picture of the moment, drawn if it is a new one.
  function showPicture() {
    if (!zept || !running) return;
    const words = zept._zept_picture();
    if (!words) return;
    const at = words >> 2;
    const serial = zept.HEAPU32[at];
    const width = zept.HEAPU32[at + 1], height = zept.HEAPU32[at + 2];
    const rgba = zept.HEAPU32[at + 3];
    if (serial === shownSerial || width === 0) return;
    shownSerial = serial;
    if (imageData?.width !== width || imageData?.height !== height) {
      imageData = new ImageData(width, height);
      canvas.width = width;
      canvas.height = height;
      scaling();
    }
    imageData.data.set(zept.HEAPU8.subarray(rgba, rgba + width * height * 4));
    context.putImageData(imageData, 0, 0);
  }

  // --- Pace --------------------------------------------------------------------------------
  // The program sleeps (library_page.js) whenever machine time has run ahead of the page's
  // clock. A sleep shorter than a refresh ends at the browser's next refresh, and the picture is
  // taken once the machine has run on from there and sleeps again: the machine runs once a
  // refresh, in step with the pictures shown, and hands over its sound once a refresh. A longer
  // sleep, a mere yield (0 ms) and every sleep of a hidden page, which has no refreshes, go by
  // the timer.
  const REFRESH_MS = 1000 / 60;
  let machineWake = null;  // ends the program's sleep at the next refresh
  let pictureAfterRun = false;  // the machine runs from a refresh: its picture once it sleeps
  let samplesWaiting = [];  // the speaker's samples since the program last slept, copied

  function sleep(ms) {
    handSamplesOver();
    if (pictureAfterRun) {
      pictureAfterRun = false;
      // After this microtask, in which the program goes to sleep.
      queueMicrotask(showPicture);
    }
    return new Promise((resolve) => {
      if (ms > 0 && ms < REFRESH_MS && !document.hidden) machineWake = resolve;
      else setTimeout(resolve, ms);
    });
  }
  function handSamplesOver() {
    if (samplesWaiting.length === 0) return;
    let samples = samplesWaiting[0];
    if (samplesWaiting.length > 1) {
      samples = new Int16Array(samplesWaiting.reduce((sum, part) => sum + part.length, 0));
      let at = 0;
      for (const part of samplesWaiting) {
        samples.set(part, at);
        at += part.length;
      }
    }
    samplesWaiting = [];
    if (speaker) feedSpeaker(samples);
  }

  // A page that becomes hidden has no refreshes: a sleep waiting for one ends at once.
  function wakeMachineByTimer() {
    if (!machineWake) return;
    setTimeout(machineWake);
    machineWake = null;
  }

  function frame() {
    requestAnimationFrame(frame);
    if (running) pollGamepads();
    else if (waitsToStart()) startByGamepad();
    const wake = machineWake;
    machineWake = null;
    if (!wake) {
      showPicture();
      return;
    }
    pictureAfterRun = true;
    wake();
  }
  requestAnimationFrame(frame);

  // --- Sound -------------------------------------------------------------------------------
  // The program's speaker samples (48000 Hz, 16 bits) go to an AudioWorklet's ring, in one
  // message each time the program sleeps, played about 20 to 50 ms behind (longer where the page
  // is too slow to keep its pace: speaker_worklet.js); where the browser has no AudioWorklet, to
  // a ScriptProcessor with the same ring. While the speaker is silent the audio context is
  // suspended after half a second, so that the browser's audio threads rest, and resumed by the
  // first samples that sound; it resumes within a few milliseconds, well inside the ring's lead.
  const volume = $('volume');
  const muteButton = $('mute');
  let audioContext = null, gainNode = null, speaker = null;
  const speakerIdle = new ZeptSpeakerIdle(SAMPLE_RATE_HZ);
  let ringFigures = null;  // the ring's latest figures
  let heldReported = 0;    // the silent samples held back, as last reported

  // The speaker's figures for the page's tests and benchmark (window.zeptSpeakerFigures): the
  // ring's, with the silent samples held back while the audio side idles among those received.
  function reportSpeaker() {
    if (!ringFigures) return;
    heldReported = speakerIdle.held;
    window.zeptSpeakerFigures = { ...ringFigures, received: ringFigures.received + speakerIdle.held,
      idleSamples: speakerIdle.held, idleSpells: speakerIdle.spells };
  }
  function feedSpeaker(samples) {
    const step = speakerIdle.take(samples, audioContext.state === 'running');
    if (step === 'hold') {
      // The ring, asleep, reports nothing: the page reports as often as it would.
      if (speakerIdle.held - heldReported >= SAMPLE_RATE_HZ / 2) reportSpeaker();
      return;
    }
    if (step === 'wake') {
      speaker.wake(speakerIdle.rested);
      audioContext.resume().catch(() => {});
    }
    speaker.push(samples);
    if (step === 'idle') {
      // Until the context has stopped, the ring plays out its silence, which is no running dry.
      speaker.drain();
      audioContext.suspend().catch(() => {});
    }
  }
  let muted = localStorage.getItem('zept.muted') === '1';
  volume.value = localStorage.getItem('zept.volume') ?? volume.value;

  function applyVolume() {
    muteButton.setAttribute('aria-pressed', String(muted));
    muteButton.textContent = muted ? 'Unmute' : 'Mute';
    if (gainNode) gainNode.gain.value = muted ? 0 : volume.value / 100;
  }
  muteButton.addEventListener('click', () => {
    muted = !muted;
    localStorage.setItem('zept.muted', muted ? '1' : '0');
    applyVolume();
    backToGame();
  });
  volume.addEventListener('input', () => {
    localStorage.setItem('zept.volume', volume.value);
    applyVolume();
  });
  volume.addEventListener('change', () => backToGame());
  applyVolume();

  // Opened within the start gesture; resolves once the speaker can take samples.
  // Without sound the game plays all the same: the bar says why there is none.
  const soundStatus = $('sound-status');
  async function openAudio() {
    try {
      await openSpeaker();
      if (!speaker) soundStatus.textContent = 'No sound: this browser has no Web Audio';
    } catch (e) {
      speaker = null;
      soundStatus.textContent = `No sound: ${e.message || e}`;
      console.warn('zept: no sound:', e);
    }
  }

  // The audio context is resumed within each start gesture, but never waited for: where the
  // browser has no sound output its resume may never settle. A context that has not started
  // playing a while after the gesture is said so, once; the game plays on without sound.
  const AUDIO_START_MS = 2000;
  function resumeAudio() {
    let started = false;
    const playing = () => {
      if (audioContext.state !== 'running') return;
      started = true;
      if (soundStatus.dataset.silent) {
        soundStatus.textContent = '';
        delete soundStatus.dataset.silent;
      }
    };
    audioContext.resume().then(playing, () => {});
    setTimeout(() => {
      playing();
      if (!started && !soundStatus.textContent) {
        soundStatus.textContent = 'No sound: the browser plays none (no sound output?)';
        soundStatus.dataset.silent = '1';
      }
    }, AUDIO_START_MS);
  }

  // A run that a gamepad started plays without sound until the first key, click or tap that
  // lets the page's sound start, which starts it; the bar says so meanwhile.
  let soundWaits = false;
  function soundLater() {
    soundWaits = true;
    soundStatus.textContent = 'Sound starts at the first key or tap.';
  }
  function soundNow() {
    if (!soundWaits || !running || (navigator.userActivation && !navigator.userActivation.isActive)) return;
    soundWaits = false;
    soundStatus.textContent = '';
    openAudio();
  }
  window.addEventListener('pointerdown', soundNow);
  window.addEventListener('keydown', soundNow);

  async function openSpeaker() {
    if (audioContext) {
      resumeAudio();
      return;
    }
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return;
    try {
      audioContext = new AudioContextType({ sampleRate: SAMPLE_RATE_HZ, latencyHint: 'interactive' });
    } catch (e) {
      audioContext = new AudioContextType({ latencyHint: 'interactive' });
    }
    resumeAudio();
    gainNode = audioContext.createGain();
    gainNode.connect(audioContext.destination);
    applyVolume();
    const options = { sourceRate: SAMPLE_RATE_HZ, outputRate: audioContext.sampleRate };
    if (audioContext.audioWorklet) {
      try {
        await audioContext.audioWorklet.addModule('speaker_worklet.js');
        const node = new AudioWorkletNode(audioContext, 'zept-speaker',
          { numberOfInputs: 0, outputChannelCount: [1], processorOptions: options });
        node.connect(gainNode);
        node.port.onmessage = (event) => {
          ringFigures = event.data;
          reportSpeaker();
        };
        speaker = {
          push(samples) { node.port.postMessage(samples, [samples.buffer]); },
          reset() { node.port.postMessage('reset'); },
          drain() { node.port.postMessage('drain'); },
          wake(rested) { node.port.postMessage({ wake: rested }); },
        };
        return;
      } catch (e) {
        console.warn('zept: no AudioWorklet, playing through a ScriptProcessor:', e);
      }
    }
    const ring = new ZeptSpeakerRing(options);
    const node = audioContext.createScriptProcessor(1024, 0, 1);
    node.onaudioprocess = (event) => {
      ring.fill(event.outputBuffer.getChannelData(0));
      ringFigures = ring.figures();
      reportSpeaker();
    };
    node.connect(gainNode);
    speaker = { push(samples) { ring.push(samples); }, reset() { ring.reset(); }, drain() { ring.drain(); },
      wake(rested) { ring.wake(rested); } };
  }

  // --- Keys --------------------------------------------------------------------------------
  const lockFlags = (event) => (event.key === 'AltGraph' ? 1 : 0) |
    (event.getModifierState('NumLock') ? 2 : 0) | (event.getModifierState('CapsLock') ? 4 : 0) |
    (event.getModifierState('ScrollLock') ? 8 : 0);
  // KeyboardEvent.key when it is one character (one code point), else 0.
  const typedCodePoint = (key) => {
    const codePoint = key.codePointAt(0);
    return key.length === (codePoint > 0xFFFF ? 2 : 1) ? codePoint : 0;
  };
  // Keys on the page's own controls stay theirs (the volume slider's arrows, Enter on a button).
  const onControl = (event) => event.target instanceof HTMLInputElement ||
    event.target instanceof HTMLButtonElement;

  // A key's code or name, into the program's own buffer for the key entry points.
  const keyText = (text) => zept.stringToUTF8(text, zept._zept_key_code(), KEY_CODE_BYTES);

  function keyEvent(event) {
    if (!running || paused || onControl(event) || !event.code) return;
    event.preventDefault();
    if (event.code === 'Escape') {
      if (event.type === 'keydown') pause();
      return;
    }
    keyText(event.code);
    zept._zept_key(event.type === 'keydown' ? 1 : 0,
      event.type === 'keydown' ? typedCodePoint(event.key) : 0, lockFlags(event));
  }
  window.addEventListener('keydown', keyEvent);
  window.addEventListener('keyup', keyEvent);
  const letGo = () => {
    if (running) zept._zept_focus_lost();
    gamepadsLetGo();
  };
  window.addEventListener('blur', letGo);

  // --- Waiting -----------------------------------------------------------------------------
  // While the page is hidden (another tab, a minimised window, a locked phone) or paused by
  // Esc, the machine waits where it is: machine time, its sound and its held keys stop (the
  // front end lets go of them), and it goes on from there when the page is shown and goes on.
  let paused = false;
  function updateWaiting() {
    const waiting = document.hidden || paused;
    if (document.hidden) wakeMachineByTimer();
    if (waiting) {
      gamepadsLetGo();
      if (running && speaker) speaker.drain();
    }
    if (running) zept._zept_page_waits(waiting ? 1 : 0);
  }
  document.addEventListener('visibilitychange', updateWaiting);

  // Esc: the game waits and the page has the keyboard again, its controls a Tab away.
  function pause() {
    if (!running || paused) return;
    paused = true;
    updateWaiting();
    notice('Paused', 'Tab reaches the page\'s controls; a click on the picture goes on.');
    $('pause-actions').hidden = false;
    $('go-on').focus();
  }
  function goOn() {
    if (!paused) return;
    paused = false;
    noticeBox.hidden = true;
    updateWaiting();
    canvas.focus();
  }
  $('go-on').addEventListener('click', goOn);
  // After a control of the bar was used the game has the keyboard again, unless it is paused.
  const backToGame = () => { if (!paused) canvas.focus(); };

  // --- Touch -------------------------------------------------------------------------------
  // On a touch screen the page shows its own controls: Left and Right hold F4 and F5 (repeated
  // as a gamepad's), Pause taps F1, Yes and No type their answer and Enter. A tap on the
  // picture is Space, a key press wherever the game waits for any key. They reach the program
  // as a gamepad's keys do.
  function padKey(name, down) {
    if (!running || paused) return;
    keyText(name);
    zept._zept_pad_key(down ? 1 : 0);
  }
  const tapKeys = (names) => {
    for (const name of names.split(' ')) {
      padKey(name, true);
      padKey(name, false);
    }
  };
  function showTouchControls() {
    if (document.body.classList.contains('touch')) return;
    document.body.classList.add('touch');
    $('touch').hidden = false;
    layout();
  }
  if (matchMedia('(pointer: coarse)').matches) showTouchControls();
  window.addEventListener('touchstart', showTouchControls, { passive: true });

  for (const button of document.querySelectorAll('#touch [data-taps]')) {
    button.addEventListener('click', () => tapKeys(button.dataset.taps));
  }
  for (const button of document.querySelectorAll('#touch [data-holds]')) {
    const key = button.dataset.holds;
    let pointer = null;
    const release = () => {
      if (pointer === null) return;
      pointer = null;
      button.classList.remove('held');
      padKey(key, false);
    };
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      if (pointer !== null || !running) return;
      pointer = event.pointerId;
      button.setPointerCapture(event.pointerId);
      button.classList.add('held');
      padKey(key, true);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      button.addEventListener(type, (event) => { if (event.pointerId === pointer) release(); });
    }
    // Activated without a pointer (a screen reader, the keyboard): one press.
    button.addEventListener('click', (event) => { if (event.detail === 0) tapKeys(key); });
  }
  for (const element of [canvas, ...document.querySelectorAll('#touch button')]) {
    element.addEventListener('contextmenu', (event) => {
      if (document.body.classList.contains('touch')) event.preventDefault();
    });
  }
  canvas.addEventListener('pointerdown', (event) => {
    if (paused) goOn();
    else if (event.pointerType === 'touch' || event.pointerType === 'pen') tapKeys('Space');
  });

  // --- Gamepads ------------------------------------------------------------------------------
  // Polled at every refresh through the Gamepad API: the standard layout's buttons, and the
  // left stick's left and right, by the names of the gamepad map, whose keys the program
  // presses (the d-pad and the stick steer, Start is F1, ...).
  const GAMEPAD_BUTTONS = ['a', 'b', 'x', 'y', 'leftshoulder', 'rightshoulder', 'lefttrigger',
    'righttrigger', 'back', 'start', 'leftstick', 'rightstick', 'dpup', 'dpdown', 'dpleft',
    'dpright', 'guide', 'touchpad'];
  // How far the stick goes to press, and comes back to release (of 1), as the window has it.
  const STICK_PRESS = 16000 / 32767, STICK_RELEASE = 12000 / 32767;
  const padsHeld = new Map();  // gamepad index -> the names of its controls held
  function padControl(name, down) {
    keyText(name);
    zept._zept_pad_control(down ? 1 : 0);
  }
  // The controls of `pad` held now, of those held at the last look (`was`): the stick lets go
  // only once it is back past the point of release.
  function heldControls(pad, was) {
    const now = new Set();
    pad.buttons.forEach((button, i) => {
      if (i < GAMEPAD_BUTTONS.length && button.pressed) now.add(GAMEPAD_BUTTONS[i]);
    });
    const x = pad.axes[0] ?? 0;
    for (const [name, along] of [['stickleft', -x], ['stickright', x]]) {
      if (along >= STICK_PRESS || (was.has(name) && along >= STICK_RELEASE)) now.add(name);
    }
    return now;
  }
  const connectedPads = () => [...navigator.getGamepads()].filter((pad) => pad && pad.connected);
  function pollGamepads() {
    if (paused || document.hidden || !navigator.getGamepads) return;
    const present = new Set();
    for (const pad of connectedPads()) {
      present.add(pad.index);
      const was = padsHeld.get(pad.index) ?? new Set();
      const now = heldControls(pad, was);
      for (const name of was) if (!now.has(name)) padControl(name, false);
      for (const name of now) if (!was.has(name)) padControl(name, true);
      padsHeld.set(pad.index, now);
    }
    // A pad unplugged lets go of what it held.
    for (const [index, held] of padsHeld) {
      if (present.has(index)) continue;
      for (const name of held) padControl(name, false);
      padsHeld.delete(index);
    }
  }
  // A gamepad's button starts a run as the first key does, and as that key is not passed on,
  // what the pads hold then is not: it presses once it has been let go and held again.
  function startByGamepad() {
    if (document.hidden || !navigator.getGamepads) return;
    const pads = connectedPads();
    if (!pads.some((pad) => pad.buttons.some((button) => button.pressed))) return;
    for (const pad of pads) padsHeld.set(pad.index, heldControls(pad, new Set()));
    start({ sound: false });
  }
  // The program has let go of every key (or the run ended): a control still held presses
  // again at the next poll.
  const gamepadsLetGo = () => padsHeld.clear();

  // --- Controls ----------------------------------------------------------------------------
  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else screen.requestFullscreen().catch((e) => console.warn('zept: no fullscreen:', e));
    backToGame();
  });
  // The ready layout of key bindings that makes the arrow keys F4 and F5; a run takes it at
  // its start, and a recording holds the bound keys.
  const arrows = $('arrows');
  arrows.checked = localStorage.getItem('zept.arrows') === '1';
  arrows.addEventListener('change', () => {
    localStorage.setItem('zept.arrows', arrows.checked ? '1' : '0');
  });
  // Whole frames, nothing ever half drawn, unless the faithful picture of every retrace is
  // asked for.
  const faithful = $('faithful');
  faithful.checked = localStorage.getItem('zept.faithful') === '1';
  faithful.addEventListener('change', () => {
    localStorage.setItem('zept.faithful', faithful.checked ? '1' : '0');
    if (running) zept._zept_steady_frames(faithful.checked ? 0 : 1);
    backToGame();
  });
  const keysPanel = $('keys'), keysToggle = $('keys-toggle');
  keysToggle.addEventListener('click', () => {
    keysPanel.hidden = !keysPanel.hidden;
    // Above the bar, however many rows it has.
    keysPanel.style.bottom = `${$('bar').offsetHeight + 4}px`;
    keysToggle.setAttribute('aria-expanded', String(!keysPanel.hidden));
    backToGame();
  });

  $('save').addEventListener('click', () => {
    if (!recordingReady) return;
    const bytes = zept.FS.readFile(RECORDING_PATH);
    const blob = new Blob([bytes], { type: 'text/plain' });
    const link = document.createElement('a');
    const two = (n) => String(n).padStart(2, '0');
    const now = new Date();
    link.download = `zept-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
      `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.rec`;
    link.href = URL.createObjectURL(blob);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });
  $('again').addEventListener('click', () => start());

  // --- Sharing -------------------------------------------------------------------------------
  // A link that replays a run: its recording in the compact form (no clock readings, times as
  // steps), deflated and in base64url, in the link's fragment, so that no server keeps it.
  const SHARE_PREFIX = '#run=';
  const sharedRun = location.hash.startsWith(SHARE_PREFIX) ? location.hash.slice(SHARE_PREFIX.length) : null;
  const SHARED_PATH = '/recordings/shared.rec';

  async function pipeBytes(bytes, stream) {
    const piped = new Blob([bytes]).stream().pipeThrough(stream);
    return new Uint8Array(await new Response(piped).arrayBuffer());
  }
  async function shareLink(path) {
    const argument = heapString(path);
    const compact = zept.UTF8ToString(zept._zept_compact_recording(argument));
    zept._free(argument);
    if (!compact || typeof CompressionStream !== 'function') return null;
    const deflated = await pipeBytes(new TextEncoder().encode(compact), new CompressionStream('deflate-raw'));
    let binary = '';
    for (const byte of deflated) binary += String.fromCharCode(byte);
    const data = btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    return `${location.origin}${location.pathname}${SHARE_PREFIX}${data}`;
  }
  async function offerShareLink(path) {
    const share = $('share');
    share.hidden = true;
    try {
      const link = await shareLink(path);
      if (!link) return;
      share.href = link;
      share.hidden = false;
    } catch (e) {
      console.warn('zept: no link for this game:', e);
    }
  }
  // The shared run from the link's fragment, as a recording to replay.
  async function sharedRecording() {
    const base64 = sharedRun.replace(/-/g, '+').replace(/_/g, '/');
    let binary;
    try {
      binary = atob(base64 + '='.repeat((4 - base64.length % 4) % 4));
    } catch (e) {
      throw new Error('the link\'s game is damaged (not base64url)');
    }
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    let text;
    try {
      text = await pipeBytes(bytes, new DecompressionStream('deflate-raw'));
    } catch (e) {
      throw new Error('the link\'s game is damaged or cut short');
    }
    zept.FS.mkdirTree('/recordings');
    zept.FS.writeFile(SHARED_PATH, text);
    return SHARED_PATH;
  }

  // The time of day now as --clock takes it: a run's clock runs on with machine time, so that
  // its recording's clock readings need not travel in a link.
  function clockNow() {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `${two(now.getHours())}:${two(now.getMinutes())}:${two(now.getSeconds())}.` +
      two(Math.floor(now.getMilliseconds() / 10));
  }

  // --- Runs --------------------------------------------------------------------------------
  // A string as UTF-8 on the program's heap, for an entry point; the caller frees it.
  function heapString(text) {
    const bytes = text.length * 4 + 1;
    const address = zept._malloc(bytes);
    zept.stringToUTF8(text, address, bytes);
    return address;
  }

  // A recording is read as the program reads its files, to at most 16 MiB: a larger one is
  // refused by its announced length (asked for first, so that nothing of it is downloaded), or
  // once its body has passed the limit, and its download is let go.
  const MAX_RECORDING_BYTES = 16 << 20;
  // A compressed body's length is not the recording's.
  const announcedTooLarge = (response) => !response.headers.get('Content-Encoding') &&
    Number(response.headers.get('Content-Length')) > MAX_RECORDING_BYTES;
  async function fetchRecording(name) {
    if (!validName(name)) throw new Error(`"${name}" is not a recording's file name`);
    const url = encodeURIComponent(name);
    const tooLarge = () => new Error(`${name}: the recording is larger than 16 MiB, the most that is read`);
    const head = await fetch(url, { method: 'HEAD' }).catch(() => null);
    if (head?.ok && announcedTooLarge(head)) throw tooLarge();
    const download = new AbortController();
    const response = await fetch(url, { signal: download.signal });
    if (!response.ok) throw new Error(`cannot read recording ${name}: ${response.status} ${response.statusText}`);
    if (announcedTooLarge(response)) {
      download.abort();
      throw tooLarge();
    }
    const reader = response.body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > MAX_RECORDING_BYTES) {
        download.abort();
        throw tooLarge();
      }
      parts.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    const path = '/recordings/' + name;
    zept.FS.mkdirTree('/recordings');
    zept.FS.writeFile(path, bytes);
    return path;
  }

  // `sound`: the run's sound starts with it (a click or key started it), or at the first click,
  // key or tap (a gamepad did).
  async function start({ sound = true } = {}) {
    if (running || !zept) return;
    running = true;
    paused = false;
    recordingReady = false;
    errors.length = 0;
    figures.value = '';
    noticeBox.hidden = true;
    canvas.focus();
    let args;
    try {
      if (timedemoName !== null) {
        // Without its synthesis worker (its files did not load) the run makes the samples for
        // the sound hash on the page's thread, as where there are no workers.
        await zept.zeptSynth?.ready.catch(() => {
          zept.zeptSynth.worker.terminate();
          delete zept.zeptSynth;
        });
        args = ['--timedemo', await fetchRecording(timedemoName)];
      } else {
        if (sound) await openAudio();
        else soundLater();
        if (replayName !== null) {
          args = ['--replay', await fetchRecording(replayName)];
        } else if (sharedRun !== null) {
          args = ['--replay', await sharedRecording()];
        } else {
          args = ['--record', RECORDING_PATH, '--clock', clockNow()];
          if (arrows.checked) args.push('--keys', 'arrows');  // a replay plays the recorded keys
        }
      }
    } catch (e) {
      running = false;
      notice('The program could not start.', String(e.message || e), true);
      $('save').hidden = true;
      return;
    }
    if (speaker) speaker.reset();
    speakerIdle.reset();
    shownSerial = -1;
    const argument = heapString(args.join('\n'));
    let status;
    try {
      const run = runProgram(argument, faithful.checked ? 0 : 1);
      // The run has given the page its thread back for the first time: a page hidden as the
      // run starts waits from here (a timer would be held back while the page is hidden).
      updateWaiting();
      status = await run;
    } catch (e) {
      errors.push(`zept: the program failed: ${e.message || e}`);
      status = 1;
    }
    zept._free(argument);
    handSamplesOver();
    if (speaker) speaker.drain();
    running = false;
    paused = false;
    gamepadsLetGo();
    if (soundWaits) {
      soundWaits = false;
      soundStatus.textContent = '';
    }
    recordingReady = replayName === null && timedemoName === null && status === 0;
    $('save').hidden = !recordingReady;
    $('share').hidden = true;
    if (status === 0) offerShareLink(args[1]);
    notice('The program has ended.', errors.join('\n') || (status !== 0 ? `exit status ${status}` : ''), true);
    document.body.dataset.exitStatus = String(status);
  }

  // The page waits for the click, key or gamepad button that starts its first run (after a
  // run, "Start again" starts the next).
  const waitsToStart = () => zept && !running && noticeActions.hidden;
  // The first click anywhere or key starts a run; that key is not passed on.
  function gesture(event) {
    if (!waitsToStart()) return;
    // Tab moves the focus, as on any page; keys on the page's controls are theirs.
    if (event.type === 'keydown' && (event.key === 'Tab' || onControl(event))) return;
    if (event.type === 'keydown') {
      event.preventDefault();
      event.stopPropagation();
    }
    start();
  }
  window.addEventListener('pointerdown', gesture);
  window.addEventListener('keydown', gesture, { capture: true });

  // --- Offline -----------------------------------------------------------------------------
  // The site's service worker keeps it for offline play (index.html installs it). When a new
  // version of the site takes over from the one this page came from, a page that has not started
  // a run loads again, so that it is the new version that plays. On the first visit the worker
  // has kept every file as it passed (the page's scripts waited until it controlled the page);
  // once the program (and a timedemo's synthesis worker) has loaded, the page asks it to keep the
  // files that came before (keepSite); then (or at once on a later visit) the body's data-offline
  // is 1.
  if ('serviceWorker' in navigator && !zeptFirstVisit) {
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (!running && noticeActions.hidden) location.reload();
    });
  }
  async function keepSite() {
    const worker = navigator.serviceWorker?.controller;
    if (!worker) return;  // none to be had (index.html has said why), or a reload that bypassed it
    if (zeptFirstVisit) {
      await zept.zeptSynth?.ready;
      // The files this page has loaded and its synthesis worker's, if it has one; not the icons
      // (the game plays without them: the worker keeps one that a later visit fetches through it).
      const folder = new URL('./', location.href);
      const synthesis = zept.zeptSynth ? ['synth_worker.js', 'zept_synth.js', 'zept_synth.wasm'] : [];
      const loaded = new Set(['./', ...synthesis]);
      for (const entry of performance.getEntriesByType('resource')) {
        const url = new URL(entry.name);
        if (url.origin !== folder.origin || !url.pathname.startsWith(folder.pathname)) continue;
        const name = url.pathname.slice(folder.pathname.length);
        if (!name.startsWith('icons/')) loaded.add(name);
      }
      const answer = await new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = (event) => resolve(event.data);
        worker.postMessage({ keep: [...loaded] }, [channel.port2]);
      });
      if (!answer.kept) throw new Error(answer.error);
    }
    document.body.dataset.offline = '1';
  }

  // The program's blocking steps give the browser its thread back through its sleep import.
  // Where the browser has WebAssembly's JavaScript Promise Integration, the page makes the
  // import suspending and the run's export promising, and the program's stack waits as it is
  // (zept.js, which also takes WebAssembly's exception handling, as every browser with the
  // first has); elsewhere the program's Asyncify build, which needs no more than WebAssembly
  // itself, unwinds its stack at a sleep and winds it up again after (zept-asyncify.js).
  const canRun = typeof WebAssembly === 'object' && typeof WebAssembly.instantiate === 'function';
  const canSuspend = canRun && typeof WebAssembly.Suspending === 'function' &&
    typeof WebAssembly.promising === 'function';
  // zept_run, a promise of the run's exit status.
  let runProgram = null;
  const arrivedBytes = (response) => {
    if (!response.ok) throw new Error(`${response.url}: ${response.status} ${response.statusText}`);
    return response.arrayBuffer();
  };
  function instantiateWasm(imports, receiveInstance) {
    imports.env.zept_page_sleep = new WebAssembly.Suspending(imports.env.zept_page_sleep);
    imports.env.zept_synth_finish = new WebAssembly.Suspending(imports.env.zept_synth_finish);
    const ready = ({ instance, module }) => {
      const exports = { ...instance.exports, zept_run: WebAssembly.promising(instance.exports.zept_run) };
      receiveInstance({ exports }, module);
    };
    WebAssembly.instantiateStreaming(fetch('zept.wasm'), imports)
      .catch(() => fetch('zept.wasm').then(arrivedBytes)
        .then((bytes) => WebAssembly.instantiate(bytes, imports)))
      .then(ready, (e) => notice('The program could not be loaded.',
        `zept.wasm: ${e.message || e}. Reload the page to try again.`));
    return {};
  }

  if (document.body.dataset.loadFailed) return;  // said so already
  if (!canRun) {
    notice('This browser cannot run zept.',
      'zept plays in current versions of Chrome, Edge, Firefox, Safari and other browsers built on them.');
    for (const control of document.querySelectorAll('#bar button, #bar input')) control.disabled = true;
    return;
  }
  const program = document.createElement('script');
  program.src = canSuspend ? 'zept.js' : 'zept-asyncify.js';
  program.onerror = () => zeptLoadFailed(canSuspend ? 'zept.js' : 'zept-asyncify.js');
  program.onload = () => createZept({
    ...(canSuspend ? { instantiateWasm } : {}),
    print: (line) => {
      if (line.startsWith('frames ')) figures.value = line;
      console.log(line);
    },
    printErr: (line) => {
      errors.push(line);
      console.warn(line);
    },
  }).then((module) => {
    zept = module;
    runProgram = canSuspend ? (argument, steady) => zept._zept_run(argument, steady)
      : (argument, steady) => zept.ccall('zept_run', 'number', ['number', 'number'],
        [argument, steady], { async: true });
    zept.zeptPage = { sleep, samples: (samples) => { if (speaker) samplesWaiting.push(samples.slice()); } };
    // Where nobody listens (a timedemo) the speaker's samples are made for their hash by a
    // worker of their own (synth_worker.js), beside the program: on a timedemo's page alone, the
    // only runs that ask for it, so that no other visit downloads it.
    if (typeof Worker === 'function' && timedemoName !== null) {
      // The worker is made now, so that its module is ready by the time the run needs it.
      const worker = new Worker('synth_worker.js');
      zept.zeptSynth = {
        worker,
        // Its module loaded (and so kept for offline play: keepSite), or a message why not.
        ready: new Promise((resolve, reject) => {
          const settle = (event) => {
            worker.removeEventListener('message', settle);
            worker.removeEventListener('error', settle);
            if (event.data?.ready) {
              resolve();
              return;
            }
            if (event.type === 'error') event.preventDefault();  // keepSite says so
            const why = event.data?.failed ?? (event.message || 'synth_worker.js did not arrive');
            reject(new Error(`the synthesis worker did not load: ${why}`));
          };
          worker.addEventListener('message', settle);
          worker.addEventListener('error', settle);
        }),
        hash: [0, 0],
        start(raw) { this.worker.postMessage({ start: raw }); },
        ticks(ticks) { this.worker.postMessage({ ticks }, [ticks.buffer]); },
        finish() {
          return new Promise((resolve) => {
            this.worker.onmessage = (event) => {
              if (!event.data.hash) return;
              this.hash = event.data.hash;
              resolve();
            };
            this.worker.postMessage({ finish: true });
          });
        },
      };
    }
    // Machine time of the run in progress, in seconds: what the page's figures and tests read.
    window.zeptMachineSeconds = () => zept._zept_machine_seconds();
    document.body.dataset.ready = '1';
    keepSite()
      .catch((e) => console.warn('zept: the site is not kept for offline play:', e));
    if (timedemoName !== null) start();
    else notice('click or press a key to start');
  }, (e) => notice('The program could not be loaded.', String(e)));
  document.body.appendChild(program);
})();
