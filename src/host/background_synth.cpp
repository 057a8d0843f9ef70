/*
 * Turns tone frequencies into samples on a worker thread. tick gathers a batch, handOver queues it
 * under the mutex, and run takes batches in order, hashing and writing their samples. finish sends
 * the last partial batch and joins the worker before it reads the hash.
 */
#include "host/background_synth.h"

#include "host/wav_writer.h"

namespace zept::host {

BackgroundSynth::BackgroundSynth(SpeakerResponse response, WavWriter* wav)
    : synth_(SYNTH_SAMPLE_RATE_HZ, response), wav_(wav), worker_([this] { run(); }) {
  filling_.reserve(BATCH_TICKS);
}

BackgroundSynth::~BackgroundSynth() {
  finish();
}

void BackgroundSynth::tick(int frequencyHz) {
  filling_.push_back(frequencyHz);
  if (filling_.size() == BATCH_TICKS) handOver();
}

void BackgroundSynth::handOver() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return waiting_.size() < MAX_WAITING; });
  waiting_.push_back(std::move(filling_));
  lock.unlock();
  ready_.notify_one();
  // A moved-from vector has unspecified contents, so the next batch starts from a fresh one.
  filling_ = {};
  filling_.reserve(BATCH_TICKS);
}

uint64_t BackgroundSynth::finish() {
  // The destructor calls finish again; a second join would throw.
  if (!finished_) {
    finished_ = true;
    if (!filling_.empty()) handOver();
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    ready_.notify_one();
    worker_.join();
  }
  return hash_.value();
}

void BackgroundSynth::run() {
  std::vector<int16_t> samples;
  for (;;) {
    std::vector<int> batch;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !waiting_.empty() || closing_; });
      // closing_ alone does not end the loop: batches still queued are synthesised first.
      if (waiting_.empty()) return;
      batch = std::move(waiting_.front());
      waiting_.pop_front();
    }
    room_.notify_one();
    samples.clear();
    for (int frequencyHz : batch) synth_.tick(frequencyHz, samples, &hash_);
    if (wav_) wav_->write(samples.data(), samples.size());
  }
}

}  // namespace zept::host
