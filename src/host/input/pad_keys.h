// The PC keys that a gamepad's controls hold down, by key name (gamepad_map.h): a key goes down
// with the first control that holds it and comes up with the last, so that two controls acting
// as one key (the d-pad and the stick) keep it down until both are up. The front ends that read
// a pad hand these events over through FrontEnd::collectKeys (its padKeys); the host core repeats a
// held key.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/key_event.h"
#include "host/input/virtual_keyboard.h"

namespace zept::host {

class PadKeys {
 public:
  // One more (down) or one fewer control holds the key named key (a key name of the script).
  void hold(const std::string& key, bool down);
  // Every key comes up, however many controls held it.
  void releaseAll();
  // The key events made since the last call.
  void collect(console::KeySink& keys);

 private:
  VirtualKeyboard keyboard_;
  std::map<std::string, int> downs_;       // how many held controls hold each key down
  std::vector<console::KeyEvent> events_;  // made, not yet collected
};

}  // namespace zept::host
