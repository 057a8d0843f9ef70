/*
 * Batches of tone frequencies pass through a queue under one mutex: handOver() appends at the back
 * and run() takes from the front, so samples come out in tick order. Two condition variables pace
 * the threads: ready wakes the worker, room wakes a producer held up by a full queue. finish()
 * sends the partial batch, marks the queue closing and joins the worker before it reads the hash.
 */
#include "host/sound/background_synth.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "host/core/fnv1a.h"
#include "host/sound/synth.h"
#include "host/sound/wav_writer.h"

namespace zept::host {
namespace {
constexpr size_t MAX_WAITING = 8;  // batches the worker may be behind
}  // namespace

struct BackgroundSynth::Worker {
  Worker(SpeakerResponse response, WavWriter* wavFile)
      : synth(SYNTH_SAMPLE_RATE_HZ, response), wav(wavFile), thread([this] { run(); }) {}

  void run() {
    std::vector<int16_t> samples;
    for (;;) {
      std::vector<int> batch;
      {
        std::unique_lock lock(mutex);
        ready.wait(lock, [this] { return !waiting.empty() || closing; });
        // Closing ends the loop only once the queue is empty, so batches still waiting at finish()
        // are synthesised first.
        if (waiting.empty()) return;
        batch = std::move(waiting.front());
        waiting.pop_front();
      }
      room.notify_one();
      samples.clear();
      for (int frequencyHz : batch) synth.tick(frequencyHz, samples, &hash);
      if (wav) wav->write(samples.data(), samples.size());
    }
  }

  std::mutex mutex;
  std::condition_variable ready, room;
  std::deque<std::vector<int>> waiting;
  bool closing = false;
  Synth synth;  // the worker's, as are the hash and the WAV file
  Fnv1a64 hash;
  WavWriter* wav;
  std::thread thread;  // last: it starts once the rest is in place
};

bool BackgroundSynth::available() {
  return true;
}

BackgroundSynth::BackgroundSynth(SpeakerResponse response, WavWriter* wav)
    : worker_(std::make_unique<Worker>(response, wav)) {
  filling_.reserve(BATCH_TICKS);
}

BackgroundSynth::~BackgroundSynth() {
  finish();
}

void BackgroundSynth::handOver() {
  {
    std::unique_lock lock(worker_->mutex);
    worker_->room.wait(lock, [this] { return worker_->waiting.size() < MAX_WAITING; });
    worker_->waiting.push_back(std::move(filling_));
  }
  worker_->ready.notify_one();
  // A moved-from vector's contents are unspecified, so a fresh one replaces it before the next
  // tick.
  filling_ = {};
  filling_.reserve(BATCH_TICKS);
}

uint64_t BackgroundSynth::finish() {
  if (!finished_) {
    finished_ = true;
    if (!filling_.empty()) handOver();
    {
      std::lock_guard lock(worker_->mutex);
      worker_->closing = true;
    }
    worker_->ready.notify_one();
    // After the join the worker's hash can be read without the lock.
    worker_->thread.join();
    hash_ = worker_->hash.value();
  }
  return hash_;
}

}  // namespace zept::host
