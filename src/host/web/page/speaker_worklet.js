// The speaker's samples, played from a ring: the program hands over its samples (48000 Hz) as
// its machine time passes; playback starts once about 20 ms are waiting and keeps the wait
// under 50 ms by dropping the oldest; a ring that runs dry plays silence and fills up again.
// Its figures (samples received, played and dropped, times it ran dry, the wait it keeps) go
// to the page twice a second.
'use strict';

class ZeptSpeakerRing {
  constructor({ sourceRate, outputRate }) {
    this.step = sourceRate / outputRate;  // source samples per output sample
    this.ring = new Float32Array(16384);
    this.mask = this.ring.length - 1;  // positions wrap by the mask of its power-of-two size
    this.reset();
    this.startFill = Math.round(sourceRate * 0.020);
    this.maxFill = Math.round(sourceRate * 0.050);
    this.keepFill = Math.round(sourceRate * 0.030);
    this.sourceRate = sourceRate;
    this.stats = { received: 0, played: 0, dropped: 0, underruns: 0, waitMs: 0 };
    this.waitSum = 0;
    this.waitCount = 0;
  }
  reset() {
    this.read = 0;   // a fractional position, in source samples
    this.write = 0;
    this.playing = false;
  }
  fillLevel() { return this.write - Math.floor(this.read); }
  push(samples) {
    for (let i = 0; i < samples.length; ++i) this.ring[(this.write + i) & this.mask] = samples[i];
    this.write += samples.length;
    this.stats.received += samples.length;
    if (this.fillLevel() > this.maxFill) {
      this.stats.dropped += this.fillLevel() - this.keepFill;
      this.read = this.write - this.keepFill;
    }
  }
  fill(out) {
    if (!this.playing && this.fillLevel() >= this.startFill) this.playing = true;
    if (this.playing) {
      this.waitSum += this.fillLevel();
      ++this.waitCount;
    }
    for (let i = 0; i < out.length; ++i) {
      if (!this.playing || this.fillLevel() < 2) {
        if (this.playing) ++this.stats.underruns;
        this.playing = false;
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
    return { ...this.stats };
  }
}

if (typeof AudioWorkletProcessor !== 'undefined') {
  class ZeptSpeaker extends AudioWorkletProcessor {
    constructor(options) {
      super();
      this.ring = new ZeptSpeakerRing(options.processorOptions);
      this.port.onmessage = (event) => {
        if (event.data === 'reset') this.ring.reset();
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
}
