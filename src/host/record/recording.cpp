/*
 * Reads and writes recordings as text, one event to a line. Loading first tries a file as the link
 * form, which is decoded and inflated, and otherwise takes it as text; compact text is expanded to
 * ordinary lines, so one line parser serves all forms. The parsing helpers throw ParseError, which
 * parseRecording() turns into a message with file name and line. The formatting functions write
 * what the parsers accept, and compactRecording() builds on them, so a change to a line's layout
 * must be made on both sides.
 */
#include "host/record/recording.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "console/scan_codes.h"
#include "console/timebase.h"
#include "host/core/input_file.h"
#include "host/input/script.h"
#include "host/input/virtual_keyboard.h"
#include "host/settings/options.h"

#ifdef ZEPT_ZLIB
#include <zlib.h>
#endif

namespace zept::host {
namespace {

constexpr std::string_view MAGIC = "zept-recording";
constexpr std::string_view COMPACT_MAGIC = "zept-compact";
constexpr uint64_t NS_PER_HUNDREDTH = console::NS_PER_SECOND / 100;

// Carries the bare message. The helpers that throw it do not know where they are in the file;
// parseRecording() puts the file name and line in front.
struct ParseError {
  std::string message;
};

// Sets line to the number of the line being read, so that the caller can still name it after a
// throw. Declared here because parseRecording() comes before the definition.
std::string expandCompact(std::string_view text, int& line);

// The words of a line up to a comment.
std::vector<std::string_view> wordsOf(std::string_view line) {
  // The words are views into line and must not outlive the text behind it. A carriage return
  // counts as blank, so lines ending in CR LF read the same.
  std::vector<std::string_view> words;
  size_t pos = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (pos < line.size()) {
    while (pos < line.size() && blank(line[pos])) ++pos;
    size_t start = pos;
    while (pos < line.size() && !blank(line[pos])) ++pos;
    // Blanks at the line's end leave nothing after them, which would otherwise add an empty word.
    if (pos == start) break;
    std::string_view word = line.substr(start, pos - start);
    // A # starts a comment at the beginning of a word only; inside a word it is kept.
    if (word.starts_with('#')) break;
    words.push_back(word);
  }
  return words;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly `digits` hex digits.
std::optional<uint64_t> hexNumber(std::string_view text, size_t digits) {
  // The fixed length refuses both short and padded numbers, and with at most 16 digits asked for,
  // the shifts below cannot lose bits. "3F" with two digits gives 3 * 16 + 15 = 63.
  if (text.size() != digits) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    value = value << 4 | static_cast<uint64_t>(d);
  }
  return value;
}

std::string hex2(unsigned value) {
  char text[4];
  // The mask keeps the result at two digits, so it fits the buffer with its terminator.
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// "name=value": the value, when the word has that name.
std::optional<std::string_view> valueOf(std::string_view word, std::string_view name) {
  // The length test comes first so that word[name.size()] exists. For the name speed, "speed="
  // gives an empty value, while "speedy=1" gives none because its sixth character is not '='.
  if (word.size() <= name.size() || !word.starts_with(name) || word[name.size()] != '=') {
    return std::nullopt;
  }
  return word.substr(name.size() + 1);
}

// Fields of an event stand in a fixed order, so the word at i must be this one. The value returned
// is a view into the recording's text.
std::string_view expectField(const std::vector<std::string_view>& words, size_t i,
                             std::string_view name, std::string_view what) {
  if (i >= words.size()) {
    throw ParseError{std::string(what) + " needs " + std::string(name) + "=..."};
  }
  std::optional<std::string_view> value = valueOf(words[i], name);
  if (!value) {
    throw ParseError{"expected " + std::string(name) + "=... instead of " + quoted(words[i])};
  }
  return *value;
}

// Called with the index after the last word a line may have, so that extra words are refused and
// not silently dropped.
void expectEnd(const std::vector<std::string_view>& words, size_t i) {
  if (i < words.size()) throw ParseError{"unexpected " + quoted(words[i])};
}

RecordingHeader parseHeader(const std::vector<std::string_view>& words) {
  if (words[0] != MAGIC) {
    throw ParseError{"not a zept recording (its first line must start with 'zept-recording')"};
  }
  if (words.size() < 2) throw ParseError{"the header needs the format version"};
  RecordingHeader header;
  // 0 marks a version not found yet.
  header.formatVersion = 0;
  for (int version = 1; version <= RECORDING_FORMAT_VERSION; ++version) {
    // The version is compared as text, so a form such as "02" is refused. No number is parsed, and
    // no overflow can arise from a long one.
    if (words[1] == std::to_string(version)) header.formatVersion = version;
  }
  if (header.formatVersion == 0) {
    throw ParseError{"recording format version " + quoted(words[1]) +
                     " is not known (this zept reads versions 1 to " +
                     std::to_string(RECORDING_FORMAT_VERSION) + ")"};
  }
  bool seen[5] = {};
  constexpr std::string_view HEADER_FIELDS[5] = {"speed", "speaker", "clock", "input", "output"};
  for (size_t i = 2; i < words.size(); ++i) {
    size_t which = 0;
    std::optional<std::string_view> value;
    // The loop's step runs once more after a match, before the condition ends it: "clock=..."
    // matches at index 2 and leaves which at 3. The decrement below takes it back to 2. The
    // indexes here, in HEADER_FIELDS and in the switch must stay in step.
    for (; which < 5 && !value; ++which) value = valueOf(words[i], HEADER_FIELDS[which]);
    if (!value) throw ParseError{"unknown header field " + quoted(words[i])};
    --which;
    if (seen[which])
      throw ParseError{"header field " + std::string(HEADER_FIELDS[which]) + " twice"};
    seen[which] = true;
    const std::string v(*value);
    switch (which) {
      case 0: {
        std::optional<int> speed = parseSpeedPercent(v);
        if (!speed) throw ParseError{"speed=" + quoted(v) + ": not a speed 10 to 1000"};
        header.speedPercent = *speed;
        break;
      }
      case 1: {
        std::optional<SpeakerResponse> speaker = valueNamed(SPEAKER_RESPONSE_NAMES, v);
        if (!speaker) throw ParseError{"speaker=" + quoted(v) + ": neither filtered nor raw"};
        header.speaker = *speaker;
        break;
      }
      case 2: {
        std::optional<console::TimeOfDay> clock = parseTimeOfDay(v);
        if (!clock) throw ParseError{"clock=" + quoted(v) + ": not a time of day HH:MM:SS.cc"};
        header.clock = *clock;
        break;
      }
      default: {
        // Serves both input (index 3) and output (index 4), which take the same two values.
        if (v != "console" && v != "redirected") {
          throw ParseError{std::string(HEADER_FIELDS[which]) + "=" + quoted(v) +
                           ": neither console nor redirected"};
        }
        (which == 3 ? header.inputIsConsole : header.outputIsConsole) = v == "console";
        break;
      }
    }
  }
  // The fields may come in a free order, but none may be left out: a default is never filled in
  // for a missing one.
  for (size_t which = 0; which < 5; ++which) {
    if (!seen[which]) {
      throw ParseError{"the header lacks its " + std::string(HEADER_FIELDS[which]) + "= field"};
    }
  }
  return header;
}

console::KeyEvent parseKey(const std::vector<std::string_view>& words, bool release) {
  const std::string verb = release ? "release" : "press";
  // words[0] and words[1] are the time and the verb; the key, shift= and char= follow at 2, 3 and
  // 4.
  if (words.size() < 3) throw ParseError{verb + " needs a key"};
  console::KeyEvent key;
  key.release = release;
  std::string_view where = words[2];
  if (std::optional<std::string_view> scan = valueOf(where, "scan")) {
    // "E04B" is the prefix and the code 4B. A lone "E0" has two characters, so it is read as a
    // plain code and refused below for being over 7F.
    bool e0 = scan->size() == 4 && (scan->starts_with("E0") || scan->starts_with("e0"));
    std::optional<uint64_t> code = hexNumber(e0 ? scan->substr(2) : *scan, 2);
    // Zero is no key, and codes with the top bit set are refused: whether the key goes up or down
    // is told by the verb alone.
    if (!code || *code == 0 || *code > 0x7F) {
      throw ParseError{"scan=" + quoted(*scan) +
                       ": not a scan code 01 to 7F in hex, or E0 and one"};
    }
    key.scanCode = static_cast<uint8_t>(*code);
    key.e0 = e0;
  } else {
    PcKey place;
    if (!VirtualKeyboard::placeOfName(where, place)) {
      throw ParseError{quoted(where) +
                       " names no single key (a key name without prefixes, or scan=HH)"};
    }
    key.scanCode = place.scanCode;
    key.e0 = place.e0;
  }
  std::string_view shift = expectField(words, 3, "shift", verb);
  std::optional<uint64_t> bits = hexNumber(shift, 2);
  // Two hex digits could reach FF; the top bit is not accepted in shift.
  if (!bits || *bits > 0x7F) {
    throw ParseError{"shift=" + quoted(shift) + ": not shift bits 00 to 7F in hex"};
  }
  key.shift = static_cast<uint8_t>(*bits);
  std::string_view character = expectField(words, 4, "char", verb);
  std::optional<uint64_t> code = hexNumber(character, 2);
  if (!code) throw ParseError{"char=" + quoted(character) + ": not a character 00 to FF"};
  key.character = static_cast<uint8_t>(*code);
  expectEnd(words, 5);
  return key;
}

// A press of version 1 as version 2 has it: the control character a front end gave Enter, Esc,
// Backspace or Tab, or a key with Ctrl, is 0 (the console read both alike, by the key's place).
console::KeyEvent fromVersion1(console::KeyEvent key) {
  namespace scan = console::scan;
  const bool control = key.character < 0x20 || key.character == 0x7F;
  const bool controlKey = key.scanCode == scan::ENTER || key.scanCode == scan::ESC ||
                          key.scanCode == scan::BACKSPACE || key.scanCode == scan::TAB;
  // Enter with character 0D becomes 0, and so does a letter with Ctrl and character 03. A control
  // character on another key without Ctrl stays as recorded.
  if (control && (controlKey || (key.shift & console::CTRL) != 0)) key.character = 0;
  return key;
}

RunSummary parseSummary(const std::vector<std::string_view>& words) {
  RunSummary summary;
  std::string_view frames = expectField(words, 2, "frames", "exit");
  // At most 19 digits, since 9,999,999,999,999,999,999 still fits 64 bits; with the check for
  // digits this means std::stoull below cannot throw.
  if (frames.empty() || frames.size() > 19 ||
      frames.find_first_not_of("0123456789") != std::string_view::npos) {
    throw ParseError{"frames=" + quoted(frames) + ": not a count of retraces"};
  }
  summary.frames = std::stoull(std::string(frames));
  auto hash = [&](size_t i, std::string_view name) {
    std::string_view text = expectField(words, i, name, "exit");
    std::optional<uint64_t> value = hexNumber(text, 16);
    if (!value) {
      throw ParseError{std::string(name) + "=" + quoted(text) + ": not a hash of 16 hex digits"};
    }
    return *value;
  };
  summary.pictureHash = hash(3, "picture");
  summary.soundHash = hash(4, "sound");
  expectEnd(words, 5);
  return summary;
}

RecordedEvent parseEvent(const std::vector<std::string_view>& words, int formatVersion) {
  RecordedEvent event;
  std::string_view at = words[0];
  if (!at.starts_with('@')) {
    throw ParseError{quoted(at) + " is not an event's time (@ and machine seconds)"};
  }
  std::optional<uint64_t> ns = parseMachineSeconds(at.substr(1));
  if (!ns) throw ParseError{quoted(at) + " is not a machine time (@12.016000000)"};
  event.machineNs = *ns;
  if (words.size() < 2) throw ParseError{"an event must follow the time"};
  std::string_view verb = words[1];
  if (verb == "press" || verb == "release") {
    event.kind = RecordedEvent::Kind::KEY;
    event.key = parseKey(words, verb == "release");
    // Converted while reading, so the events handed on are in the newer form whatever the file's
    // version.
    if (formatVersion == 1) event.key = fromVersion1(event.key);
  } else if (verb == "clock") {
    event.kind = RecordedEvent::Kind::CLOCK;
    if (words.size() < 3) throw ParseError{"clock needs its reading HH:MM:SS.cc"};
    std::optional<console::TimeOfDay> clock = parseTimeOfDay(words[2]);
    if (!clock) throw ParseError{quoted(words[2]) + " is not a time HH:MM:SS.cc"};
    event.clock = *clock;
    expectEnd(words, 3);
  } else if (verb == "input") {
    event.kind = RecordedEvent::Kind::INPUT;
    if (words.size() < 3) throw ParseError{"input needs a byte in hex, or end"};
    // For "end" inputByte keeps its initial value; when written, a negative value gives "input
    // end".
    if (words[2] != "end") {
      std::optional<uint64_t> byte = hexNumber(words[2], 2);
      if (!byte) throw ParseError{quoted(words[2]) + " is not a byte 00 to FF"};
      event.inputByte = static_cast<int>(*byte);
    }
    expectEnd(words, 3);
  } else if (verb == "end") {
    event.kind = RecordedEvent::Kind::END;
    expectEnd(words, 2);
  } else if (verb == "exit") {
    event.kind = RecordedEvent::Kind::EXIT;
    event.summary = parseSummary(words);
  } else {
    throw ParseError{"unknown event " + quoted(verb) +
                     " (press, release, clock, input, end or exit)"};
  }
  return event;
}

// The exit line's frames are the retraces up to its time: a run whose end is not where its
// frames say cannot be, and replaying it would only waste the time it claims.
void checkExit(const RecordedEvent& exit) {
  const uint64_t t = exit.machineNs;
  // A first estimate, with whole seconds split off to keep the products small: 1.5 s at 70
  // retraces a second gives 70 + 35 = 105. As the division rounds down, the two loops below then
  // settle on the last retrace whose time is at or before t. One exactly at t counts.
  uint64_t retraces = t / console::NS_PER_SECOND * console::RETRACE_HZ +
                      t % console::NS_PER_SECOND * console::RETRACE_HZ / console::NS_PER_SECOND;
  while (retraces > 0 && console::retraceTimeNs(retraces) > t) --retraces;
  while (console::retraceTimeNs(retraces + 1) <= t) ++retraces;
  if (exit.summary.frames != retraces) {
    throw ParseError{"the exit at " + formatMachineSeconds(t) + " s cannot have " +
                     std::to_string(exit.summary.frames) + " frames: a run of that length has " +
                     std::to_string(retraces)};
  }
}

}  // namespace

RecordingParse parseRecording(std::string_view text, std::string_view fileName) {
  // Compact text is expanded and parsed by a second call. The expanded text starts with the
  // ordinary magic word, so that call takes the branch below and goes no deeper.
  if (text.starts_with(COMPACT_MAGIC)) {
    int line = 0;
    RecordingParse parsed;
    try {
      const std::string expanded = expandCompact(text, line);
      // The inner call catches its own ParseErrors and reports them with its own line count, so
      // the handler below serves expandCompact(). Both counts agree because the expansion keeps
      // one line for one line.
      parsed = parseRecording(expanded, fileName);
    } catch (const ParseError& error) {
      parsed.error = std::string(fileName) + ":" + std::to_string(line) + ": " + error.message;
      return parsed;
    }
    // The compact form leaves clock readings out, as they follow from the header's clock and
    // machine time. One found here would contradict that, so the whole recording is refused. After
    // a failed parse there are no events to look at.
    for (const RecordedEvent& event : parsed.recording.events) {
      if (event.kind == RecordedEvent::Kind::CLOCK) {
        parsed.error = std::string(fileName) + ":" + std::to_string(event.line) +
                       ": a clock reading in a compact recording";
        parsed.recording.events.clear();
        break;
      }
    }
    parsed.recording.clockFromMachineTime = true;
    return parsed;
  }
  RecordingParse parsed;
  Recording& recording = parsed.recording;
  recording.path = fileName;
  int line = 0;
  bool haveHeader = false, ended = false, exited = false;
  uint64_t previousNs = 0;
  try {
    while (!text.empty()) {
      ++line;
      size_t end = text.find('\n');
      std::string_view lineText = text.substr(0, end);
      // The last line may lack its newline; the empty view then ends the loop.
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      std::vector<std::string_view> words = wordsOf(lineText);
      // Blank and comment lines still count in line, so messages match what an editor shows.
      if (words.empty()) continue;
      if (!haveHeader) {
        recording.header = parseHeader(words);
        haveHeader = true;
        continue;
      }
      RecordedEvent event = parseEvent(words, recording.header.formatVersion);
      event.line = line;
      // Tested after the line has been parsed, so a malformed line after the exit is reported as
      // malformed.
      if (exited) throw ParseError{"an event after the exit line"};
      // Equal times are allowed, as several events can belong to one moment; their order in the
      // file is kept.
      if (event.machineNs < previousNs) {
        throw ParseError{"time " + std::string(words[0].substr(1)) +
                         " is before the previous event's time " +
                         formatMachineSeconds(previousNs)};
      }
      // After an end, clock, input and exit lines are still accepted, but no keys.
      if (event.kind == RecordedEvent::Kind::KEY && ended) {
        throw ParseError{"a key event after the end"};
      }
      if (event.kind == RecordedEvent::Kind::END && ended) throw ParseError{"a second end"};
      ended = ended || event.kind == RecordedEvent::Kind::END;
      exited = event.kind == RecordedEvent::Kind::EXIT;
      if (exited) checkExit(event);
      // Moved on after the checks, so a message about a time that goes back names the last
      // accepted event.
      previousNs = event.machineNs;
      recording.events.push_back(event);
    }
    if (!haveHeader) {
      // Also reached when the file holds nothing but blanks and comments; the message then points
      // at the first line and not at the last.
      line = 1;
      throw ParseError{"not a zept recording (it is empty)"};
    }
    if (!exited) {
      throw ParseError{
          "the recording stops without its exit line (the recorded run was cut "
          "short)"};
    }
  } catch (const ParseError& error) {
    parsed.error = std::string(fileName) + ":" + std::to_string(line) + ": " + error.message;
    // A failed parse hands over no events, so a partly read run cannot be replayed by mistake. The
    // header may already be filled in; error tells whether the result counts.
    recording.events.clear();
  }
  return parsed;
}

namespace {

// The compact form's lines as a recording's (the same lines, so that a message's line number
// holds for both); throws ParseError at a line whose time cannot be read.
std::string expandCompact(std::string_view text, int& line) {
  std::string expanded;
  uint64_t ns = 0;
  bool header = true;
  line = 0;
  while (!text.empty()) {
    ++line;
    const size_t end = text.find('\n');
    std::string_view lineText = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (header) {
      header = false;
      // The caller has checked that the text starts with COMPACT_MAGIC, so this substr is in
      // range. The version and fields after it are the same in both forms.
      expanded.append(MAGIC).append(lineText.substr(COMPACT_MAGIC.size())).append("\n");
      continue;
    }
    const size_t space = lineText.find(' ');
    // In place of "@time" a compact line starts with the nanoseconds since the line before. After
    // 500,000,000, a line "1500000000 end" becomes an end at 2 s.
    const std::string_view delta = lineText.substr(0, space);
    uint64_t step = 0;
    const auto [after, fault] = std::from_chars(delta.data(), delta.data() + delta.size(), step);
    // The whole word must be digits: from_chars stops at the first other character, which the
    // pointer test catches. Comparing step with MAX_RUN_NS - ns, and not the sum with the limit,
    // rules out overflow, and ns never passes MAX_RUN_NS, so the difference cannot wrap. An empty
    // line fails here too, so blank lines are not accepted after the header.
    if (delta.empty() || fault != std::errc() || after != delta.data() + delta.size() ||
        step > MAX_RUN_NS - ns) {
      throw ParseError{quoted(delta) + " is not a number of nanoseconds since the last event"};
    }
    ns += step;
    expanded.append("@").append(formatMachineSeconds(ns, true));
    // The rest is copied with its leading space and checked later by parseEvent().
    expanded.append(space == std::string_view::npos ? "" : lineText.substr(space)).append("\n");
  }
  return expanded;
}

// The compact form as the link carries it: base64url of a deflate stream (raw or zlib). False
// when text is not that.
bool inflateLink(std::string_view text, std::string& out, std::string& error) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // The result has three cases: false means the text is not in the link form and should be read as
  // it stands; true with error empty means out holds the inflated text; true with error set means
  // it looked like the link form but could not be read.
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int value = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '-'             ? 62
                : c == '_'             ? 63
                                       : -1;
    // An ordinary or compact recording has spaces in its header, which are not in this alphabet,
    // so it leaves here. Padding with '=' is refused as well.
    if (value < 0) return false;
    bits = bits << 6 | uint32_t(value);
    count += 6;
    // At most 12 bits are pending here; older ones shift out of the top of bits unharmed. For
    // "eNo" the values are 30, 13 and 40: the first two make 1933, whose upper 8 of 12 bits are 78
    // hex, and the third completes DA. Bits left over at the end, fewer than 8, are dropped.
    if (count >= 8) {
      count -= 8;
      bytes += char(bits >> count & 0xFF);
    }
  }
  // The header test below reads two bytes.
  if (bytes.size() < 2) return false;
#ifdef ZEPT_ZLIB
  const auto b0 = uint8_t(bytes[0]), b1 = uint8_t(bytes[1]);
  // A zlib header has 8, deflate, in the low half of its first byte, and its two bytes as one
  // number divide by 31. 78 DA gives 120 * 256 + 218 = 30,938 = 31 * 998, so it is wrapped.
  const bool zlibWrapped = (b0 & 0x0F) == 8 && (b0 * 256 + b1) % 31 == 0;
  z_stream stream{};
  // Negative window bits tell zlib to expect a raw deflate stream without header or checksum.
  if (inflateInit2(&stream, zlibWrapped ? 15 : -15) != Z_OK) {
    error = "cannot inflate the compact recording";
    return true;
  }
  stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  char buffer[16384];
  int status = Z_OK;
  // Z_OK means there is more to do. A stream cut short ends the loop too: with no input left and
  // no progress possible, inflate returns Z_BUF_ERROR.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    // A small input can inflate to a huge output, so the size is checked after each buffer; out
    // can pass the limit by one buffer at most. The status set here ends the loop and is reported
    // as an error below.
    if (out.size() > MAX_INPUT_FILE_BYTES) status = Z_MEM_ERROR;
    if (status == Z_BUF_ERROR && stream.avail_in == 0) break;
  }
  inflateEnd(&stream);
  // Success is the stream's own end and nothing less, which also covers the size limit above.
  if (status != Z_STREAM_END)
    error =
        "not a zept recording, nor a compact one as a link carries it (its deflate stream is "
        "damaged or cut short)";
#else
  (void)out;
  // Without zlib the link form is still recognised, so the user gets this reason and not a parse
  // error.
  error = "this build of zept reads the compact recording only as text";
#endif
  return true;
}

}  // namespace

uint64_t nsSinceMidnight(const console::TimeOfDay& t) {
  // 01:02:03.04 is (60 + 2) * 60 + 3 = 3723 s and 4 hundredths, that is 3,723,040,000,000 ns.
  uint64_t seconds = (uint64_t(t.hours) * 60 + uint64_t(t.minutes)) * 60 + uint64_t(t.seconds);
  return seconds * console::NS_PER_SECOND + uint64_t(t.hundredths) * NS_PER_HUNDREDTH;
}

console::TimeOfDay timeOfDayAt(uint64_t nsSinceMidnight) {
  // Times past midnight wrap to the next day, which keeps hours below 24, and what is finer than a
  // hundredth is cut off, not rounded: 3723.049 s gives 01:02:03.04.
  const uint64_t hundredths = nsSinceMidnight % NS_PER_DAY / NS_PER_HUNDREDTH;
  console::TimeOfDay t;
  t.hundredths = static_cast<int>(hundredths % 100);
  const uint64_t seconds = hundredths / 100;
  t.seconds = static_cast<int>(seconds % 60);
  t.minutes = static_cast<int>(seconds / 60 % 60);
  t.hours = static_cast<int>(seconds / 3600);
  return t;
}

RecordingParse loadRecording(const std::string& path) {
  return loadInputFile<RecordingParse>(path, "recording",
                                       [](std::string_view text, std::string_view fileName) {
                                         std::string inflated, error;
                                         // The link form has no magic word to look for, so it is
                                         // tried first and gives way at the first character
                                         // outside its alphabet.
                                         if (!inflateLink(text, inflated, error))
                                           return parseRecording(text, fileName);
                                         if (!error.empty()) {
                                           RecordingParse parsed;
                                           // No line number here: the fault lies in the encoded
                                           // stream, before there are lines.
                                           parsed.error = std::string(fileName) + ": " + error;
                                           return parsed;
                                         }
                                         // The inflated text is examined afresh, so
                                         // parseRecording() decides from its first word which form
                                         // it has.
                                         return parseRecording(inflated, fileName);
                                       });
}

std::string compactRecording(const Recording& recording, std::string& error) {
  const uint64_t startNs = nsSinceMidnight(recording.header.clock);
  std::string text(COMPACT_MAGIC);
  // Swaps the magic word and keeps the rest of the header line with its newline, as
  // expandCompact() does in reverse.
  text += formatRecordingHeader(recording.header).substr(MAGIC.size());
  uint64_t previousNs = 0;
  for (const RecordedEvent& event : recording.events) {
    if (event.kind == RecordedEvent::Kind::CLOCK) {
      // The remainder keeps the sum below two days for a valid clock; timeOfDayAt() does the
      // wrapping at midnight.
      const console::TimeOfDay implied = timeOfDayAt(startNs + event.machineNs % NS_PER_DAY);
      // Compared as written, so a reading agrees when it matches to the hundredth. One that
      // differs could not be rebuilt from the header, and the recording then has no compact form:
      // the result is empty and error is set.
      if (formatTimeOfDay(implied) != formatTimeOfDay(event.clock)) {
        error = "the clock read at " + formatMachineSeconds(event.machineNs, true) +
                " s is not the recording's clock run on with machine time";
        return {};
      }
      // previousNs stays where it was, because the dropped line will not be there to count from.
      // With a key at 1 s, a clock at 2 s and a key at 3 s, the last line gets 2,000,000,000.
      continue;
    }
    const std::string line = formatRecordedEvent(event);
    // The subtraction is unsigned and relies on events in time order, which parseRecording()
    // enforces.
    text += std::to_string(event.machineNs - previousNs);
    // Appends from the first space on, so the difference stands where "@time" was and the newline
    // comes along.
    text.append(line, line.find(' '));
    previousNs = event.machineNs;
  }
  return text;
}

std::string formatRecordingHeader(const RecordingHeader& header) {
  std::string line(MAGIC);
  // Writes the current version whatever header.formatVersion holds. That fits events read from
  // version 1, since parseEvent() has already converted them.
  line.append(" ").append(std::to_string(RECORDING_FORMAT_VERSION));
  line += " speed=" + std::to_string(header.speedPercent);
  line.append(" speaker=").append(nameOf(SPEAKER_RESPONSE_NAMES, header.speaker));
  line += " clock=" + formatTimeOfDay(header.clock);
  line += header.inputIsConsole ? " input=console" : " input=redirected";
  line += header.outputIsConsole ? " output=console" : " output=redirected";
  return line + "\n";
}

std::string formatRecordedEvent(const RecordedEvent& event) {
  std::string line = "@";
  line.append(formatMachineSeconds(event.machineNs, true)).append(" ");
  switch (event.kind) {
    case RecordedEvent::Kind::KEY: {
      const console::KeyEvent& key = event.key;
      line += key.release ? "release " : "press ";
      std::string name = VirtualKeyboard::nameOfPlace({key.scanCode, key.e0});
      // A key without a name is written by its code, so code 4B with e0 set would be "scan=E04B",
      // a form parseKey() reads back.
      line += name.empty() ? "scan=" + std::string(key.e0 ? "E0" : "") + hex2(key.scanCode) : name;
      line += " shift=" + hex2(key.shift) + " char=" + hex2(key.character);
      break;
    }
    case RecordedEvent::Kind::CLOCK:
      line += "clock " + formatTimeOfDay(event.clock);
      break;
    case RecordedEvent::Kind::INPUT:
      line += event.inputByte < 0 ? "input end" : "input " + hex2(unsigned(event.inputByte));
      break;
    case RecordedEvent::Kind::END:
      line += "end";
      break;
    case RecordedEvent::Kind::EXIT:
      line += "exit frames=" + std::to_string(event.summary.frames) +
              " picture=" + formatHash(event.summary.pictureHash) +
              " sound=" + formatHash(event.summary.soundHash);
      break;
  }
  return line + "\n";
}

std::string formatHash(uint64_t hash) {
  char text[24];
  // Zeros fill the hash to 16 digits because parseSummary() takes no other length: 255 is written
  // as 00000000000000ff.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace zept::host
