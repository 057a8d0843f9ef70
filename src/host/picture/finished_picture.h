// The finished picture: the one a person is shown now, as the steady frames chose it
// (steady_frames.h), with its stamp, and its render at native size (screenshot.h's
// renderPicture: 0xRRGGBBAA pixels, row by row), made at most once per stamp and only when
// somebody first asks for pixels. The host core keeps it; the window, the terminal, the page
// and the video read it, so a picture is chosen and rendered once however many read it.
#pragma once

#include <cstdint>
#include <vector>

#include "console/display_memory.h"
#include "host/picture/scaling.h"
#include "host/picture/steady_frames.h"

namespace zept::host {

class FinishedPicture {
 public:
  // The steady frames' choice, taken again after every change of the frames it was chosen
  // from (its display memory is theirs). True when its stamp is new.
  bool take(const SteadyFrames::Picture& picture) {
    if (picture.stamp == chosen_.stamp) return false;
    chosen_ = picture;
    return true;
  }

  // Display memory as it is shown; nullptr while nothing is to be shown yet.
  const console::DisplayMemory* memory() const { return chosen_.memory; }
  // Changes exactly when the picture may have changed; 0 with no picture.
  uint64_t stamp() const { return chosen_.stamp; }

  // The render of memory(), made now if it has not been made for this stamp. Only while
  // memory() is not nullptr.
  const std::vector<uint32_t>& rgba() const;
  Size size() const;

 private:
  void render() const;

  SteadyFrames::Picture chosen_;
  mutable uint64_t renderedStamp_ = 0;
  mutable std::vector<uint32_t> rgba_;
  mutable Size size_;
};

}  // namespace zept::host
