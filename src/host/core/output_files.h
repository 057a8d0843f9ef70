// The files a run writes.
// - Checked before anything is written: no two outputs may be one file, and no output may be
//   one of the inputs, since writing it would destroy what was given. Two names are the same
//   file when both exist and are the same device and inode, or, where a file does not exist
//   yet, when they lead to the same place: through symbolic links (also one whose target is
//   not there yet) and folders by their canonical names. Character devices (/dev/null, a
//   terminal) take any number of writers and are never a clash.
// - Written beside their place: an output is written under a hidden temporary name in the
//   folder of the file it replaces (.NAME.zept-XXXXXX) and renamed onto it once it is whole,
//   so that a run that cannot start, or an output that fails, leaves the file that was there
//   as it was, and a process killed on the way leaves at most that temporary file. Written
//   through a symbolic link, the file the link names is replaced and the link stays. A new
//   file's mode is what the umask leaves of rw-rw-rw-; a replaced file keeps its mode.
//   Devices and FIFOs take the bytes in place, as they come.
#pragma once

#include <string>

#include "host/input/script.h"
#include "host/settings/options.h"

namespace zept::host {

// "" when every output is a file of its own; otherwise what clashes, for standard error.
std::string clashingFiles(const Options& options, const Script& script);

// The file that writing to path creates or replaces: symbolic links followed, also one whose
// target does not exist yet, in its folder's canonical name. False with the reason when that
// cannot be told (a folder that is not there, a loop of links, a name that is a folder).
bool outputPlace(const std::string& path, std::string& place, std::string& reason);

// One output file, written beside its place and put there when it is whole.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { discard(); }  // one never put in place is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks that path can be written (its folder is there and takes files, a file already
  // there may be written) and creates the empty file to write: a temporary file beside it, or
  // path itself where that is a device or a FIFO. False with the reason, and nothing created
  // or changed, when it cannot.
  bool create(const std::string& path, std::string& reason);
  // Where the bytes go: what a writer opens (and truncates) for writing.
  const std::string& writePath() const { return writePath_; }
  // Puts the file written into its place. False with the reason when it cannot be put there;
  // what was written is removed then.
  bool commit(std::string& reason);
  // Removes what was written; the file in its place stays as it was.
  void discard();

 private:
  std::string place_;      // where the file goes
  std::string writePath_;  // where it is written
  int unfinished_ = -1;    // its entry among the unfinished files, -1: none
};

// Removes the temporary file of every output not yet put in place. For a process that ends at
// once: it only removes files, and may be called from a signal handler.
void removeUnfinishedOutputs();

}  // namespace zept::host
