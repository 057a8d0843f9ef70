// The speaker's samples, played from a ring: the program hands over its samples (48000 Hz,
// 16 bits) as its machine time passes; playback starts once the ring holds its lead and keeps
// the wait under the lead and 30 ms more by dropping the oldest; a ring that runs dry plays
// silence and fills up to its lead again. A ring starts with a lead of 40 ms, for the page's
// first seconds, its slowest. A ring that runs dry while the samples still come (a page too
// slow to keep its pace, as on a throttled processor) doubles its lead, up to 160 ms; after
// 20 s of play without running dry it takes its lead back by 10 ms at a time, down to 20 ms.
// Where the page says the samples stop for now (the run ends, the page waits) the ring plays
// out what it has and runs dry without counting it, nor changing its lead.
// Its figures (samples received, played and dropped, times it ran dry, the wait it keeps, its
// lead, the wait of the first sample when it last started playing) go to the page twice a
// second.
//
// The page's side of it (ZeptSpeakerIdle): once the speaker has been silent for half a second,
// the audio side idles (the page suspends its audio context, which stops the browser's audio
// threads) and the silent samples are counted, not played; the first that sound wake it, and the
// ring starts afresh with them, the rest counted as calm play.
'use strict';

class ZeptSpeakerRing {
  static LEAD_MS = 20;
  // The lead a ring starts with: a page's first seconds are its slowest (the browser compiles
  // and warms the program up), so it starts as one that has run dry once, and takes it back
  // after calm play.
  static START_LEAD_MS = 40;
  static MAX_LEAD_MS = 160;
  static MARGIN_MS = 30;   // above the lead, the oldest samples are dropped
  static KEEP_MS = 10;     // above the lead, kept when some are dropped
  static CALM_S = 20;      // of play without running dry, for 10 ms less of lead
  static CALM_STEP_MS = 10;

  constructor({ sourceRate, outputRate }) {
    this.step = sourceRate / outputRate;  // source samples per output sample
    this.ring = new Float32Array(16384);  // 341 ms, more than the longest lead and its margin
    this.mask = this.ring.length - 1;  // positions wrap by the mask of its power-of-two size
    this.sourceRate = sourceRate;
    this.outputRate = outputRate;
    this.reset();
    this.setLead(ZeptSpeakerRing.START_LEAD_MS);
    this.calmSamples = 0;  // output samples played since the ring last ran dry
    this.stats = { received: 0, played: 0, dropped: 0, underruns: 0, waitMs: 0, leadMs: this.leadMs, onsetMs: 0 };
    this.waitSum = 0;
    this.waitCount = 0;
  }
  samplesOf(ms) { return Math.round(this.sourceRate * ms / 1000); }
  setLead(ms) {
    this.leadMs = ms;
    this.startFill = this.samplesOf(ms);
    this.maxFill = this.samplesOf(ms + ZeptSpeakerRing.MARGIN_MS);
    this.keepFill = this.samplesOf(ms + ZeptSpeakerRing.KEEP_MS);
  }
  reset() {
    this.read = 0;   // a fractional position, in source samples
    this.write = 0;
    this.playing = false;
    this.ending = false;
  }
  // The samples stop for now: what the ring holds is played out, and its running dry is no
  // sign of a slow page.
  drain() { this.ending = true; }
  fillLevel() { return this.write - Math.floor(this.read); }
  // 16-bit samples.
  push(samples) {
    for (let i = 0; i < samples.length; ++i) this.ring[(this.write + i) & this.mask] = samples[i] / 32768;
    this.write += samples.length;
    this.ending = false;
    this.stats.received += samples.length;
    if (this.fillLevel() > this.maxFill) {
      this.stats.dropped += this.fillLevel() - this.keepFill;
      this.read = this.write - this.keepFill;
    }
  }
  ranDry() {
    this.playing = false;
    if (this.ending) return;
    ++this.stats.underruns;
    this.calmSamples = 0;
    this.setLead(Math.min(2 * this.leadMs, ZeptSpeakerRing.MAX_LEAD_MS));
  }
  // `samples` more output samples of play without running dry.
  calm(samples) {
    this.calmSamples += samples;
    if (this.calmSamples >= ZeptSpeakerRing.CALM_S * this.outputRate && this.leadMs > ZeptSpeakerRing.LEAD_MS) {
      this.calmSamples = 0;
      this.setLead(Math.max(this.leadMs - ZeptSpeakerRing.CALM_STEP_MS, ZeptSpeakerRing.LEAD_MS));
    }
  }
  // The audio side plays again after a rest through `rested` samples of silence: the ring starts
  // afresh, and the rest counts as calm play (the page kept its pace through it).
  wake(rested) {
    this.reset();
    this.calm(Math.round(rested / this.step));
  }
  fill(out) {
    if (!this.playing && this.fillLevel() >= this.startFill) {
      this.playing = true;
      this.stats.onsetMs = 1000 * this.fillLevel() / this.sourceRate;
    }
    if (this.playing) {
      this.waitSum += this.fillLevel();
      ++this.waitCount;
      this.calm(out.length);
    }
    for (let i = 0; i < out.length; ++i) {
      if (this.playing && this.fillLevel() < 2) this.ranDry();
      if (!this.playing) {
        out[i] = 0;
        continue;
      }
      ++this.stats.played;
      const at = Math.floor(this.read), frac = this.read - at;
      const a = this.ring[at & this.mask], b = this.ring[(at + 1) & this.mask];
      out[i] = a + (b - a) * frac;
      this.read += this.step;
    }
  }
  // The figures so far; the wait is the average of the samples waiting while playing.
  figures() {
    if (this.waitCount > 0) this.stats.waitMs = 1000 * this.waitSum / this.waitCount / this.sourceRate;
    this.stats.leadMs = this.leadMs;
    return { ...this.stats };
  }
}

// Whether the audio side may idle, from the samples the page hands over: take() says what to do
// with each batch: 'play' it; 'idle' (play it, then let the audio side idle: half a second of
// silence has passed, so the ring holds nothing that sounds); 'hold' (silent while idling: it is
// counted, not played); 'wake' (it sounds: the audio side plays again, from a ring started
// afresh, and plays it; `rested` is the silence held back in the spell). The audio side idles
// only where the caller says it can (its context plays).
class ZeptSpeakerIdle {
  static IDLE_AFTER_MS = 500;

  constructor(sourceRate) {
    this.idleAfter = Math.round(sourceRate * ZeptSpeakerIdle.IDLE_AFTER_MS / 1000);
    this.held = 0;    // silent samples not played while idling
    this.rested = 0;  // of them, in the latest spell
    this.spells = 0;  // times it has idled
    this.reset();
  }
  // A run starts: its samples play.
  reset() {
    this.silent = 0;  // samples at zero since the speaker last sounded
    this.idling = false;
  }
  take(samples, canIdle) {
    let end = samples.length;
    while (end > 0 && samples[end - 1] === 0) --end;
    this.silent = end > 0 ? samples.length - end : this.silent + samples.length;
    if (this.idling) {
      if (end === 0) {
        this.held += samples.length;
        this.rested += samples.length;
        return 'hold';
      }
      this.idling = false;
      return 'wake';
    }
    if (this.silent < this.idleAfter || !canIdle) return 'play';
    this.idling = true;
    this.rested = 0;
    ++this.spells;
    return 'idle';
  }
}

if (typeof AudioWorkletProcessor !== 'undefined') {
  class ZeptSpeaker extends AudioWorkletProcessor {
    constructor(options) {
      super();
      this.ring = new ZeptSpeakerRing(options.processorOptions);
      this.port.onmessage = (event) => {
        if (event.data === 'reset') this.ring.reset();
        else if (event.data === 'drain') this.ring.drain();
        else if (event.data.wake !== undefined) this.ring.wake(event.data.wake);
        else this.ring.push(event.data);
      };
    }
    process(inputs, outputs) {
      this.ring.fill(outputs[0][0]);
      this.blocks = (this.blocks ?? 0) + 1;
      if (this.blocks % 188 === 0) this.port.postMessage(this.ring.figures());  // 0.5 s of 128
      return true;
    }
  }
  registerProcessor('zept-speaker', ZeptSpeaker);
} else {
  self.ZeptSpeakerRing = ZeptSpeakerRing;
  self.ZeptSpeakerIdle = ZeptSpeakerIdle;
}
