/*
 * Checks the path of an input script from text to key events. parseScript turns lines into a
 * Script, ScriptSteps spreads its taps and typed texts into timed presses and releases, and
 * ScriptKeys feeds them to a TimedKeys queue, which hands whatever is due to a KeySink at each
 * pump. Screenshots leave this path and are listed by scriptShots. The early tests look at the
 * steps, those in the middle at error messages, and the last ones at delivery, where a late pump
 * must still keep order and keyboard state.
 */
#include "host/input/script.h"

#include <gtest/gtest.h>

#include <limits>

#include "host/core/front_end.h"
#include "support/run_zept.h"

namespace zept::host {
namespace {

using Kind = ScriptAction::Kind;
// Nanoseconds in a millisecond: 12050 * MS is 12.05 s, written 12.05 in a script.
constexpr uint64_t MS = 1'000'000;

// A step as a test expects it; the source line is left out and checked separately where it
// matters.
struct Expected {
  Kind kind;
  uint64_t timeNs;
  const char* argument;
};

// The script's steps: its taps and typed texts as presses and releases, in time order.
std::vector<ScriptAction> stepsOf(const Script& script) {
  std::vector<ScriptAction> steps;
  ScriptSteps made(script);
  // next fills the step and returns false once there are no more, so the loop ends without a count
  // known in advance.
  for (ScriptAction step; made.next(step);) steps.push_back(step);
  return steps;
}

void expectActions(const Script& script, const std::vector<Expected>& expected) {
  const std::vector<ScriptAction> steps = stepsOf(script);
  // Must stop here on a mismatch, since the loop below indexes both lists by the same position.
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ScriptAction& a = steps[i];
    EXPECT_EQ(a.kind, expected[i].kind) << "action " << i;
    EXPECT_EQ(a.timeNs, expected[i].timeNs) << "action " << i;
    EXPECT_EQ(a.argument, expected[i].argument) << "action " << i;
  }
}

Script parseOk(std::string_view text) {
  ScriptParse parsed = parseScript(text, "s");
  // A failed parse is reported but does not stop the caller, which goes on with whatever script
  // came back.
  EXPECT_EQ(parsed.error, "");
  return parsed.script;
}

// A relative time counts from the start of the previous line, not from the end of its typing. The
// text starts at 13.6 and its four taps end at 13.8; the shot at +0.2 is thus also at 13.8, and
// follows the Enter release.
TEST(Script, TheDocumentedExample) {
  Script script = parseOk(
      "# the title page, then a move\n"
      "12.0  tap Space          # press, release 0.05 s later\n"
      "+1.0  press F5\n"
      "+0.1  release F5\n"
      "\n"
      "+0.5  type \"yes\\n\"      # one tap per character\n"
      "+0.2  shot title.png\n"
      "+0.0  shot screen.txt    # exact dump\n");
  expectActions(script, {
                            {Kind::PRESS, 12000 * MS, "Space"},
                            {Kind::RELEASE, 12050 * MS, "Space"},
                            {Kind::PRESS, 13000 * MS, "F5"},
                            {Kind::RELEASE, 13100 * MS, "F5"},
                            {Kind::PRESS, 13600 * MS, "y"},
                            {Kind::RELEASE, 13650 * MS, "y"},
                            {Kind::PRESS, 13650 * MS, "e"},
                            {Kind::RELEASE, 13700 * MS, "e"},
                            {Kind::PRESS, 13700 * MS, "s"},
                            {Kind::RELEASE, 13750 * MS, "s"},
                            {Kind::PRESS, 13750 * MS, "Enter"},
                            // The shots at 13.8 come before the Enter release at 13.8: the
                            // release was written on an earlier line, but equal times keep
                            // the order in which the actions were made.
                            {Kind::RELEASE, 13800 * MS, "Enter"},
                            {Kind::SHOT, 13800 * MS, "title.png"},
                            {Kind::SHOT, 13800 * MS, "screen.txt"},
                        });
  EXPECT_EQ(stepsOf(script)[0].line, 2);
  EXPECT_EQ(stepsOf(script).back().line, 8);
}

// Nine decimals reach down to a single nanosecond, which must survive the sums: 1 ns plus .5 s is
// 500,000,001 ns. The lines also cover a fraction without a leading zero, a carriage return before
// the new line, and an offset of zero.
TEST(Script, TimesAreExactAndRelativeToThePreviousLine) {
  Script script = parseOk(
      "0.000000001 press a\n"
      "+.5 release a\n"
      "3 press b\r\n"
      "+0 release b\n"
      "+0.123456789 tap c\n");
  expectActions(script, {
                            {Kind::PRESS, 1, "a"},
                            {Kind::RELEASE, 500 * MS + 1, "a"},
                            {Kind::PRESS, 3000 * MS, "b"},
                            {Kind::RELEASE, 3000 * MS, "b"},
                            {Kind::PRESS, 3'123'456'789, "c"},
                            {Kind::RELEASE, 3'173'456'789, "c"},
                        });
}

// At 1.07 two steps meet: the release of "a" comes before the press of Tab, so one typed key is up
// before the next goes down. The tap of Shift+F1 from the first line ends at 1.05, in the middle
// of the typing.
TEST(Script, ActionsOfOverlappingLinesInterleaveByTime) {
  // A tap's release falls after the next line's press; typed keys follow one another.
  Script script = parseOk(
      "1.0 tap Shift+F1\n"
      "+0.01 press F5\n"
      "+0.01 type \"a\\t\\\"\\\\\"\n");
  expectActions(script, {
                            {Kind::PRESS, 1000 * MS, "Shift+F1"},
                            {Kind::PRESS, 1010 * MS, "F5"},
                            {Kind::PRESS, 1020 * MS, "a"},
                            {Kind::RELEASE, 1050 * MS, "Shift+F1"},
                            {Kind::RELEASE, 1070 * MS, "a"},
                            {Kind::PRESS, 1070 * MS, "Tab"},
                            {Kind::RELEASE, 1120 * MS, "Tab"},
                            {Kind::PRESS, 1120 * MS, "\""},
                            {Kind::RELEASE, 1170 * MS, "\""},
                            {Kind::PRESS, 1170 * MS, "\\"},
                            {Kind::RELEASE, 1220 * MS, "\\"},
                        });
}

// A '#' starts a comment at the beginning of a line or after an action, but is a key name where
// tap expects one and plain text inside quotes.
TEST(Script, PunctuationKeysQuotedPathsAndComments) {
  Script script = parseOk(
      "   \t  \n"
      "#1.0 press a\n"
      "1 tap #\n"
      "1 press Ctrl+NumLock   #pause\n"
      "1 shot \"my shot.png\"\n"
      "1 type \"# not a comment\"  # a comment\n");
  // The tap's two steps, the press, the shot, and a tap for each of the 15 typed characters.
  const std::vector<ScriptAction> steps = stepsOf(script);
  ASSERT_EQ(steps.size(), 4u + 2 * 15);
  EXPECT_EQ(steps[0].argument, "#");
  EXPECT_EQ(steps[1].argument, "Ctrl+NumLock");
  EXPECT_EQ(steps[2].argument, "my shot.png");
  EXPECT_EQ(steps[3].argument, "#");
  // Steps 0 and 3 both carry "#". The time tells them apart: this is the press of the first typed
  // character at 1 s, while the release of the tapped key waits until 1.05 s.
  EXPECT_EQ(steps[3].timeNs, 1000 * MS);
  EXPECT_EQ(steps.back().argument, "t");
}

TEST(Script, EmptyScriptsHaveNoActions) {
  EXPECT_TRUE(parseOk("").actions.empty());
  EXPECT_TRUE(parseOk("# nothing\n\n").actions.empty());
  // An empty text adds no action at all, rather than one that yields no steps.
  EXPECT_TRUE(parseOk("1 type \"\"\n").actions.empty());
}

// Covers the limits as well as the grammar. Exactly 1000000000 seconds is accepted, and one
// nanosecond more on the next line is refused. Times may repeat but not go back, and comment and
// blank lines still count towards the line number. The accented letter is two bytes in UTF-8, and
// the message names the first, 0xC3, as code 195.
TEST(Script, MalformedLinesNameFileAndLine) {
  struct Case {
    const char* text;
    const char* error;  // the whole message, or its start
  } cases[] = {
      {"soon press a\n", "s:1: 'soon' is not a time"},
      {"1.0 press a\n-1 press b\n", "s:2: '-1' is not a time"},
      {"1.5e3 press a\n", "s:1: '1.5e3' is not a time"},
      {"1.0000000001 press a\n",
       "s:1: '1.0000000001' is not a time (seconds up to 1000000000 with at most nine decimals, "
       "such as 12.5, or +0.25 after the previous line)"},
      {"4294967296 press a\n", "s:1: '4294967296' is not a time (seconds up to 1000000000"},
      {"1000000000 press a\n+0.000000001 press b\n",
       "s:2: time +0.000000001 is beyond the longest run (1000000000 seconds)"},
      {"+ press a\n", "s:1: '+' is not a time"},
      {"5 press a\n\n4.5 press b\n", "s:3: time 4.5 is before the previous line's time 5"},
      {"2.25 press a\n# x\n1 press b\n", "s:3: time 1 is before the previous line's time 2.25"},
      {"999999999 press a\n+999999999 press b\n", "s:2: time +999999999 is beyond the longest run"},
      {"1.0\n", "s:1: an action must follow the time"},
      {"1.0 # no action\n", "s:1: an action must follow the time"},
      {"1.0 hit a\n", "s:1: unknown action 'hit'"},
      {"1.0 press\n", "s:1: press needs a key name"},
      {"1.0 tap Spacebar\n", "s:1: unknown key name 'Spacebar'"},
      {"1.0 release Hyper+a\n", "s:1: unknown key name 'Hyper+a'"},
      {"1.0 press a b\n", "s:1: unexpected 'b' after the action"},
      {"1.0 type yes\n", "s:1: type needs a \"quoted text\""},
      {"1.0 type \"yes\n", "s:1: missing closing '\"'"},
      {"1.0 type \"y\\q\"\n", "s:1: unknown escape '\\q'"},
      {"1.0 type \"caf\xc3\xa9\"\n", "s:1: no key types the character with code 195"},
      {"1.0 type \"a\" \"b\"\n", "s:1: unexpected '\"b\"' after the action"},
      {"1.0 shot\n", "s:1: shot needs a file name"},
      {"1.0 shot picture.bmp\n", "s:1: screenshot 'picture.bmp' must end in .png or .txt"},
      {"1.0 shot .png\n", "s:1: screenshot '.png' must end in .png or .txt"},
  };
  for (const Case& c : cases) {
    ScriptParse parsed = parseScript(c.text, "s");
    // rfind with position 0 can match only at the start, so an entry may give just the beginning
    // of a long message.
    EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << c.text << " gave: " << parsed.error;
    // One bad line voids the whole script: the good actions before it, such as the press at 1.0
    // ahead of "-1", are not kept.
    EXPECT_TRUE(parsed.script.actions.empty());
  }
}

// These errors concern the file as a whole, so they carry the path without a line number. A
// directory exists but cannot be read as a file, and /dev/zero has no end, so loading it finishes
// only because reading stops at the size limit.
TEST(Script, UnreadableAndEndlessFilesAreRefused) {
  test::TempDir dir;
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {"/nonexistent/zept.script",
       "/nonexistent/zept.script: cannot read the script: No such file or directory"},
      {dir.path(), dir.path() + ": cannot read the script: Is a directory"},
      {"/dev/zero", "/dev/zero: the script is larger than 16 MiB, the most that is read"},
  };
  for (const Case& c : cases) EXPECT_EQ(loadScript(c.path).error, c.error);
}

// Text quoted from a script is cut to 80 characters plus "...", so a 10,000-letter word does not
// flood the message. The escape byte is spelled out as the four characters \x1B, so a terminal
// showing the message does not carry out the sequence.
TEST(Script, MessagesShowBadInputQuotedShortAndSafe) {
  const std::string longWord(10'000, 'x');
  ScriptParse parsed = parseScript("1 tap " + longWord + "\n", "s");
  EXPECT_EQ(parsed.error, "s:1: unknown key name '" + std::string(80, 'x') + "...'");
  parsed = parseScript("1 tap \x1b[2J\n", "s");
  EXPECT_EQ(parsed.error, "s:1: unknown key name '\\x1B[2J'");
}

// Keeps events in the order of delivery, without times; TimedSink adds those.
class RecordingSink : public console::KeySink {
 public:
  void keyEvent(const console::KeyEvent& event) override { events.push_back(event); }
  std::vector<console::KeyEvent> events;
};

TEST(Script, KeyActionsBecomeTimedKeyEventsAndShotsAList) {
  Script script = parseOk(
      "0.5 tap a\n"
      "1.0 shot one.png\n"
      "1.0 shot two.txt\n"
      "2.0 press Shift+b\n");
  TimedKeys keys({}, std::make_unique<ScriptKeys>(script));
  RecordingSink sink;
  EXPECT_EQ(keys.nextNs(), 500 * MS);
  // One nanosecond early must deliver nothing, while a pump at exactly the due time delivers the
  // press.
  keys.deliverDue(500 * MS - 1, sink);
  EXPECT_TRUE(sink.events.empty());

  keys.deliverDue(500 * MS, sink);
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(sink.events[0].scanCode, 0x1E);  // a
  EXPECT_FALSE(sink.events[0].release);
  EXPECT_EQ(keys.nextNs(), 550 * MS);

  // A late pump catches up on everything due, in order.
  keys.deliverDue(1500 * MS, sink);
  // Only the release due at 0.55 s is new. The pump also passes the two shots at 1.0 s, which must
  // not turn into key events.
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_TRUE(sink.events[1].release);

  keys.deliverDue(2000 * MS, sink);
  ASSERT_EQ(sink.events.size(), 4u);  // Shift, then b with Shift held
  EXPECT_EQ(sink.events[2].scanCode, 0x2A);
  EXPECT_EQ(sink.events[3].scanCode, 0x30);
  EXPECT_EQ(sink.events[3].character, 'B');
  // Shift+b is still held, but the script has no release for it, so nothing more is due.
  EXPECT_EQ(keys.nextNs(), NO_DEADLINE);

  const std::vector<ScriptAction> shots = scriptShots(script);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].argument, "one.png");
  EXPECT_EQ(shots[1].argument, "two.txt");
}

// The test sets atNs before each pump and the sink stamps it on whatever arrives, which allows a
// later check of how late an event came.
class TimedSink : public console::KeySink {
 public:
  void keyEvent(const console::KeyEvent& event) override { events.push_back({atNs, event}); }
  uint64_t atNs = 0;  // the pump's time
  std::vector<TimedKey> events;
};

// Leaves the times out: a late pump may deliver an event after its due time, which the caller
// judges separately.
bool sameEvent(const console::KeyEvent& a, const console::KeyEvent& b) {
  return a.scanCode == b.scanCode && a.e0 == b.e0 && a.release == b.release && a.shift == b.shift &&
         a.character == b.character;
}

// The bytes a parsed script holds.
size_t parsedBytes(const Script& script) {
  // Uses capacity rather than size, so memory reserved but unused counts too.
  size_t bytes =
      sizeof script + script.path.capacity() + script.actions.capacity() * sizeof(ScriptAction);
  for (const ScriptAction& action : script.actions) bytes += action.argument.capacity();
  return bytes;
}

TEST(Script, ALongTypedTextCostsAboutItsCharactersAndTypesEveryKey) {
  // Letters of both cases, shifted and plain punctuation, a blank, the escapes.
  const std::string piece = "aZ 9?~,\\n\\t\\\"";
  const std::string typed = "aZ 9?~,\n\t\"";
  constexpr size_t PIECES = 30'000;
  std::string line = "2 type \"";
  for (size_t i = 0; i < PIECES; ++i) line += piece;
  line += "\"\n";
  const Script script = parseOk(line);
  const size_t characters = PIECES * typed.size();
  // With 300,000 characters the limit is 301,024 bytes. That leaves no room for an action per
  // character, nor for keeping the text with its escapes, which takes 390,000 bytes. The steps
  // therefore have to be made while the script runs.
  EXPECT_LE(parsedBytes(script), characters + 1024) << "for " << characters << " characters";

  // Each character a tap, 0.05 s after the one before, as a keyboard taps them one by one.
  std::vector<TimedKey> expected;
  // One keyboard serves the whole text, so its state carries over from tap to tap. A character's
  // releases share their time with the next character's presses and are added first, the order the
  // queue must keep.
  VirtualKeyboard keyboard;
  uint64_t atNs = 2000 * MS;
  for (size_t i = 0; i < characters; ++i, atNs += TAP_NS) {
    const std::string name = VirtualKeyboard::keyNameForCharacter(typed[i % typed.size()]);
    for (const console::KeyEvent& event : keyboard.press(name)) expected.push_back({atNs, event});
    for (const console::KeyEvent& event : keyboard.release(name)) {
      expected.push_back({atNs + TAP_NS, event});
    }
  }
  TimedKeys keys({}, std::make_unique<ScriptKeys>(script));
  TimedSink sink;
  // Pumps at every deadline, and now and then a late one that catches up.
  for (uint64_t pumps = 0; !keys.empty(); ++pumps) {
    const uint64_t next = keys.nextAfter(sink.atNs);
    // Every thousandth pump comes 3.5 taps late. Steps due 0, 1, 2 and 3 taps after the deadline
    // then arrive together, the oldest 3.5 taps late, which is within the limit of four checked
    // below.
    sink.atNs = pumps % 1000 == 999 ? next + 7 * TAP_NS / 2 : next;
    keys.deliverDue(sink.atNs, sink);
  }
  ASSERT_EQ(sink.events.size(), expected.size());
  size_t wrong = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const uint64_t dueNs = expected[i].atNs;
    const uint64_t pumpNs = sink.events[i].atNs;
    // Delivered at its own time, or by a late pump less than four taps after.
    const bool inTime = pumpNs >= dueNs && pumpNs < dueNs + 4 * TAP_NS;
    // Mismatches are counted and checked once at the end, so a shift of the whole sequence gives
    // one failure instead of hundreds of thousands.
    if (!inTime || !sameEvent(sink.events[i].event, expected[i].event)) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
}

TEST(Script, TypedKeysTakeTheStateThatLaterLinesMakeOnTheWay) {
  // CapsLock goes down at 2.05 after the text's own steps at 2.05 (b's press): b stays
  // lower case, the next line's c, pressed at 2.1 after b's release, is upper case.
  const Script script = parseOk(
      "2 type \"ab\"\n"
      "2.05 press CapsLock\n"
      "2.1 type \"c\"\n");
  TimedKeys keys({}, std::make_unique<ScriptKeys>(script));
  TimedSink sink;
  // A single pump long after the last step. The letters must still get the CapsLock state of their
  // own place in the script, not the one in force when the pump ends.
  sink.atNs = 3000 * MS;
  keys.deliverDue(sink.atNs, sink);
  std::string presses;
  for (const TimedKey& key : sink.events) {
    // Leaves out releases and keys without a character, so the string holds just the letters as
    // typed.
    if (!key.event.release && key.event.character != 0) presses += char(key.event.character);
  }
  EXPECT_EQ(presses, "abC");
}

// The scan codes serve as labels for the events. The two at time 300 were added as 3 and then 4,
// with other times in between, and must come out in that order.
TEST(TimedKeys, LaterAdditionsKeepTimeOrderAndEqualTimesTheirOrder) {
  TimedKeys keys;
  keys.add(300, console::KeyEvent{0x03});
  keys.add(100, console::KeyEvent{0x01});
  keys.add(300, console::KeyEvent{0x04});
  keys.add(200, console::KeyEvent{0x02});
  RecordingSink sink;
  EXPECT_EQ(keys.deliverDue(150, sink), 1u);
  EXPECT_EQ(keys.nextAfter(150), 200u);
  keys.add(180, console::KeyEvent{0x06});  // the next deadline comes earlier
  EXPECT_EQ(keys.nextAfter(160), 180u);
  EXPECT_EQ(keys.deliverDue(180, sink), 1u);
  EXPECT_EQ(keys.nextAfter(180), 200u);
  keys.add(50, console::KeyEvent{0x05});  // already due: comes at the next pump
  // A time before the last pump is kept as it is, not moved up to the present, so it sorts ahead
  // of the event at 200.
  EXPECT_EQ(keys.nextNs(), 50u);
  // Four are left: 5 at time 50, 2 at 200, then 3 and 4 at 300.
  EXPECT_EQ(keys.deliverDue(1000, sink), 4u);
  std::vector<int> order;
  for (const console::KeyEvent& event : sink.events) order.push_back(event.scanCode);
  EXPECT_EQ(order, (std::vector<int>{1, 6, 5, 2, 3, 4}));
}

}  // namespace
}  // namespace zept::host
