#include "host/live/audio_device.h"

#include <SDL.h>

#include <type_traits>

#include "host/sdl/quiet_stderr.h"

namespace zept::host {

static_assert(std::is_same_v<SDL_AudioDeviceID, uint32_t> && std::is_same_v<Uint8, uint8_t>,
              "the header keeps SDL's types as the standard ones they are");

AudioDevice::AudioDevice(bool mute, int volumePercent) : mute_(mute) {
  ring_.setVolume(volumePercent);
}

AudioDevice::~AudioDevice() {
  stop();
}

std::string AudioDevice::start() {
  stop();
  if (mute_) return "zept: sound is muted (--mute); the music keeps its time in silence";
  std::string reason = openDevice();
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
  return reason;
}

void AudioDevice::callback(void* self, uint8_t* stream, int length) {
  static_cast<AudioDevice*>(self)->ring_.pull(reinterpret_cast<int16_t*>(stream),
                                              static_cast<size_t>(length) / 2);
}

std::string AudioDevice::openDevice() {
  sdl::QuietStandardError quiet;  // some back ends complain on their own when there is none
  // The program's stop signals are its own; SDL must not take SIGINT and SIGTERM when the audio
  // device is the first of SDL to start (as in the terminal).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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

}  // namespace zept::host
