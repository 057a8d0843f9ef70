// The script's shots, each taken at the first pump at or after its time: a .png of the picture
// as last presented (display memory as the last retrace before the shot saw it), a .txt dump
// of display memory as it is. A copy of the picture is kept only shortly before a .png shot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/display_memory.h"
#include "host/input/script.h"

namespace zept::host {

class Shots {
 public:
  explicit Shots(std::vector<ScriptAction> shots = {});

  // Machine time of the first shot after machineNs; NO_DEADLINE when none is left.
  uint64_t nextAfter(uint64_t machineNs) const;

  // A retrace presented memory at machineNs.
  void retrace(const console::DisplayMemory& memory, uint64_t machineNs);

  // Takes every shot due by machineNs. The reason of each one that could not be written is
  // added to failures.
  void takeDue(uint64_t machineNs, const console::DisplayMemory& memory,
               std::vector<std::string>& failures);

  // The shots never taken: their times came after the run's end.
  std::vector<ScriptAction> remaining() const;

 private:
  std::vector<ScriptAction> shots_;  // by time
  size_t next_ = 0;
  size_t nextPng_ = 0;                                 // the next .png shot, or shots_.size()
  std::unique_ptr<console::DisplayMemory> presented_;  // the picture last presented, when kept
  bool presentedValid_ = false;
};

}  // namespace zept::host
