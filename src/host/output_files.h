// The files a run writes, checked before anything is written: no two outputs may be one file,
// and no output may be one of the inputs, since writing it would destroy what was given. Two
// names are the same file when both exist and are the same device and inode, or, where a file
// does not exist yet, when their paths come to the same place. Character devices (/dev/null, a
// terminal) take any number of writers and are never a clash.
#pragma once

#include <string>

#include "host/options.h"
#include "host/script.h"

namespace zept::host {

// "" when every output is a file of its own; otherwise what clashes, for standard error.
std::string clashingFiles(const Options& options, const Script& script);

}  // namespace zept::host
