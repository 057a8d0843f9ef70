#include "host/sdl/audio_device.h"

#include <SDL.h>

#include <algorithm>

#include "host/sdl/quiet_stderr.h"

namespace zept::host::sdl {

AudioDevice::AudioDevice(bool mute) : mute_(mute) {}

AudioDevice::~AudioDevice() {
  stop();
}

std::string AudioDevice::start() {
  stop();
  ring_.assign(PUSH_RING_FRAMES, 0);
  ringWritten_.store(0);
  ringRead_.store(0);
  priming_ = true;
  if (mute_) return "zept: sound is muted (--mute); the music keeps its time in silence";
  std::string reason = openDevice();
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

void AudioDevice::callback(void* self, Uint8* stream, int length) {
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

std::string AudioDevice::openDevice() {
  QuietStandardError quiet;  // some back ends complain on their own when there is none
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return std::string("zept: no audio (") + SDL_GetError() + "); playing without sound";
  }
  audioSubsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = SYNTH_SAMPLE_RATE_HZ;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = BUFFER_FRAMES;
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device wants, and the callback always
  // sees the synthesiser's rate, mono, in buffers of BUFFER_FRAMES.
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
}

}  // namespace zept::host::sdl
