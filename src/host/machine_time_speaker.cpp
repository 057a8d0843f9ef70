/*
 * Runs the ticker's due sound ticks up to a machine time, passing each frequency to the observer
 * and, when synthesizing, to the synthesiser, whose samples are appended and hashed.
 */
#include "host/machine_time_speaker.h"

#include "console/machine.h"

namespace zept::host {

MachineTimeSpeaker::MachineTimeSpeaker(SpeakerResponse response, bool synthesize)
    : synth_(SYNTH_SAMPLE_RATE_HZ, response), synthesize_(synthesize) {}

uint64_t MachineTimeSpeaker::advance(uint64_t machineNs, std::vector<int16_t>& out) {
  if (!ticker_) return console::soundTickTimeNs(console::soundTicksUpTo(machineNs));
  while (console::soundTickTimeNs(nextTick_) <= machineNs) {
    const int frequencyHz = ticker_->soundTick();
    ++nextTick_;
    if (observer_) observer_(frequencyHz);
    if (!synthesize_) continue;
    const size_t first = out.size();
    synth_.tick(frequencyHz, out);
    for (size_t i = first; i < out.size(); ++i) {
      const auto sample = static_cast<uint16_t>(out[i]);
      // Low byte first whatever the processor's byte order, so equal samples hash alike
      // everywhere.
      const unsigned char bytes[2] = {static_cast<unsigned char>(sample & 0xFF),
                                      static_cast<unsigned char>(sample >> 8)};
      hash_.add(bytes, 2);
    }
  }
  // The first tick not yet run, so later than machineNs.
  return console::soundTickTimeNs(nextTick_);
}

}  // namespace zept::host
