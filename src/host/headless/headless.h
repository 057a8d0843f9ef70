// The headless front end: it gives nothing of its own. Machine time is its only time (never a
// sleep), keys come from the script or a recording, the time of day is --clock plus machine
// time; the picture and the sound go only to the run's outputs (shots, WAV, video, recording,
// and their hashes). Runs are reproducible to the pixel and the sample, and as fast as the CPU
// allows.
#pragma once

#include "host/core/front_end.h"

namespace zept::host {

class Headless final : public FrontEnd {};

}  // namespace zept::host
