// The sound operations of console.h that the sound service adds.
#include "console/console_system.h"

namespace zept::console {

void setMusicVariable(std::string_view name, std::string value, Where where) {
  activeConsole().sound.setMusicVariable(name, std::move(value), where);
}

void setMusicVariable(std::string_view name, double value, Where where) {
  activeConsole().sound.setMusicVariable(name, value, where);
}

}  // namespace zept::console
