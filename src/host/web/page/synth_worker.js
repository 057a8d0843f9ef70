// The page's synthesis worker: the speaker's samples of a run nobody listens to (a timedemo),
// made by the synthesiser's own code (zept_synth.js and .wasm) for the sound hash, away from
// the page's thread. It says {ready: true} once its module has loaded, {failed: why} if it
// cannot. Messages: {start: raw}, {ticks: Int32Array}, {finish: true}, answered with
// {hash: [high, low]}.
importScripts('zept_synth.js');

let synth = null;
const waiting = [];

function handle(message) {
  if ('start' in message) {
    synth._zept_synth_start(message.start);
  } else if ('ticks' in message) {
    const at = synth._zept_synth_buffer(message.ticks.length);
    synth.HEAP32.set(message.ticks, at >> 2);
    synth._zept_synth_run();
  } else if ('finish' in message) {
    postMessage({ hash: [synth._zept_synth_hash_high() >>> 0, synth._zept_synth_hash_low() >>> 0] });
  }
}

onmessage = (event) => {
  if (synth) handle(event.data);
  else waiting.push(event.data);
};

createZeptSynth().then((module) => {
  synth = module;
  postMessage({ ready: true });
  for (const message of waiting) handle(message);
  waiting.length = 0;
}, (e) => postMessage({ failed: String(e.message || e) }));
