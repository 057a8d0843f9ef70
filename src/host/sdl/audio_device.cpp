#include "host/sdl/audio_device.h"

#include "host/sdl/quiet_stderr.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace zept::host::sdl {
namespace {

constexpr uint64_t NS_PER_SECOND = 1'000'000'000;
constexpr uint64_t WALL_CLOCK_PERIOD_NS = 5'000'000;
// After a stall the silent clock catches up by at most this much, as the machine does.
constexpr uint64_t MAX_CATCH_UP_FRAMES = AudioDevice::SAMPLE_RATE_HZ / 50;  // 20 ms

uint64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * NS_PER_SECOND + static_cast<uint64_t>(ts.tv_nsec);
}

void sleepUntilNs(uint64_t wallNs) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(wallNs / NS_PER_SECOND);
  ts.tv_nsec = static_cast<long>(wallNs % NS_PER_SECOND);
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);  // EINTR: woken early
}

}  // namespace

AudioDevice::AudioDevice(SpeakerResponse response, bool mute)
    : synth_(SAMPLE_RATE_HZ, response), mute_(mute) {}

AudioDevice::~AudioDevice() {
  stop();
}

std::string AudioDevice::start(console::SoundTicker& ticker) {
  stop();
  ticker_ = &ticker;
  std::string reason = mute_ ? "zept: sound is muted (--mute); the music keeps its time in silence"
                             : openDevice(&AudioDevice::callback);
  if (device_ != 0) {
    SDL_PauseAudioDevice(device_, 0);
    return {};
  }
  stopWallClock_.store(false);
  wallClock_ = std::thread([this] { runWallClock(); });
  return reason;
}

std::string AudioDevice::startPush() {
  stop();
  ring_.assign(PUSH_RING_FRAMES, 0);
  ringWritten_.store(0);
  ringRead_.store(0);
  priming_ = true;
  if (mute_) return "zept: sound is muted (--mute); the music keeps its time in silence";
  std::string reason = openDevice(&AudioDevice::pushCallback);
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
  return reason;
}

void AudioDevice::push(const int16_t* samples, size_t count) {
  if (device_ == 0) return;
  const uint64_t written = ringWritten_.load(std::memory_order_relaxed);
  const uint64_t read = ringRead_.load(std::memory_order_acquire);
  // A full ring (the device stalled) takes what fits.
  count = std::min<size_t>(count, PUSH_RING_FRAMES - static_cast<size_t>(written - read));
  for (size_t i = 0; i < count; ++i) {
    ring_[(written + i) & (PUSH_RING_FRAMES - 1)] = samples[i];
  }
  ringWritten_.store(written + count, std::memory_order_release);
  produced_.fetch_add(count, std::memory_order_relaxed);
}

void AudioDevice::pushCallback(void* self, Uint8* stream, int length) {
  auto* device = static_cast<AudioDevice*>(self);
  device->playPushed(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / 2);
}

void AudioDevice::playPushed(int16_t* out, size_t count) {
  const uint64_t written = ringWritten_.load(std::memory_order_acquire);
  uint64_t read = ringRead_.load(std::memory_order_relaxed);
  uint64_t available = written - read;
  if (priming_ && available >= PUSH_LATENCY_FRAMES) priming_ = false;
  if (!priming_ && available > PUSH_MAX_FRAMES) {
    read = written - PUSH_LATENCY_FRAMES;
    available = PUSH_LATENCY_FRAMES;
  }
  size_t played = 0;
  if (!priming_) {
    played = static_cast<size_t>(std::min<uint64_t>(count, available));
    for (size_t i = 0; i < played; ++i) out[i] = ring_[(read + i) & (PUSH_RING_FRAMES - 1)];
    read += played;
    if (played < count) priming_ = true;  // ran dry
  }
  std::fill(out + played, out + count, int16_t{0});
  ringRead_.store(read, std::memory_order_release);
}

std::string AudioDevice::openDevice(SDL_AudioCallback callback) {
  QuietStandardError quiet;  // some back ends complain on their own when there is none
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return std::string("zept: no audio (") + SDL_GetError() + "); playing without sound";
  }
  audioSubsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = SAMPLE_RATE_HZ;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = BUFFER_FRAMES;
  want.callback = callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device wants, and the callback always
  // sees 48000 Hz mono in buffers of BUFFER_FRAMES.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ != 0) return {};
  std::string reason =
      std::string("zept: no audio device (") + SDL_GetError() + "); playing without sound";
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioSubsystem_ = false;
  return reason;
}

void AudioDevice::stop() {
  if (device_ != 0) {
    SDL_PauseAudioDevice(device_, 1);
    SDL_CloseAudioDevice(device_);  // returns once the callback has finished for good
    device_ = 0;
  }
  if (audioSubsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioSubsystem_ = false;
  }
  if (wallClock_.joinable()) {
    stopWallClock_.store(true);
    wallClock_.join();
  }
  ticker_ = nullptr;
}

void AudioDevice::callback(void* self, Uint8* stream, int length) {
  auto* device = static_cast<AudioDevice*>(self);
  device->produce(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(length) / 2);
}

void AudioDevice::produce(int16_t* out, size_t count) {
  synth_.pull(*ticker_, out, count);
  produced_.fetch_add(count, std::memory_order_relaxed);
  if (recorder_) {
    std::lock_guard<std::mutex> lock(recordingMutex_);
    recording_.insert(recording_.end(), out, out + count);
  }
}

void AudioDevice::runWallClock() {
  std::vector<int16_t> buffer(BUFFER_FRAMES);
  const uint64_t startNs = monotonicNs();
  uint64_t done = 0;     // frames produced
  uint64_t skipped = 0;  // frames forgiven after stalls
  uint64_t wakeNs = startNs;
  while (!stopWallClock_.load()) {
    wakeNs += WALL_CLOCK_PERIOD_NS;
    const uint64_t nowNs = monotonicNs();
    if (wakeNs < nowNs) wakeNs = nowNs;  // late: no string of wake-ups to make up for it
    sleepUntilNs(wakeNs);
    const uint64_t elapsedNs = monotonicNs() - startNs;
    uint64_t due = elapsedNs / NS_PER_SECOND * SAMPLE_RATE_HZ +
                   elapsedNs % NS_PER_SECOND * SAMPLE_RATE_HZ / NS_PER_SECOND - skipped;
    if (due > done + MAX_CATCH_UP_FRAMES) {
      skipped += due - done - MAX_CATCH_UP_FRAMES;
      due = done + MAX_CATCH_UP_FRAMES;
    }
    while (done < due && !stopWallClock_.load()) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), due - done));
      produce(buffer.data(), n);
      done += n;
    }
  }
}

void AudioDevice::flushRecording() {
  {
    std::lock_guard<std::mutex> lock(recordingMutex_);
    handing_.swap(recording_);
  }
  if (!handing_.empty() && recorder_) recorder_(handing_.data(), handing_.size());
  handing_.clear();
}

}  // namespace zept::host::sdl
