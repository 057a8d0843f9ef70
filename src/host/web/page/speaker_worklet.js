// The speaker's samples, played from a ring: the program hands over its samples (48000 Hz) as
// its machine time passes; playback starts once about 20 ms are waiting and keeps the wait
// under 50 ms by dropping the oldest; a ring that runs dry plays silence and fills up again.
'use strict';

class ZeptSpeakerRing {
  constructor({ sourceRate, outputRate }) {
    this.step = sourceRate / outputRate;  // source samples per output sample
    this.ring = new Float32Array(16384);
    this.reset();
    this.startFill = Math.round(sourceRate * 0.020);
    this.maxFill = Math.round(sourceRate * 0.050);
    this.keepFill = Math.round(sourceRate * 0.030);
  }
  reset() {
    this.read = 0;   // a fractional position, in source samples
    this.write = 0;
    this.playing = false;
  }
  fillLevel() { return this.write - Math.floor(this.read); }
  push(samples) {
    for (let i = 0; i < samples.length; ++i) this.ring[(this.write + i) & 16383] = samples[i];
    this.write += samples.length;
    if (this.fillLevel() > this.maxFill) this.read = this.write - this.keepFill;
  }
  fill(out) {
    if (!this.playing && this.fillLevel() >= this.startFill) this.playing = true;
    for (let i = 0; i < out.length; ++i) {
      if (!this.playing || this.fillLevel() < 2) {
        this.playing = false;
        out[i] = 0;
        continue;
      }
      const at = Math.floor(this.read), frac = this.read - at;
      const a = this.ring[at & 16383], b = this.ring[(at + 1) & 16383];
      out[i] = a + (b - a) * frac;
      this.read += this.step;
    }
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
      return true;
    }
  }
  registerProcessor('zept-speaker', ZeptSpeaker);
} else {
  self.ZeptSpeakerRing = ZeptSpeakerRing;
}
