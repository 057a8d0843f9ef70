/*
 * Turns music strings and tones into segments for the shared queue and starts the player that
 * soundTick drives. Music passes through the notation interpreter into QueueSink, which appends
 * each segment; tones and the bell append one directly. Waits loop over keyboard passes until the
 * queue has drained far enough, so they end only if ticks keep coming.
 */
#include "console/sound.h"

#include <algorithm>
#include <optional>

#include "console/console_system.h"
#include "console/errors.h"
#include "console/number_model.h"

namespace zept::console {
namespace {

constexpr int32_t UNITS_PER_CLOCK_TICK = 22;
constexpr int32_t MAX_UNITS = 65535;
constexpr int32_t MAX_CLOCK_TICKS = 65535;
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
  // A stopped player would never free a slot, so each failed attempt starts it before waiting.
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
    // Segments queued ahead of the error still play, but the error goes on without the foreground
    // wait.
    if (sink.queuedAny) queue_.start();
    throw;
  }
  if (sink.queuedAny) queue_.start();
  if (state_.mode == MusicMode::FOREGROUND) waitWhileBusy();
}

void Sound::playTone(int16_t frequencyHz, float durationClockTicks, const Where& where) {
  console_.machine.charge(Cost::TONE);
  const double duration = durationClockTicks;
  // Written as a negated comparison so that NaN is refused along with negative durations.
  if (!(duration >= 0.0)) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  if (duration == 0.0) {
    queue_.stop();
    return;
  }
  std::optional<int32_t> wholeTicks = roundHalfEven<int32_t>(duration);
  if (!wholeTicks || *wholeTicks > MAX_CLOCK_TICKS) raiseError(ERROR_ILLEGAL_FUNCTION_CALL, where);
  // At most 22 x 65535.5 units: well within the range.
  const int32_t units =
      std::min(MAX_UNITS, *roundHalfEven<int32_t>(UNITS_PER_CLOCK_TICK * duration));
  // A duration of 0.02 gives 0.44 units, which rounds to 0: nothing is queued, and unlike an exact
  // zero it leaves the playing sound alone.
  if (units == 0) return;
  if (state_.mode == MusicMode::FOREGROUND) waitWhileBusy();
  // Zero passes as silence, while 1 to 36 and negative values raise the error, in foreground mode
  // only after the wait above.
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
  // Waits for idle rather than not busy, since a queue that is no longer busy may still hold a
  // waiting note or a last tick.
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
