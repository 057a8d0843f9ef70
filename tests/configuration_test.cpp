// The configuration file: its settings, its errors with their lines, where it is looked for,
// the command line over it, and --print-config's file read back; then the real program.
#include "host/settings/configuration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/run_zept.h"

namespace zept::host {
namespace {

// A failed parse is reported, but the options are still returned, so the caller's own checks run
// as well. The text goes into the failure message because several tests share this helper.
Options parsed(std::string_view text) {
  Options o;
  EXPECT_EQ(parseConfiguration(text, "zept.conf", o), "") << text;
  return o;
}

// Settings before the first header belong to no section. The separator can be '=' or ':', and
// blanks around names and values are dropped. A ';' after a blank starts a comment, as in "off ;
// not now", while one right after '=' is the value: that is how KP5 gets the semicolon key.
TEST(Configuration, EverySection) {
  const Options o = parsed(
      "# settings\n"
      "fullscreen = yes\n"
      "  scale=3\n"
      "mute = off ; not now\n"
      "speed = 150\n"
      "speaker: raw\n"
      "keys = arrows\n"
      "clock = 08:00:00\n"
      "max-seconds = 90.5\n"
      "printer = out/printer.txt\n"
      "\n"
      "[keyboard]\n"
      "  repeat-delay-ms = 180\n"
      "  repeat-rate = 25\n"
      "[keys]\n"
      "  Right = F6\n"
      "  KP5 =;\n"
      "[gamepad]\n"
      "  a = Space\n"
      "  x = none\n"
      "[terminal]\n"
      "  symbols = half\n"
      "  cell-size = 9x18\n");
  EXPECT_TRUE(o.fullscreen);
  EXPECT_FALSE(o.mute);
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.speedPercent, 150);
  EXPECT_FALSE(o.speedGiven) << "a file's setting is not the command line's";
  EXPECT_EQ(o.speaker, SpeakerResponse::RAW);
  EXPECT_EQ(o.keys, KeyLayout::ARROWS);
  EXPECT_EQ(o.clock->hours, 8);
  // Seconds with a fraction become whole nanoseconds: 90.5 * 10^9.
  EXPECT_EQ(o.maxMachineNs, 90'500'000'000u);
  EXPECT_EQ(o.printerPath, "out/printer.txt");
  EXPECT_EQ(o.keyRepeat(), (RepeatPace{180, 25}));
  const KeyBindings bindings = o.keyBindings();
  // The arguments are a scan code and whether the key is an extended one: 0x4D with true is the
  // right arrow, 0x4C with false the keypad's 5. [keys] is laid over the chosen layout, so the
  // right arrow changes to F6 while the left one, 0x4B, keeps the layout's F4.
  EXPECT_EQ(*bindings.boundTo(0x4D, true), "F6") << "the file's binding over the layout's";
  EXPECT_EQ(*bindings.boundTo(0x4B, true), "F4");
  EXPECT_EQ(*bindings.boundTo(0x4C, false), ";");
  EXPECT_EQ(o.gamepad.key(GamepadControl::A), "Space");
  // "none" unbinds a control, which then reads as an empty name. A control the file leaves out,
  // like START below, keeps its default.
  EXPECT_EQ(o.gamepad.key(GamepadControl::X), "");
  EXPECT_EQ(o.gamepad.key(GamepadControl::START), "F1");
  EXPECT_EQ(o.symbols, SymbolSet::HALF);
  EXPECT_EQ(o.cellSize, (Size{9, 18}));
}

TEST(Configuration, ABadLineIsNamedByItsNumber) {
  // 17x18 fails because 18/17 is about 1.06, below the 1.2 that the height needs. The NUL case
  // passes its length, 12, since a plain C string would end at the NUL; its literal is split
  // because "\000" would be read as a single octal escape. In the last case the escape byte comes
  // back as the four characters \x1B, so that message carries no raw control character.
  const std::pair<std::string, std::string> cases[] = {
      {"speed = 100\nspeed = 5\n",
       "zept.conf:2: speed: '5' is not a whole percentage from 10 to 1000"},
      {"\n\nfrobnicate = 1\n", "zept.conf:3: unknown setting 'frobnicate'"},
      {"headless = true\n", "zept.conf:1: unknown setting 'headless'"},
      {"fullscreen = maybe\n", "zept.conf:1: fullscreen: 'maybe' is neither true nor false"},
      {"scale =\n", "zept.conf:1: scale: the value is empty"},
      {"mute\n", "zept.conf:1: not a setting: a line is NAME = VALUE, [SECTION] or a comment"},
      {"[keys\nRight = F5\n",
       "zept.conf:1: not a setting: a line is NAME = VALUE, [SECTION] or a comment"},
      {"[keyz]\nRight = F5\n",
       "zept.conf:2: unknown section '[keyz]' (the sections are [keyboard], [keys], [gamepad] and "
       "[terminal])"},
      {"[keys]\nRight = F55\n", "zept.conf:2: [keys]: 'F55' is not a key name"},
      {"[keyboard]\nrepeat-rate = 0\n",
       "zept.conf:2: repeat-rate: '0' is not a whole number of presses per second from 1 to 100"},
      {"[keyboard]\nrepeat = 1\n",
       "zept.conf:2: unknown setting 'repeat' in [keyboard] (repeat-delay-ms, repeat-rate)"},
      {"[gamepad]\nz = F1\n", "zept.conf:2: [gamepad]: 'z' is not a control of a gamepad"},
      {"[terminal]\nsymbols = braille\n",
       "zept.conf:2: symbols: 'braille' is none of 'auto', 'sextant', 'quadrant' and 'half'"},
      {"[terminal]\n\ncell-size = 17x18\n",
       "zept.conf:3: cell-size: '17x18' is not WxH pixels of a cell, 4 to 64 across and 1.2 to 3 "
       "times as high"},
      {"[terminal]\ncell-size =\n", "zept.conf:2: cell-size: the value is empty"},
      {"[terminal]\ncolours = 16\n",
       "zept.conf:2: unknown setting 'colours' in [terminal] (symbols, cell-size)"},
      {"symbols = half\n", "zept.conf:1: unknown setting 'symbols'"},
      {"speed = 100\nprinter = " + std::string(300, 'x') + "\n",
       "zept.conf:2: the line is longer than 198 characters"},
      {std::string("speed = 1\0"
                   "00\n",
                   12),
       "zept.conf:1: the line holds a NUL byte"},
      {"fullscreen = yes\nspeed = \x1b[31m\n",
       "zept.conf:2: speed: '\\x1B[31m' is not a whole percentage from 10 to 1000"},
  };
  for (const auto& [text, error] : cases) {
    // Fresh options for each case keep a setting accepted before the bad line, such as speed =
    // 100, from reaching the next case.
    Options o;
    EXPECT_EQ(parseConfiguration(text, "zept.conf", o), error) << text;
  }
}

TEST(Configuration, WhereItIsLookedFor) {
  std::map<std::string, std::string> env;
  // The returned pointer refers to the string inside the map, so it holds only until that entry is
  // changed or erased. An absent name gives null, as the real getenv does.
  auto getenv = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  zept::test::TempDir home;
  env["HOME"] = home.path();
  EXPECT_EQ(defaultConfigurationPath(getenv), home.path() + "/.config/zept/zept.conf");
  env["XDG_CONFIG_HOME"] = "relative/ignored";
  // A relative XDG_CONFIG_HOME counts as unset, so the path under HOME still stands.
  EXPECT_EQ(defaultConfigurationPath(getenv), home.path() + "/.config/zept/zept.conf");
  env["XDG_CONFIG_HOME"] = home.file("xdg");
  EXPECT_EQ(defaultConfigurationPath(getenv), home.file("xdg") + "/zept/zept.conf");

  Options window;
  // defaultConfigurationPath only builds a path, while configurationFor also asks whether the file
  // exists: with the same environment it gives nothing here and the path once the file has been
  // written.
  EXPECT_EQ(configurationFor(window, getenv), "") << "no file there: none";
  std::filesystem::create_directories(home.file("xdg/zept"));
  std::ofstream(home.file("xdg/zept/zept.conf")) << "mute = true\n";
  EXPECT_EQ(configurationFor(window, getenv), home.file("xdg") + "/zept/zept.conf");
  // A headless run passes over the default file even though it exists by now, so a user's own
  // settings cannot change its result. A path in configPath still counts.
  Options headless;
  headless.mode = RunMode::HEADLESS;
  EXPECT_EQ(configurationFor(headless, getenv), "") << "headless reads only a named file";
  headless.configPath = "mine.conf";
  EXPECT_EQ(configurationFor(headless, getenv), "mine.conf");
  Options none;
  none.noConfig = true;
  EXPECT_EQ(configurationFor(none, getenv), "");
  env.clear();
  EXPECT_EQ(defaultConfigurationPath(getenv), "");
}

TEST(Configuration, TheCommandLineWinsOverTheFile) {
  const Options file = parsed("speed = 150\nfullscreen = true\nkeys = arrows\nclock = 08:00:00\n");
  // The file's options are the starting values, and each argument overwrites its own field: speed
  // goes from 150 to 50 and keys from arrows to pc, while fullscreen, which no argument names,
  // stays true. Both spellings are used, the value as a separate argument and after '='.
  ParsedOptions o = parseOptions({"--speed", "50", "--keys=pc"}, file);
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(o.options.speedPercent, 50);
  EXPECT_TRUE(o.options.speedGiven);
  EXPECT_EQ(o.options.keys, KeyLayout::PC);
  EXPECT_TRUE(o.options.fullscreen);
  // A replay keeps its recording's clock and speed: the file's are set aside, not refused.
  ParsedOptions replay = parseOptions({"--replay", "r.rec"}, file);
  ASSERT_EQ(replay.error, "");
  EXPECT_FALSE(replay.options.clock.has_value());
  EXPECT_FALSE(replay.options.speedGiven);
  // Settings that do nothing in a mode are no error in a file a headless run reads.
  EXPECT_EQ(parseOptions({"--headless", "--config", "f"}, file).error, "");
  // Naming a file and asking for none contradict each other, so the pair is refused rather than
  // one of them winning.
  EXPECT_NE(parseOptions({"--config", "f", "--no-config"}).error, "");
}

// Formats options, parses the text into fresh ones and compares the two. The input includes the
// values that are easiest to lose: a ';' as a key, an unbound gamepad control and settings from
// each section.
TEST(Configuration, PrintedSettingsReadBackTheSame) {
  Options o = parsed(
      "fullscreen = true\nscale = 2\nkeys = arrows\nprinter = p.txt\nmax-seconds = 3\n"
      "[keyboard]\nrepeat-rate = 30\n[keys]\nRight = F6\nk =;\n[gamepad]\nb = Esc\nx = none\n"
      "[terminal]\nsymbols = quadrant\ncell-size = 10x20\n");
  std::string error;
  const std::string text = formatConfiguration(o, "", error);
  ASSERT_EQ(error, "");
  Options back;
  ASSERT_EQ(parseConfiguration(text, "printed", back), "") << text;
  EXPECT_EQ(back.fullscreen, o.fullscreen);
  EXPECT_EQ(back.scale, 2);
  EXPECT_EQ(back.keys, KeyLayout::ARROWS);
  EXPECT_EQ(back.printerPath, "p.txt");
  EXPECT_EQ(back.maxMachineNs, o.maxMachineNs);
  EXPECT_EQ(back.keyRepeat(), o.keyRepeat());
  EXPECT_EQ(back.bindings, o.bindings);
  EXPECT_EQ(back.gamepad, o.gamepad);
  EXPECT_EQ(back.symbols, SymbolSet::QUADRANT);
  EXPECT_EQ(back.cellSize, (Size{10, 20}));
  // Printing the result again must give the same text, which also covers printed settings that are
  // not compared field by field above.
  EXPECT_EQ(formatConfiguration(back, "", error), text);
  // Unset settings stay unset.
  Options defaults;
  Options defaultsBack;
  ASSERT_EQ(parseConfiguration(formatConfiguration(defaults, "", error), "printed", defaultsBack),
            "");
  // Zero and the empty optionals mean that nobody gave the setting. If defaults were printed as
  // plain values, reading them back would turn them into explicit choices.
  EXPECT_EQ(defaultsBack.scale, 0);
  EXPECT_FALSE(defaultsBack.keyRepeat().has_value());
  EXPECT_FALSE(defaultsBack.maxSecondsGiven);
  EXPECT_FALSE(defaultsBack.cellSize.has_value());
  EXPECT_EQ(defaultsBack.symbols, SymbolSet::AUTO);
  // A value no such file can hold is refused.
  Options odd;
  // A setting takes exactly one line, so a newline inside a value cannot be written. The outcome
  // is an empty text and an error naming the setting.
  odd.printerPath = "two\nlines";
  EXPECT_EQ(formatConfiguration(odd, "", error), "");
  EXPECT_NE(error.find("printer"), std::string::npos);
}

TEST(Configuration, PrintedSettingsNameTheFileTheyWereReadFrom) {
  // Each 0xFF byte is shown as four characters. The frame around a cut name takes 17 of the 198
  // characters, 13 before it and 4 for the dots and quote, which leaves 181. So 45 escapes fit
  // (180), and a 46th is dropped whole instead of being split.
  auto escapedFF = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\\xFF";
    return text;
  };
  const struct {
    std::string readFrom;
    std::string line;  // the text's second line
  } cases[] = {
      {"", "# read from no configuration file"},
      {"/home/a/.config/zept/zept.conf", "# read from '/home/a/.config/zept/zept.conf'"},
      // A name that would break the line or start a section stays inside the comment.
      {"odd\n[keys]\nRight = F9", "# read from 'odd\\n[keys]\\nRight = F9'"},
      // A long name is cut to keep the line one that the file can hold (198 characters).
      {std::string(200, 'd') + "/zept.conf", "# read from '" + std::string(181, 'd') + "...'"},
      {std::string(100, '\xff'), "# read from '" + escapedFF(45) + "...'"},
  };
  for (const auto& c : cases) {
    std::string error;
    const std::string text = formatConfiguration(Options{}, c.readFrom, error);
    ASSERT_EQ(error, "");
    const size_t second = text.find('\n') + 1;
    EXPECT_EQ(text.substr(second, text.find('\n', second) - second), c.line);
    // Reading the text back shows that the name stayed inside its comment: had "[keys]" and "Right
    // = F9" landed on lines of their own, the second printing would contain that binding.
    Options back;
    EXPECT_EQ(parseConfiguration(text, "printed", back), "") << text;
    EXPECT_EQ(formatConfiguration(back, c.readFrom, error), text) << "the name set nothing";
  }
}

// Runs the real program to check what the parser tests cannot: exit status, output streams and the
// order of work. Printing succeeds with 0 and shows the file's settings with the command line's
// merged in, while a configuration error gives 2.
TEST(ZeptConfiguration, TheProgramReadsPrintsAndRefuses) {
  zept::test::TempDir dir;
  std::ofstream(dir.file("zept.conf")) << "speed = 200\n[keys]\nRight = F5\n";
  zept::test::ZeptRun printed = zept::test::runArguments(
      {"--config", dir.file("zept.conf"), "--print-config", "--mute"}, false);
  EXPECT_EQ(printed.exitStatus, 0) << printed.err;
  EXPECT_NE(printed.out.find("\nspeed = 200\n"), std::string::npos) << printed.out;
  EXPECT_NE(printed.out.find("\nmute = true\n"), std::string::npos) << "the command line's";
  EXPECT_NE(printed.out.find("\nRight = F5\n"), std::string::npos);
  EXPECT_NE(printed.out.find("\n# read from '" + dir.file("zept.conf") + "'\n"), std::string::npos)
      << printed.out;
  zept::test::ZeptRun none = zept::test::runArguments({"--no-config", "--print-config"}, false);
  EXPECT_EQ(none.exitStatus, 0) << none.err;
  EXPECT_NE(none.out.find("\n# read from no configuration file\n"), std::string::npos) << none.out;

  std::ofstream(dir.file("bad.conf")) << "speed = 200\n\nscale = huge\n";
  zept::test::ZeptRun bad =
      zept::test::runScript("1.0 shot title.txt\n", {"--config", dir.file("bad.conf")});
  EXPECT_EQ(bad.exitStatus, 2);
  EXPECT_EQ(bad.err,
            dir.file("bad.conf") + ":3: scale: 'huge' is not a whole number from 1 to 16\n");
  EXPECT_EQ(bad.read("title.txt"), "") << "nothing ran";

  // A file named on the command line has to be readable. Only the default file may be absent
  // without an error.
  zept::test::ZeptRun missing = zept::test::runArguments({"--config", dir.file("none.conf")});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_NE(missing.err.find("none.conf: cannot read the configuration"), std::string::npos);
}

}  // namespace
}  // namespace zept::host
