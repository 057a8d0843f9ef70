// The speaker's ring (page/speaker_worklet.js) on its own, in Node: its lead when the samples
// come in time, when they come late (a page too slow for its pace), when they stop for now,
// and its samples; and the page's watch that lets the audio side idle while the speaker is
// silent.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { describe, it } from 'node:test';
import vm from 'node:vm';

const source = await readFile(new URL('../page/speaker_worklet.js', import.meta.url), 'utf8');
const scope = { self: {} };
vm.runInNewContext(source, scope);
const { ZeptSpeakerIdle, ZeptSpeakerRing } = scope.self;

const RATE = 48000;
const BLOCK = 128;  // an audio thread's block
const samplesOf = (ms) => Math.round(RATE * ms / 1000);
// A ring at its least lead (20 ms): the one a page has once its first seconds are behind it.
function settledRing() {
  const ring = new ZeptSpeakerRing({ sourceRate: RATE, outputRate: RATE });
  ring.setLead(ZeptSpeakerRing.LEAD_MS);
  return ring;
}

// A ring played for `seconds`, fed as the page feeds it: batches of `batchMs` that keep the
// samples made at most a batch ahead of the time played; after every `gapEvery`th batch the
// page stalls for `gapMs`, and then makes up what it owes in one go.
function play({ seconds, batchMs = 16, gapMs = 0, gapEvery = 0, ring = settledRing() }) {
  const out = new Float32Array(BLOCK);
  let made = 0, batches = 0, stalledUntil = 0;
  for (let now = 0; now < seconds * RATE; now += BLOCK) {
    while (now >= stalledUntil && made < now + samplesOf(batchMs)) {
      ring.push(new Int16Array(samplesOf(batchMs)));
      made += samplesOf(batchMs);
      if (gapEvery && ++batches % gapEvery === 0) stalledUntil = now + samplesOf(gapMs);
    }
    ring.fill(out);
  }
  return ring;
}

describe('the speaker\'s ring', () => {
  it('starts with a lead of 40 ms and takes it back to 20 ms after calm play', () => {
    const started = () => new ZeptSpeakerRing({ sourceRate: RATE, outputRate: RATE });
    // A page's first seconds stall for longer than the least lead (30 ms once a second).
    const first = play({ seconds: 5, gapMs: 30, gapEvery: 60, ring: started() }).figures();
    assert.deepEqual({ underruns: first.underruns, leadMs: first.leadMs }, { underruns: 0, leadMs: 40 });
    assert.equal(play({ seconds: 21, ring: started() }).figures().leadMs, 30);
    assert.equal(play({ seconds: 41, ring: started() }).figures().leadMs, 20);
  });

  it('keeps its lead of 20 ms while the samples come in time', () => {
    const f = play({ seconds: 5 }).figures();
    assert.equal(f.underruns, 0);
    assert.equal(f.leadMs, 20);
    assert.ok(f.waitMs >= 16 && f.waitMs <= 50, `${f.waitMs} ms`);
  });

  it('doubles its lead each time it runs dry while the samples come late, up to 160 ms', () => {
    // Table: how late the samples come (a gap after every 30th batch), the lead that then
    // keeps them flowing, and how many times the ring ran dry to get there.
    for (const { gapMs, leadMs, underruns } of [
      { gapMs: 30, leadMs: 40, underruns: 1 },
      { gapMs: 70, leadMs: 80, underruns: 2 },
      { gapMs: 140, leadMs: 160, underruns: 3 },
    ]) {
      const f = play({ seconds: 15, gapMs, gapEvery: 30 }).figures();
      assert.equal(f.leadMs, leadMs, `a gap of ${gapMs} ms`);
      assert.equal(f.underruns, underruns, `a gap of ${gapMs} ms`);
    }
    // Longer gaps than the longest lead: it stays at that.
    assert.equal(play({ seconds: 10, gapMs: 400, gapEvery: 30 }).figures().leadMs, 160);
  });

  it('takes its lead back by 10 ms after each 20 s of play without running dry', () => {
    const ring = settledRing();
    const out = new Float32Array(BLOCK);
    ring.push(new Int16Array(samplesOf(30)));
    for (let i = 0; i < 20; ++i) ring.fill(out);  // runs dry: 40 ms
    assert.equal(ring.figures().leadMs, 40);
    const leadAfter = (seconds) => {
      for (let played = 0; played < seconds * RATE; played += BLOCK) {
        if (ring.fillLevel() < samplesOf(50)) ring.push(new Int16Array(samplesOf(10)));
        ring.fill(out);
      }
      return ring.figures().leadMs;
    };
    assert.equal(leadAfter(19), 40);
    assert.equal(leadAfter(2), 30);
    assert.equal(leadAfter(20), 20);
    assert.equal(leadAfter(40), 20, 'never below 20 ms');
    assert.equal(ring.figures().underruns, 1);
  });

  it('plays out what it holds when the samples stop for now, and does not count it as running dry', () => {
    const ring = settledRing();
    const out = new Float32Array(BLOCK);
    ring.push(new Int16Array(samplesOf(30)).fill(16384));
    ring.drain();
    let heard = 0;
    for (let i = 0; i < 40; ++i) {
      ring.fill(out);
      heard += out.filter((s) => s === 0.5).length;
    }
    assert.equal(heard, samplesOf(30) - 1);  // the last is only ever interpolated towards
    assert.deepEqual({ underruns: ring.figures().underruns, leadMs: ring.figures().leadMs },
      { underruns: 0, leadMs: 20 });
    // Samples that come again end the drain: running dry counts once more.
    ring.push(new Int16Array(samplesOf(30)));
    for (let i = 0; i < 40; ++i) ring.fill(out);
    assert.equal(ring.figures().underruns, 1);
  });

  it('plays 16-bit samples as -1 to 1, and drops the oldest beyond 30 ms over its lead', () => {
    const ring = settledRing();
    const out = new Float32Array(4);
    ring.push(Int16Array.from([-32768, 16384, -16384, 32767, ...new Array(samplesOf(20)).fill(0)]));
    ring.fill(out);
    assert.deepEqual([...out], [-1, 0.5, -0.5, 32767 / 32768]);
    ring.push(new Int16Array(samplesOf(60)));
    assert.equal(ring.fillLevel(), samplesOf(30));
    assert.equal(ring.figures().dropped, samplesOf(20) + samplesOf(60) - samplesOf(30));
  });

  it('gives the wait of its first sample each time it starts playing', () => {
    const ring = settledRing();
    const out = new Float32Array(BLOCK);
    // Fed a batch of 16 ms at a time, it starts once it holds its lead of 20 ms: with 32 ms.
    ring.push(new Int16Array(samplesOf(16)));
    ring.fill(out);
    assert.equal(ring.figures().played, 0);
    ring.push(new Int16Array(samplesOf(16)));
    ring.fill(out);
    assert.equal(ring.figures().onsetMs, 32);
    // Started afresh with more than its lead at once (the audio side was slow to come back).
    ring.reset();
    ring.push(new Int16Array(samplesOf(45)));
    ring.fill(out);
    assert.equal(ring.figures().onsetMs, 45);
  });

  it('starts afresh when the audio side wakes from a rest, and counts the rest as calm play', () => {
    const ring = new ZeptSpeakerRing({ sourceRate: RATE, outputRate: RATE });
    const out = new Float32Array(BLOCK);
    ring.push(new Int16Array(samplesOf(60)));
    ring.fill(out);
    // What the ring held before its rest is not played after it.
    ring.wake(samplesOf(15000));
    assert.deepEqual({ fill: ring.fillLevel(), playing: ring.playing }, { fill: 0, playing: false });
    assert.equal(ring.figures().leadMs, 40);
    // 15 s of rest and 5 s of play (from its lead on) make the 20 s of calm play that take
    // 10 ms of lead back.
    play({ seconds: 4.9, ring });
    assert.equal(ring.figures().leadMs, 40);
    play({ seconds: 0.2, ring });
    assert.equal(ring.figures().leadMs, 30);
    assert.equal(ring.figures().underruns, 0);
  });
});

describe('the speaker\'s idle watch', () => {
  const BATCH = samplesOf(16);
  const silence = () => new Int16Array(BATCH);
  const sound = (at) => {
    const samples = new Int16Array(BATCH);
    samples[at] = 1000;
    return samples;
  };
  // Batches of 16 ms (nearly 31 make the half second), as the page hands them over.
  const steps = (watch, batches, canIdle = true) => batches.map((samples) => watch.take(samples, canIdle));

  it('idles after half a second of silence, holds the silence back, and wakes at the first sound', () => {
    const watch = new ZeptSpeakerIdle(RATE);
    const taken = steps(watch, [sound(0), ...Array.from({ length: 32 }, silence), sound(BATCH - 1), silence()]);
    // The first batch's silence after its sound counts: with 31 batches more, half a second.
    assert.deepEqual(taken.slice(0, 31), new Array(31).fill('play'));
    assert.deepEqual(taken.slice(31), ['idle', 'hold', 'wake', 'play']);
    assert.deepEqual({ held: watch.held, spells: watch.spells, rested: watch.rested }, { held: BATCH, spells: 1, rested: BATCH });
    // A second spell: its rest is its own, the silence held back in all spells adds up.
    steps(watch, Array.from({ length: 34 }, silence));
    assert.deepEqual({ held: watch.held, spells: watch.spells, rested: watch.rested },
      { held: 4 * BATCH, spells: 2, rested: 3 * BATCH });
  });

  it('counts silence from the last sample that sounds, within a batch too', () => {
    // Table: where the last sound of the first batch lies, and the batches it takes to idle.
    for (const { at, batches } of [{ at: 0, batches: 31 }, { at: BATCH - 1, batches: 32 }]) {
      const watch = new ZeptSpeakerIdle(RATE);
      const taken = steps(watch, [sound(at), ...Array.from({ length: 40 }, silence)]);
      assert.equal(taken.indexOf('idle'), batches, `the last sound at ${at}`);
    }
  });

  it('does not idle where it cannot, nor after a new run began', () => {
    const watch = new ZeptSpeakerIdle(RATE);
    assert.ok(!steps(watch, Array.from({ length: 40 }, silence), false).includes('idle'), 'a context that does not play');
    assert.equal(watch.take(silence(), true), 'idle');
    watch.reset();
    assert.deepEqual(steps(watch, [silence(), sound(0)]), ['play', 'play'], 'a run starts playing');
  });
});
