// Recordings: everything that came into a run from outside, so that the run can be played
// again to the identical game, on any front end, however the recorded run was paced.
//
// A recording is a plain text file. Blank lines are ignored and a word starting with '#'
// starts a comment. The first line is the header:
//   zept-recording 2 speed=100 speaker=filtered clock=12:00:00.00 input=console output=console
// the format version, then the machine's speed (--speed), the speaker response (--speaker),
// the time of day at the start (for the reader: every clock reading is recorded anyway), and
// whether standard input and output were the console or redirected. Then one line per event,
// in the order they happened, each at the machine time it happened (seconds with nine
// decimals, never going back):
//   @12.016000000 press F5 shift=00 char=00   a key event at the poll at exactly that time;
//   @12.066000000 release F5 shift=00 char=00 the key by its script name, or by its place:
//   @12.100000000 press scan=2A shift=01 char=00   scan=HH, or scan=E0HH for E0-prefixed keys;
//                                             shift: the shift bits, char: the character
//   @0.016931372 clock 12:00:00.01            a clock reading and its value
//   @3.000000000 input 79                     a byte of redirected standard input (hex);
//   @3.100000000 input end                    its end
//   @600.000000000 end                        the host asked the program to end, at that poll
//   @600.031000000 exit frames=42000 picture=0123456789abcdef sound=fedcba9876543210
//                                             the run ended: retraces, and FNV-1a 64 hashes
//                                             of the final picture (the .txt dump of display
//                                             memory) and of every sample the speaker played
//                                             (16-bit little-endian at 48000 Hz)
// Unlike a script's, a recording's key line is one key event with every field given: the
// host's modifier keys come as events of their own. Its character is a PC key event's
// (host/input/pc_keys.h): what the layout typed, whatever Ctrl and Alt said, 0 for Enter, Esc,
// Backspace and Tab.
//
// Versions: 1 let a front end give the control characters of Enter, Esc, Backspace and Tab and
// of Ctrl with a key (Enter 0D, Ctrl+C 03) where 2 gives 0 and the layout's letter. The console
// read such a character as it reads 0 (by the key's US place), so a recording of version 1 is
// read with those characters as 0: it replays to the same game.
//
// The compact form, for a recording to travel in a link: where every clock reading is the
// header's clock run on with machine time, the readings are left out, and each event line
// gives the nanoseconds since the previous event's in place of its time:
//   zept-compact 2 speed=100 speaker=filtered clock=12:00:00.00 input=console output=console
//   12500708537 press Space shift=00 char=20
//   30229900 release Space shift=00 char=00
// Read from a file it may also come as the base64url text (the URL-safe alphabet, no padding)
// of its deflate stream, raw or in zlib's wrapping, as the page's link carries it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_event.h"
#include "console/machine_port.h"
#include "host/core/fnv1a.h"
#include "host/sound/synth.h"

namespace zept::host {

inline constexpr int RECORDING_FORMAT_VERSION = 2;

struct RecordingHeader {
  int formatVersion = RECORDING_FORMAT_VERSION;  // the version the file was written in
  int speedPercent = 100;
  SpeakerResponse speaker = SpeakerResponse::SMALL_SPEAKER;
  console::TimeOfDay clock;  // at the start of the run
  bool inputIsConsole = true;
  bool outputIsConsole = true;
};

// What a run ended with; a replay must end with the same.
struct RunSummary {
  uint64_t frames = 0;       // retraces
  uint64_t pictureHash = 0;  // FNV-1a 64 of the .txt dump of display memory
  uint64_t soundHash = 0;    // FNV-1a 64 of the samples
  friend bool operator==(const RunSummary&, const RunSummary&) = default;
};

struct RecordedEvent {
  enum class Kind : uint8_t { KEY, CLOCK, INPUT, END, EXIT };
  Kind kind = Kind::KEY;
  uint64_t machineNs = 0;
  console::KeyEvent key;     // KEY
  console::TimeOfDay clock;  // CLOCK
  int inputByte = -1;        // INPUT: 0..255, or -1 for the end of the input
  RunSummary summary;        // EXIT
  int line = 0;              // where it stands in the file (0 when not read from one)
};

struct Recording {
  std::string path;
  RecordingHeader header;
  std::vector<RecordedEvent> events;  // the last is the EXIT
  // Read from the compact form: it holds no clock readings, each of which is the header's
  // clock run on with machine time.
  bool clockFromMachineTime = false;
};

struct RecordingParse {
  Recording recording;
  std::string error;  // "FILE:LINE: message", or "FILE: message" when unreadable (input_file.h)
};

// A recording is refused whole when any line is damaged, when times go back, when a key comes
// after the end, or when it does not close with its exit line (the run was cut short).
RecordingParse parseRecording(std::string_view text, std::string_view fileName);
RecordingParse loadRecording(const std::string& path);

// The compact form of a recording; "" with the reason in error when one of its clock readings
// is not the header's clock run on with machine time.
std::string compactRecording(const Recording& recording, std::string& error);

inline constexpr uint64_t NS_PER_DAY = 86'400 * console::NS_PER_SECOND;
// A time of day as nanoseconds since midnight, and back (a day's worth of nanoseconds wraps).
uint64_t nsSinceMidnight(const console::TimeOfDay& t);
console::TimeOfDay timeOfDayAt(uint64_t nsSinceMidnight);

// The lines of a recording, each with its '\n'.
std::string formatRecordingHeader(const RecordingHeader& header);
std::string formatRecordedEvent(const RecordedEvent& event);

// A hash as the recordings write it: 16 lower-case hex digits.
std::string formatHash(uint64_t hash);

}  // namespace zept::host
