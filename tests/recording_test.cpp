/*
 * Pins down the text form of a recording from both sides, writing and reading. Events are
 * formatted to lines and parsed back, damaged texts must be refused with their place and reason,
 * and the compact form must give back what it was made from. parseRecording works on a text and
 * uses the name it is given only in messages, while loadRecording fetches a file and also unpacks
 * the form a link carries. A refused text yields an error and no events, so the tests look at the
 * error before they touch the events.
 */
#include "host/record/recording.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/settings/options.h"

namespace zept::host {
namespace {

using Kind = RecordedEvent::Kind;

constexpr const char* HEADER =
    "zept-recording 2 speed=100 speaker=filtered clock=12:00:00.00 input=console "
    "output=console\n";
// The frame count has to suit the time: 9 s at 70 frames a second make 630. The reader refuses an
// exit with more than its time allows, so the two must be changed together.
constexpr const char* EXIT =
    "@9.000000000 exit frames=630 picture=0123456789abcdef sound=fedcba9876543210\n";

TEST(RecordingFormat, WrittenLinesReadBackToTheSameEvents) {
  RecordingHeader header;
  header.speedPercent = 250;
  header.speaker = SpeakerResponse::RAW;
  header.clock = console::TimeOfDay{23, 59, 58, 7};
  header.inputIsConsole = false;
  std::vector<RecordedEvent> events;
  // Takes its event by value, so that e can be altered and added again.
  auto add = [&](RecordedEvent e) { events.push_back(e); };
  RecordedEvent e;
  // The odd last nanosecond would be lost by any rounding. The five keys below share this time,
  // which is allowed: times may repeat but not go back.
  e.machineNs = 16'000'001;
  e.key = {0x3F, false, false, 0, 0};  // F5, by name
  add(e);
  // The fields are the scan code, E0, release, the shift bits and the character.
  e.key = {0x48, true, true, 0x10, 0};  // Up (E0 48) released, NumLock on
  add(e);
  e.key = {0x36, false, false, 0x02, 0};  // right Shift: no name, by place
  add(e);
  e.key = {0x5B, true, false, 0, 0};  // a key the US 101-key keyboard lacks
  add(e);
  e.key = {0x1E, false, false, 0x01, 'A'};  // Shift+a typing 'A'
  add(e);
  // Starting afresh clears the key fields. A clock line does not carry them, yet the comparison at
  // the end covers every field, so leftovers would come back as differences.
  e = {};
  e.kind = Kind::CLOCK;
  e.machineNs = 1'000'000'000;
  e.clock = console::TimeOfDay{0, 0, 0, 99};
  add(e);
  e = {};
  e.kind = Kind::INPUT;
  e.machineNs = 2'000'000'000;
  e.inputByte = 0xFF;
  add(e);
  // Not a byte, and it must stay distinct from the 0xFF above. That is why the field is wider than
  // a byte.
  e.inputByte = -1;
  add(e);
  e = {};
  e.kind = Kind::END;
  e.machineNs = 2'500'000'000;
  add(e);
  e = {};
  e.kind = Kind::EXIT;
  e.machineNs = 2'600'000'000;
  // 2.6 s at 70 frames a second make 182. The hash has its top bit set, so it must be read as
  // unsigned.
  e.summary = RunSummary{182, 0xFEDCBA9876543210ULL, 1};
  add(e);

  std::string text = formatRecordingHeader(header);
  for (const RecordedEvent& event : events) text += formatRecordedEvent(event);
  // The texts are checked as well, since a writer and a reader with the same mistake would still
  // agree with each other.
  EXPECT_NE(text.find("press F5 shift=00 char=00"), std::string::npos) << text;
  EXPECT_NE(text.find("release Up shift=10 char=00"), std::string::npos) << text;
  EXPECT_NE(text.find("press scan=36 shift=02"), std::string::npos) << text;
  EXPECT_NE(text.find("press scan=E05B"), std::string::npos) << text;
  EXPECT_NE(text.find("@0.016000001 "), std::string::npos) << text;

  RecordingParse parsed = parseRecording(text, "r.rec");
  ASSERT_EQ(parsed.error, "") << text;
  const Recording& r = parsed.recording;
  EXPECT_EQ(r.header.speedPercent, 250);
  EXPECT_EQ(r.header.speaker, SpeakerResponse::RAW);
  EXPECT_EQ(r.header.clock.hours, 23);
  EXPECT_EQ(r.header.clock.hundredths, 7);
  EXPECT_FALSE(r.header.inputIsConsole);
  EXPECT_TRUE(r.header.outputIsConsole);
  // Stops the test here on a mismatch, as the loop below indexes both lists.
  ASSERT_EQ(r.events.size(), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    const RecordedEvent &want = events[i], &got = r.events[i];
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.machineNs, want.machineNs);
    EXPECT_EQ(got.line, int(i) + 2);
    EXPECT_EQ(got.key.scanCode, want.key.scanCode);
    EXPECT_EQ(got.key.e0, want.key.e0);
    EXPECT_EQ(got.key.release, want.key.release);
    EXPECT_EQ(got.key.shift, want.key.shift);
    EXPECT_EQ(got.key.character, want.key.character);
    EXPECT_EQ(formatTimeOfDay(got.clock), formatTimeOfDay(want.clock));
    EXPECT_EQ(got.inputByte, want.inputByte);
    EXPECT_EQ(got.summary, want.summary);
  }
}

// Also covers short forms a person may type: an hour of one digit, a clock without hundredths and
// times with few or no decimals.
TEST(RecordingFormat, CommentsBlankLinesAndTheHeadersFieldOrderAreFree) {
  std::string text =
      "# made by hand\n\n"
      "zept-recording 1 output=redirected input=console clock=1:02:03 speaker=raw speed=50\n"
      "@1 press a shift=00 char=61   # a\n"
      "\n"
      "@1.5 release a shift=00 char=00\n" +
      std::string(EXIT);
  RecordingParse parsed = parseRecording(text, "r.rec");
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.recording.header.speedPercent, 50);
  EXPECT_FALSE(parsed.recording.header.outputIsConsole);
  ASSERT_EQ(parsed.recording.events.size(), 3u);
  EXPECT_EQ(parsed.recording.events[0].key.character, 'a');
  EXPECT_EQ(parsed.recording.events[1].machineNs, 1'500'000'000u);
  EXPECT_EQ(parsed.recording.events[1].line, 6);
}

// Version 1 let a front end give Enter and the keys with Ctrl their control characters, which
// the console read as it reads 0; version 2 gives 0 (and with Ctrl the layout's letter). A
// recording of version 1 is read with those characters as 0, everything else as it stands.
TEST(RecordingFormat, AnEarlierVersionsControlCharactersAreReadAsTheConsoleReadThem) {
  struct Case {
    const char* line;
    uint8_t version1, version2;  // the character read from a recording of each version
  };
  // A character is dropped for version 1 only if it is a control character and comes from Enter,
  // Esc, Backspace, Tab or a key with Ctrl (bit 04). So 03 on c with Ctrl becomes 0, while 15 on 2
  // without Ctrl stays, and so does the letter 63 with Ctrl. In shift=24 the Ctrl bit is set
  // beside another one and still counts.
  const Case cases[] = {
      {"@1 press Enter shift=00 char=0D", 0, 0x0D},
      {"@1 press KPEnter shift=00 char=0D", 0, 0x0D},
      {"@1 press Enter shift=04 char=0A", 0, 0x0A},
      {"@1 press Esc shift=01 char=1B", 0, 0x1B},
      {"@1 press Backspace shift=04 char=7F", 0, 0x7F},
      {"@1 press Tab shift=00 char=09", 0, 0x09},
      {"@1 press c shift=04 char=03", 0, 0x03},
      {"@1 press [ shift=24 char=1B", 0, 0x1B},
      {"@1 press c shift=04 char=63", 'c', 'c'},    // a script's Ctrl+c: the letter, both
      {"@1 press 2 shift=00 char=15", 0x15, 0x15},  // a layout's section sign
      {"@1 press Space shift=04 char=20", ' ', ' '},
      {"@1 press y shift=00 char=79", 'y', 'y'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (int version : {1, 2}) {
      const std::string text = "zept-recording " + std::to_string(version) +
                               " speed=100 speaker=filtered clock=12:00:00.00 input=console "
                               "output=console\n" +
                               c.line + "\n" + EXIT;
      RecordingParse parsed = parseRecording(text, "r.rec");
      ASSERT_EQ(parsed.error, "");
      // Reading changes the characters but not the version, which remains the one the text names.
      EXPECT_EQ(parsed.recording.header.formatVersion, version);
      EXPECT_EQ(parsed.recording.events[0].key.character, version == 1 ? c.version1 : c.version2)
          << "version " << version;
    }
  }
}

TEST(RecordingFormat, DamagedRecordingsAreRefusedWithTheirLine) {
  struct Case {
    std::string text;
    std::string error;  // "r.rec:LINE: " + the start of the message
  };
  // Strings rather than the bare constants, because two C string literals cannot be joined with +.
  const std::string h = HEADER;
  const std::string x = EXIT;
  const Case cases[] = {
      {"", "r.rec:1: not a zept recording"},
      {"1.0 tap Space\n", "r.rec:1: not a zept recording"},
      {"zept-recording 3 speed=100\n", "r.rec:1: recording format version '3' is not known"},
      {"zept-recording 0 speed=100\n", "r.rec:1: recording format version '0' is not known"},
      {"zept-recording 1 speed=100 speaker=raw clock=12:00:00 input=console\n",
       "r.rec:1: the header lacks its output= field"},
      {"zept-recording 1 speed=5 speaker=raw clock=12:00:00 input=console output=console\n",
       "r.rec:1: speed='5': not a speed"},
      {"zept-recording 1 speed=100 speed=100\n", "r.rec:1: header field speed twice"},
      {"zept-recording 1 colour=blue\n", "r.rec:1: unknown header field 'colour=blue'"},
      {"zept-recording 1 speed=100 speaker=raw clock=25:00:00 input=console output=console\n",
       "r.rec:1: clock='25:00:00': not a time"},
      {"zept-recording 1 speed=100 speaker=loud clock=12:00:00 input=console output=console\n",
       "r.rec:1: speaker='loud': neither filtered nor raw"},
      {h + "1.0 press F5 shift=00 char=00\n", "r.rec:2: '1.0' is not an event's time"},
      {h + "@1.0000000001 end\n", "r.rec:2: '@1.0000000001' is not a machine time"},
      {h + "@1\n", "r.rec:2: an event must follow the time"},
      {h + "@1 tap F5\n", "r.rec:2: unknown event 'tap'"},
      {h + "@1 press F5\n", "r.rec:2: press needs shift=..."},
      {h + "@1 press Shift+F5 shift=00 char=00\n", "r.rec:2: 'Shift+F5' names no single key"},
      {h + "@1 press A shift=00 char=00\n", "r.rec:2: 'A' names no single key"},
      {h + "@1 press scan=80 shift=00 char=00\n", "r.rec:2: scan='80': not a scan code"},
      {h + "@1 press scan=E1 shift=00 char=00\n", "r.rec:2: scan='E1': not a scan code"},
      {h + "@1 press F5 shift=80 char=00\n", "r.rec:2: shift='80': not shift bits"},
      {h + "@1 press F5 char=00 shift=00\n", "r.rec:2: expected shift=..."},
      {h + "@1 release F5 shift=00 char=0\n", "r.rec:2: char='0': not a character"},
      {h + "@1 press F5 shift=00 char=00 again\n", "r.rec:2: unexpected 'again'"},
      {h + "@1 clock noon\n", "r.rec:2: 'noon' is not a time"},
      {h + "@1 input 100\n", "r.rec:2: '100' is not a byte"},
      {h + "@1 exit frames=1 picture=00 sound=0000000000000000\n",
       "r.rec:2: picture='00': not a hash"},
      {h + "@1 exit frames=x picture=0000000000000000 sound=0000000000000000\n",
       "r.rec:2: frames='x': not a count"},
      {h + "@2 end\n@1 clock 12:00:00.00\n",
       "r.rec:3: time 1 is before the previous event's time 2"},
      {h + "@1 end\n@1 press F5 shift=00 char=00\n", "r.rec:3: a key event after the end"},
      {h + "@1 end\n@2 end\n", "r.rec:3: a second end"},
      {h + x + "@10 clock 12:00:10.00\n", "r.rec:3: an event after the exit line"},
      {h + "@1 press F5 shift=00 char=00\n\n", "r.rec:3: the recording stops without its exit"},
      {h + "@999999999 exit frames=42000 picture=0000000000000000 sound=0000000000000000\n",
       "r.rec:2: the exit at 999999999 s cannot have 42000 frames: a run of that length has "
       "69999999930"},
      {h + "@1 exit frames=71 picture=0000000000000000 sound=0000000000000000\n",
       "r.rec:2: the exit at 1 s cannot have 71 frames: a run of that length has 70"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingParse parsed = parseRecording(c.text, "r.rec");
    // Only the start is compared, so a case may leave out the rest of a long message.
    EXPECT_EQ(parsed.error.substr(0, c.error.size()), c.error) << parsed.error;
    // Holds even where good lines came before the bad one: no part of a damaged recording is
    // handed out.
    EXPECT_TRUE(parsed.recording.events.empty());
  }
}

// The compact form: the clock readings that machine time makes are left out, times are steps,
// and reading it back gives every other event at its very time.
TEST(RecordingCompact, LeavesOutTheMachineTimeClockAndReadsBackTheSameEvents) {
  // The clock reading can be left out because it can be worked out: noon plus 1.505000001 s, cut
  // to hundredths, is 12:00:01.50.
  const std::string full = std::string(HEADER) +
                           "@1.500000000 press F5 shift=00 char=00\n"
                           "@1.505000001 clock 12:00:01.50\n"
                           "@1.530000000 release F5 shift=00 char=00\n"
                           "@2.000000000 input 79\n" +
                           EXIT;
  const RecordingParse parsed = parseRecording(full, "full.rec");
  ASSERT_EQ(parsed.error, "");
  std::string error;
  const std::string compact = compactRecording(parsed.recording, error);
  ASSERT_EQ(error, "");
  // Each number is the step from the last event that was kept: 1.53 s less 1.5 s gives 30000000, 2
  // s less 1.53 s gives 470000000, and 9 s less 2 s gives 7000000000. The dropped clock line takes
  // no part, or the release would come too early.
  EXPECT_EQ(compact,
            "zept-compact 2 speed=100 speaker=filtered clock=12:00:00.00 input=console "
            "output=console\n"
            "1500000000 press F5 shift=00 char=00\n"
            "30000000 release F5 shift=00 char=00\n"
            "470000000 input 79\n"
            "7000000000 exit frames=630 picture=0123456789abcdef sound=fedcba9876543210\n");
  const RecordingParse back = parseRecording(compact, "compact.rec");
  ASSERT_EQ(back.error, "");
  // Marks that clock readings are to be worked out, as the events no longer hold them.
  EXPECT_TRUE(back.recording.clockFromMachineTime);
  std::vector<std::string> lines;
  for (const RecordedEvent& e : back.recording.events) lines.push_back(formatRecordedEvent(e));
  std::vector<std::string> expected;
  for (const RecordedEvent& e : parsed.recording.events) {
    // The formatted lines contain the times, so this also shows that adding up the steps leads
    // back to the exact nanosecond.
    if (e.kind != Kind::CLOCK) expected.push_back(formatRecordedEvent(e));
  }
  EXPECT_EQ(lines, expected);
}

TEST(RecordingCompact, RefusesWhatItCannotHold) {
  // A clock reading that machine time does not make (a wall clock's) cannot be left out.
  const RecordingParse wall =
      parseRecording(std::string(HEADER) + "@1.000000000 clock 15:00:00.00\n" + EXIT, "w.rec");
  // The recording itself is valid. Only compacting refuses it, because a second after noon is
  // 12:00:01.00 and not 15:00.
  ASSERT_EQ(wall.error, "");
  std::string error;
  EXPECT_EQ(compactRecording(wall.recording, error), "");
  EXPECT_EQ(
      error,
      "the clock read at 1.000000000 s is not the recording's clock run on with machine time");

  const std::string compactHeader =
      "zept-compact 2 speed=100 speaker=filtered clock=12:00:00.00 input=console output=console\n";
  // Steps take no sign, so a compact recording cannot go back in time. A clock line is refused
  // even with the right time, since readings there are always worked out.
  const struct {
    std::string text, error;
  } cases[] = {
      {compactHeader + "x1 press F5 shift=00 char=00\n",
       "c.rec:2: 'x1' is not a number of nanoseconds since the last event"},
      {compactHeader + "-5 press F5 shift=00 char=00\n",
       "c.rec:2: '-5' is not a number of nanoseconds since the last event"},
      {compactHeader +
           "5 clock 12:00:00.00\n9 exit frames=0 picture=0123456789abcdef sound=fedcba9876543210\n",
       "c.rec:2: a clock reading in a compact recording"},
      {compactHeader + "5 press F5 shift=00 char=00\n",
       "c.rec:2: the recording stops without its exit line (the recorded run was cut short)"},
  };
  // Here the whole message is compared, not just its start.
  for (const auto& c : cases) EXPECT_EQ(parseRecording(c.text, "c.rec").error, c.error) << c.text;
}

// A file holding the compact form as a link carries it: base64url of its deflate stream, raw
// (as the page makes it) or in zlib's wrapping; a stream cut short is refused whole.
TEST(RecordingCompact, AFileMayHoldItAsTheLinkCarriesIt) {
  // The first two entries must give the same recording, one with a line end after it and one
  // without. The last two fail alike: "hello" consists of letters the link form allows, so it gets
  // as far as being unpacked and is reported as a damaged stream.
  const struct {
    const char* name;
    std::string contents, error;
  } cases[] = {
      {"raw",
       "TUtbCsMgEPzPKfYCLZrEJC3sb-9h1pVIHopuoPT0tVBoh4F5MPPiJBeKe7IkoKEkZodaqY-"
       "zK2f0YRPO7IC2SCvq9q5U5bVOwpFOQYpHiRtDPOUvNtqoLyBlLgUeBsoSvGBtaLG5ajP-"
       "RvwMAj7bnQsOXT0FkjMzKt12vRnG6WZncuyhxPNw6NnRbG_TOJi-a7Vq3g\n",
       ""},
      {"zlib",
       "eNpNS1sKwyAQ_M8p9gItmsQkLexv72HWlUgeim6g9PS1UGiHgXkw8-IkF4p7siSgoSRmh1qpj7MrZ_RhE87sgLZIK-"
       "r2rlTltU7CkU5BikeJG0M85S822qgvIGUuBR4GyhK8YG1osblqM_5G_"
       "AwCPtudCw5dPQWSMzMq3Xa9GcbpZmdy7KHE83Do2dFsb9M4mL5rtWrezCg-zQ",
       ""},
      {"cut",
       "TUtbCsMgEPzPKfYCLZrEJC3sb-9h1pVIHopuoPT0tVBoh4F5MPPiJBeKe7IkoKEkZodaqY-"
       "zK2f0YRPO7IC2SCvq9q5U5bVOwpFOQYpHiRtDPOUvNtqoLyBlLgUeBsoSvGBtaLG5ajP-"
       "RvwMAj7bnQsOXT0FkjMzKt12vRnG6WZncuyhxPNw6NnRbG_TOA",
       ": not a zept recording, nor a compact one as a link carries it (its deflate stream is "
       "damaged or cut short)"},
      {"word", "hello",
       ": not a zept recording, nor a compact one as a link carries it (its deflate "
       "stream is damaged or cut short)"},
  };
  for (const auto& c : cases) {
    const std::string path = ::testing::TempDir() + "compact-" + c.name + ".link";
    {
      // The inner block closes the file before it is loaded, otherwise the contents might still
      // sit in the stream's buffer.
      std::ofstream out(path, std::ios::binary);
      out << c.contents;
    }
    const RecordingParse parsed = loadRecording(path);
    if (c.error.empty()) {
      ASSERT_EQ(parsed.error, "") << c.name;
      EXPECT_TRUE(parsed.recording.clockFromMachineTime) << c.name;
      ASSERT_EQ(parsed.recording.events.size(), 2u) << c.name;
      EXPECT_EQ(formatRecordedEvent(parsed.recording.events[0]),
                "@1.500000000 press F5 shift=00 char=00\n");
      // The time since the start again, not the step from the key press.
      EXPECT_EQ(parsed.recording.events[1].machineNs, 9'000'000'000u);
    } else {
      // There is no line number in this message: the failure concerns the file as a whole, before
      // any line of it can be read.
      EXPECT_EQ(parsed.error, path + c.error) << c.name;
    }
  }
}

TEST(RecordingFormat, AFileThatCannotBeReadSaysSo) {
  EXPECT_EQ(loadRecording("/nonexistent/r.rec").error,
            "/nonexistent/r.rec: cannot read the recording: No such file or directory");
  EXPECT_EQ(loadRecording("/").error, "/: cannot read the recording: Is a directory");
  // This device never ends and has no size to ask for, so the limit has to act while reading.
  // Without it the load would not return.
  EXPECT_EQ(loadRecording("/dev/zero").error,
            "/dev/zero: the recording is larger than 16 MiB, the most that is read");
}

// These are the well-known values of the 64-bit FNV-1a hash for no input and for "a". Recordings
// store such hashes of picture and sound, so another hash would make every existing one fail at
// its end.
TEST(RecordingFormat, HashIsFnv1a64) {
  Fnv1a64 empty;
  EXPECT_EQ(formatHash(empty.value()), "cbf29ce484222325");
  Fnv1a64 a;
  a.add("a");
  EXPECT_EQ(formatHash(a.value()), "af63dc4c8601ec8c");
}

}  // namespace
}  // namespace zept::host
