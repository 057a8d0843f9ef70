/*
 * Runs the sound ticks due by a given machine time and passes each frequency to the background
 * worker, if there is one, or to the synthesiser on this thread.
 */
#include "host/sound/machine_time_speaker.h"

#include "console/timebase.h"

namespace zept::host {

MachineTimeSpeaker::MachineTimeSpeaker(SpeakerResponse response)
    : synth_(SYNTH_SAMPLE_RATE_HZ, response) {}

uint64_t MachineTimeSpeaker::advance(uint64_t machineNs, std::vector<int16_t>& out) {
  if (!ticker_) return console::soundTickTimeNs(console::soundTicksUpTo(machineNs));
  // A tick due exactly at machineNs runs now, so the time returned below is later than machineNs.
  while (console::soundTickTimeNs(nextTick_) <= machineNs) {
    const int frequencyHz = ticker_->soundTick();
    ++nextTick_;
    if (background_) {
      background_->tick(frequencyHz);
    } else if (synthesize_) {
      synth_.tick(frequencyHz, out, &hash_);
    }
  }
  return console::soundTickTimeNs(nextTick_);
}

void MachineTimeSpeaker::synthesizeInBackground(WavWriter* wav) {
  background_ = std::make_unique<BackgroundSynth>(synth_.response(), wav);
}

void MachineTimeSpeaker::finish() {
  if (background_) hash_ = Fnv1a64(background_->finish());
}

}  // namespace zept::host
