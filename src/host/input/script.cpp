/*
 * Turns a script's text into timed actions, and those into the single steps and key events of a
 * run. parseScript walks the text line by line, and parseLine checks times, key names and typed
 * characters up front, so that the later stages need no error path. ScriptSteps splits taps and
 * texts into presses and releases and merges them with the other actions in time order; ScriptKeys
 * makes key events of those steps and passes over the shots, which scriptShots lists. Times are
 * whole nanoseconds, converted from and to decimal seconds without floating point.
 */
#include "host/input/script.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <sstream>

#include "console/timebase.h"
#include "host/core/input_file.h"
#include "host/picture/screenshot.h"

namespace zept::host {
namespace {

using console::NS_PER_SECOND;
constexpr uint64_t MAX_WHOLE_SECONDS = 1'000'000'000;  // far beyond any run, far from overflow

// Lines are split at '\n' alone, so the '\r' of a CRLF ending has to count as a blank.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Reads one line from left to right. The words it returns are views into that line, so the text
// must outlive them.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  void skipBlanks() {
    while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
  }
  // Skips blanks first, so that a peek after it sees the next word's first character.
  bool atEnd() {
    skipBlanks();
    return pos_ == line_.size();
  }
  // At the end, or at a comment.
  bool atEndOrComment() { return atEnd() || line_[pos_] == '#'; }
  char peek() const { return pos_ < line_.size() ? line_[pos_] : '\0'; }

  // Ends at a blank only: a '#' inside a word belongs to it, and starts a comment only where a
  // word could begin. Empty at the line's end.
  std::string_view word() {
    skipBlanks();
    size_t start = pos_;
    while (pos_ < line_.size() && !isBlank(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }

  // A double-quoted text with the escapes \n \t \" \\; the reader stands on the opening quote.
  std::optional<std::string> quoted(std::string& error) {
    std::string text;
    ++pos_;
    while (pos_ < line_.size()) {
      char c = line_[pos_++];
      if (c == '"') return text;
      if (c != '\\') {
        text.push_back(c);
        continue;
      }
      // A backslash as the last character has nothing to escape, and is reported as a missing
      // closing quote.
      if (pos_ == line_.size()) break;
      char e = line_[pos_++];
      switch (e) {
        case 'n':
          text.push_back('\n');
          break;
        case 't':
          text.push_back('\t');
          break;
        case '"':
          text.push_back('"');
          break;
        case '\\':
          text.push_back('\\');
          break;
        default:
          error = "unknown escape " + host::quoted(std::string("\\") + e) +
                  " (use \\n, \\t, \\\" or \\\\)";
          return std::nullopt;
      }
    }
    error = "missing closing '\"'";
    return std::nullopt;
  }

 private:
  std::string_view line_;
  size_t pos_ = 0;
};

// Thrown by parseLine and caught in parseScript, which puts the file name and line number in
// front.
struct ParseError {
  std::string message;
};

// Parses one line into actions; returns the line's time (or previousNs for a blank line).
uint64_t parseLine(std::string_view text, int line, uint64_t previousNs,
                   std::vector<ScriptAction>& actions) {
  LineReader reader(text);
  if (reader.atEndOrComment()) return previousNs;

  std::string_view timeWord = reader.word();
  bool relative = timeWord.starts_with('+');
  auto seconds = parseMachineSeconds(relative ? timeWord.substr(1) : timeWord);
  if (!seconds) {
    throw ParseError{quoted(timeWord) +
                     " is not a time (seconds up to 1000000000 with at most nine decimals, such "
                     "as 12.5, or +0.25 after the previous line)"};
  }
  // Both terms are at most 10^18 ns, so the sum fits 64 bits and the limit can be checked after
  // adding.
  uint64_t atNs = relative ? previousNs + *seconds : *seconds;
  if (atNs > MAX_WHOLE_SECONDS * NS_PER_SECOND) {
    throw ParseError{"time " + std::string(timeWord) + " is beyond the longest run (" +
                     std::to_string(MAX_WHOLE_SECONDS) + " seconds)"};
  }
  // An equal time is allowed: such actions keep their order in the script.
  if (atNs < previousNs) {
    throw ParseError{"time " + std::string(timeWord) + " is before the previous line's time " +
                     formatMachineSeconds(previousNs)};
  }

  if (reader.atEndOrComment()) throw ParseError{"an action must follow the time"};
  std::string verb(reader.word());
  std::string error;
  if (verb == "press" || verb == "release" || verb == "tap") {
    // Tests for the end only, not for a comment, so that a '#' here is read as the key's name.
    if (reader.atEnd()) throw ParseError{verb + " needs a key name"};
    std::string key(reader.word());
    if (!VirtualKeyboard::isKeyName(key)) throw ParseError{"unknown key name " + quoted(key)};
    if (verb == "press") {
      actions.push_back({ScriptAction::Kind::PRESS, atNs, key, line});
    } else if (verb == "release") {
      actions.push_back({ScriptAction::Kind::RELEASE, atNs, key, line});
    } else {
      actions.push_back({ScriptAction::Kind::TAP, atNs, key, line});
    }
  } else if (verb == "type") {
    if (reader.atEnd() || reader.peek() != '"') throw ParseError{"type needs a \"quoted text\""};
    auto typed = reader.quoted(error);
    if (!typed) throw ParseError{error};
    // ScriptSteps::next looks these names up again with no check of its own, so a character
    // without a key must be refused here.
    for (char c : *typed) {
      if (VirtualKeyboard::keyNameForCharacter(c).empty()) {
        std::ostringstream message;
        message << "no key types the character with code " << int(static_cast<unsigned char>(c));
        throw ParseError{message.str()};
      }
    }
    // An empty text has no steps, yet ScriptSteps::next takes a first step from every action it
    // starts; so none is stored.
    if (!typed->empty()) {
      typed->shrink_to_fit();
      actions.push_back({ScriptAction::Kind::TYPE, atNs, std::move(*typed), line});
    }
  } else if (verb == "shot") {
    if (reader.atEndOrComment()) throw ParseError{"shot needs a file name (.png or .txt)"};
    std::string path;
    // Quotes let a path hold blanks or begin with '#'.
    if (reader.peek() == '"') {
      auto quoted = reader.quoted(error);
      if (!quoted) throw ParseError{error};
      path = *quoted;
    } else {
      path = reader.word();
    }
    if (!shotFormatOf(path)) {
      throw ParseError{"screenshot " + quoted(path) + " must end in .png or .txt"};
    }
    actions.push_back({ScriptAction::Kind::SHOT, atNs, path, line});
  } else {
    throw ParseError{"unknown action " + quoted(verb) + " (press, release, tap, type or shot)"};
  }

  if (!reader.atEndOrComment()) {
    throw ParseError{"unexpected " + quoted(reader.word()) + " after the action"};
  }
  return atNs;
}

}  // namespace

namespace {

// The nanoseconds of the decimal number digits x 10^(scale - 9), rounded to the nearest (a half
// upwards); nullopt beyond the longest run.
std::optional<uint64_t> nanoseconds(std::string_view digits, int64_t scale) {
  // For "12.5" the digits are 125 and the scale -1; adding 9 gives 8, so 125 is multiplied by ten
  // 8 times to 12,500,000,000 ns.
  constexpr uint64_t LONGEST_NS = MAX_WHOLE_SECONDS * NS_PER_SECOND;
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  scale += 9;
  bool roundUp = false;
  if (scale < 0) {
    // The number of leading digits that are whole nanoseconds; the digit after them decides the
    // rounding. For 0.0000000005 the digit 5 remains with scale -1: kept is 0, the 5 rounds up and
    // the result is 1 ns. Below zero the value is under a tenth of a nanosecond.
    const int64_t kept = static_cast<int64_t>(digits.size()) + scale;
    if (kept < 0) return 0;
    roundUp = digits[static_cast<size_t>(kept)] >= '5';
    digits = digits.substr(0, static_cast<size_t>(kept));
    scale = 0;
  }
  // Keeps the sum below from overflowing, as 19 nines still fit 64 bits.
  if (static_cast<int64_t>(digits.size()) + scale > 19) return std::nullopt;
  uint64_t ns = 0;
  for (char c : digits) ns = ns * 10 + static_cast<uint64_t>(c - '0');  // at most 19 digits
  for (; scale > 0; --scale) {
    // Checked before multiplying, so that the product cannot pass the limit, let alone wrap.
    if (ns > LONGEST_NS / 10) return std::nullopt;
    ns *= 10;
  }
  if (roundUp) ++ns;
  if (ns > LONGEST_NS) return std::nullopt;
  return ns;
}

// True for an empty text as well, so callers that need a digit test for that themselves.
bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits with an optional decimal point (at least one digit), as nanoseconds: at most
// maxDecimals decimals, and times 10^exponent.
std::optional<uint64_t> decimalSeconds(std::string_view text, size_t maxDecimals,
                                       int64_t exponent) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // "5." and ".5" pass, a lone "." does not; a second point ends up in the fraction and fails the
  // digit test.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (fraction.size() > maxDecimals || !allDigits(whole) || !allDigits(fraction)) {
    return std::nullopt;
  }
  const std::string digits = std::string(whole) + std::string(fraction);
  return nanoseconds(digits, exponent - static_cast<int64_t>(fraction.size()));
}

}  // namespace

// With at most nine decimals the value is a whole number of nanoseconds, so nothing is rounded.
std::optional<uint64_t> parseMachineSeconds(std::string_view text) {
  return decimalSeconds(text, 9, 0);
}

// Also takes a power of ten: "1.5e-3" becomes the digits 15 with scale -4, which is 1,500,000 ns.
std::optional<uint64_t> parseRoundedSeconds(std::string_view text) {
  const size_t e = text.find_first_of("eE");
  int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view power = text.substr(e + 1);
    const bool negative = power.starts_with('-');
    if (negative || power.starts_with('+')) power.remove_prefix(1);
    if (power.empty() || !allDigits(power)) return std::nullopt;
    // A power this far beyond the digits gives 0 or more than the longest run either way.
    const auto far = static_cast<int64_t>(text.size()) + 40;
    // Capping at every digit keeps a long power from overflowing the exponent.
    for (char c : power) exponent = std::min(far, exponent * 10 + (c - '0'));
    if (negative) exponent = -exponent;
    text = text.substr(0, e);
  }
  return decimalSeconds(text, std::string_view::npos, exponent);
}

std::string formatMachineSeconds(uint64_t ns, bool nineDecimals) {
  std::string text = std::to_string(ns / NS_PER_SECOND);
  uint64_t rest = ns % NS_PER_SECOND;
  if (rest == 0 && !nineDecimals) return text;
  std::string digits = std::to_string(rest);
  // The leading zeros count: 1,050,000,000 ns leaves a rest of 50000000, padded to 050000000 and
  // trimmed to "1.05".
  digits.insert(0, 9 - digits.size(), '0');
  while (!nineDecimals && digits.back() == '0') digits.pop_back();
  return text + "." + digits;
}

ScriptParse parseScript(std::string_view text, std::string_view fileName) {
  ScriptParse parsed;
  parsed.script.path = fileName;
  std::vector<ScriptAction>& actions = parsed.script.actions;
  uint64_t previousNs = 0;
  int line = 0;
  while (!text.empty() || line == 0) {
    ++line;
    size_t end = text.find('\n');
    std::string_view lineText = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    try {
      previousNs = parseLine(lineText, line, previousNs, actions);
    } catch (const ParseError& error) {
      parsed.error = std::string(fileName) + ":" + std::to_string(line) + ": " + error.message;
      // The first error ends the parse, and the actions read before it are dropped so that no half
      // script can run.
      actions.clear();
      return parsed;
    }
  }
  actions.shrink_to_fit();
  return parsed;
}

ScriptParse loadScript(const std::string& path) {
  return loadInputFile<ScriptParse>(path, "script", parseScript);
}

namespace {

// How many steps an action is made of: a tap two, a text two per character.
size_t stepCount(const ScriptAction& action) {
  switch (action.kind) {
    case ScriptAction::Kind::TAP:
      return 2;
    case ScriptAction::Kind::TYPE:
      return 2 * action.argument.size();
    default:
      return 1;
  }
}

// The time of a tap's or a text's step: key i goes down at i taps after the first press and
// comes up a tap later.
uint64_t stepNs(const ScriptAction& action, size_t step) {
  // Steps 0, 1, 2, 3 fall at 0, 1, 1, 2 taps: a key's release and the next key's press share a
  // time, and the step order puts the release first.
  return action.timeNs + (step + 1) / 2 * TAP_NS;
}

}  // namespace

ScriptSteps::ScriptSteps(Script script) : script_(std::move(script)) {}

// The standard heap keeps its greatest element in front; ordering by "later" puts the earliest
// step there, and on equal times the action that comes first in the script.
bool ScriptSteps::later(const Pending& a, const Pending& b) {
  return a.atNs != b.atNs ? a.atNs > b.atNs : a.action > b.action;
}

// Merges two sources: the actions not yet started, already in time order, and the heap of
// follow-up steps. On equal times the follow-up goes first, since its action has the lower index.
bool ScriptSteps::next(ScriptAction& step) {
  const std::vector<ScriptAction>& actions = script_.actions;
  Pending taken{};
  if (nextAction_ < actions.size() &&
      (pending_.empty() ||
       later(pending_.front(), {actions[nextAction_].timeNs, nextAction_, 0}))) {
    taken = {actions[nextAction_].timeNs, nextAction_, 0};
    ++nextAction_;
  } else if (!pending_.empty()) {
    std::pop_heap(pending_.begin(), pending_.end(), later);
    taken = pending_.back();
    pending_.pop_back();
  } else {
    return false;
  }
  const ScriptAction& action = actions[taken.action];
  if (action.kind != ScriptAction::Kind::TAP && action.kind != ScriptAction::Kind::TYPE) {
    step = action;
    return true;
  }
  const bool press = taken.step % 2 == 0;
  step.kind = press ? ScriptAction::Kind::PRESS : ScriptAction::Kind::RELEASE;
  step.timeNs = taken.atNs;
  // Two steps per character: for "ab", steps 0 and 1 are the a, 2 and 3 the b.
  step.argument = action.kind == ScriptAction::Kind::TAP
                      ? action.argument
                      : VirtualKeyboard::keyNameForCharacter(action.argument[taken.step / 2]);
  step.line = action.line;
  // Only the one following step is queued, so the heap holds at most one entry for each action
  // under way.
  if (taken.step + 1 < stepCount(action)) {
    pending_.push_back({stepNs(action, taken.step + 1), taken.action, taken.step + 1});
    std::push_heap(pending_.begin(), pending_.end(), later);
  }
  return true;
}

bool ScriptKeys::next(TimedKey& key) {
  ScriptAction step;
  // One step can make several events; they are handed out one by one, all with the step's time,
  // before the next step is taken.
  while (madeNext_ == made_.size()) {
    if (!steps_.next(step)) return false;
    if (step.kind == ScriptAction::Kind::SHOT) continue;
    // A step may make no event (the Pause key's release).
    made_ = step.kind == ScriptAction::Kind::PRESS ? keyboard_.press(step.argument)
                                                   : keyboard_.release(step.argument);
    madeNext_ = 0;
    madeNs_ = step.timeNs;
  }
  key = {madeNs_, made_[madeNext_++]};
  return true;
}

std::vector<ScriptAction> scriptShots(const Script& script) {
  std::vector<ScriptAction> shots;
  for (const ScriptAction& action : script.actions) {
    if (action.kind == ScriptAction::Kind::SHOT) shots.push_back(action);
  }
  return shots;
}

}  // namespace zept::host
