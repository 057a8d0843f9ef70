#include "console/sound.h"

#include <algorithm>
#include <cmath>

#include "console/console_system.h"
#include "console/errors.h"

namespace zept::console {
namespace {

constexpr uint32_t UNITS_PER_CLOCK_TICK = 22;
constexpr uint32_t MAX_UNITS = 65535;
constexpr int16_t LOWEST_TONE_HZ = 37;

}  // namespace

// Hands the notation's segments to the queue and charges each command's cost.
class Sound::QueueSink : public MusicSink {
 public:
  explicit QueueSink(Sound& sound) : sound_(sound) {}
  void command() override { sound_.console_.machine.charge(Cost::MUSIC_COMMAND); }
  void segment(const SoundSegment& segment) override {
    sound_.append(segment);
    queuedAny = true;
  }
  bool queuedAny = false;

 private:
  Sound& sound_;
};

Sound::Sound(Console& console) : console_(console) {}

void Sound::append(const SoundSegment& segment, bool collectWhileWaiting) {
  while (!queue_.tryAppend(segment)) {
    queue_.start();
    if (collectWhileWaiting) {
      console_.keyboard.waitPass();
    } else {
      console_.keyboard.waitPassUncollected();
    }
  }
}

void Sound::waitWhileBusy() {
  while (queue_.busy()) {
    // Segments left behind by a call that a run-time error cut short still get played.
    queue_.start();
    console_.keyboard.waitPass();
  }
}

void Sound::playMusic(std::string_view music, const Where& where) {
  QueueSink sink(*this);
  try {
    interpretMusic(music, state_, variables_, sink, where);
  } catch (const RuntimeError&) {
    if (sink.queuedAny) queue_.start();
    throw;
  }
  if (sink.queuedAny) queue_.start();
  if (state_.mode == MusicMode::FOREGROUND) waitWhileBusy();
}

void Sound::playTone(int16_t frequencyHz, float durationClockTicks, const Where& where) {
  console_.machine.charge(Cost::TONE);
  const double duration = durationClockTicks;
  if (!(duration >= 0.0)) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  if (duration == 0.0) {
    queue_.stop();
    return;
  }
  // Rounding is to nearest, halves to even (the default rounding mode).
  if (std::nearbyint(duration) > 65535.0) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  const double units = std::min<double>(MAX_UNITS, std::nearbyint(UNITS_PER_CLOCK_TICK * duration));
  if (units == 0.0) return;
  if (state_.mode == MusicMode::FOREGROUND) waitWhileBusy();
  if (frequencyHz != 0 && frequencyHz < LOWEST_TONE_HZ) {
    raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  }
  // The one wait that leaves caught keys uncollected.
  append({true, static_cast<uint16_t>(frequencyHz), unitsToTicks(static_cast<uint32_t>(units))},
         false);
  queue_.start();
}

void Sound::bell() {
  console_.machine.charge(Cost::TONE);
  while (!queue_.idle()) {
    queue_.start();
    console_.keyboard.waitPass();
  }
  append({true, BELL_HZ, BELL_TICKS});
  queue_.start();
}

void Sound::shutDown() {
  queue_.stop();
}

void Sound::setMusicVariable(std::string_view name, std::string value, const Where& where) {
  if (!variables_.set(name, std::move(value))) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
}

void Sound::setMusicVariable(std::string_view name, double value, const Where& where) {
  if (!variables_.set(name, value)) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
}

int Sound::soundTick() {
  return queue_.tick();
}

}  // namespace zept::console
