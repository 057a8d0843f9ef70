// What a run is made of, read and checked before anything starts, whichever front end plays:
// the script and the recording the options name (each read once), what a replay takes from its
// recording, and output files that would clash.
#pragma once

#include <string>

#include "host/core/host_core.h"
#include "host/settings/options.h"

namespace zept::host {

// The plan for the options. False with the message for standard error (a usage error: exit
// status EXIT_USAGE) when the script or the recording cannot be read or is damaged, an option
// differs from the recording's, or two outputs name the same file.
bool planRun(const Options& options, RunPlan& plan, std::string& error);

}  // namespace zept::host
