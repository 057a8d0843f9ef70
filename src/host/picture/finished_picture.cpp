/*
 * Renders the chosen picture on demand: both getters go through render(), which returns early when
 * its stamp matches the last render's stamp.
 */
#include "host/picture/finished_picture.h"

#include "host/picture/screenshot.h"

namespace zept::host {

void FinishedPicture::render() const {
  if (renderedStamp_ == chosen_.stamp) return;
  renderPicture(*chosen_.memory, rgba_, size_.width, size_.height);
  renderedStamp_ = chosen_.stamp;
}

const std::vector<uint32_t>& FinishedPicture::rgba() const {
  render();
  return rgba_;
}

Size FinishedPicture::size() const {
  render();
  return size_;
}

}  // namespace zept::host
