/*
 * Reads settings in INI form into Options and writes Options out again in the same form. The
 * command line is parsed first, because it can name the file or rule one out; the file then fills
 * fresh options, and the arguments are parsed again on top of them. During a parse one LineReader
 * both feeds the INI parser and gives the setting callback its line number, so the two share state
 * for that call. Errors travel as strings, with an empty one meaning success.
 */
#include "host/settings/configuration.h"

#include <ini.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "host/core/input_file.h"

namespace zept::host {
namespace {

constexpr std::string_view CONFIGURATION_FILE = "zept/zept.conf";
// The longest line the INI parser takes: its buffer of 200 also holds the line break and NUL.
constexpr size_t LONGEST_LINE = 198;

// What the INI parser reads: the text line by line, with each line's leading spaces taken
// away (an indented line is a line of its own, never a continuation of the one above), and
// the number of the line it is at.
struct LineReader {
  // Only a view: the text must outlive the parse.
  std::string_view text;
  size_t at = 0;
  int line = 0;
  std::string error;  // a line that the parser could not take whole
};

// Plays the part of fgets for the parser. A null return means end of input there, so a refused
// line also ends the parse, and only reader.error tells the two cases apart.
char* readLine(char* into, int room, void* stream) {
  auto& reader = *static_cast<LineReader*>(stream);
  if (reader.at >= reader.text.size()) return nullptr;
  const size_t end = std::min(reader.text.find('\n', reader.at), reader.text.size());
  std::string_view line = reader.text.substr(reader.at, end - reader.at);
  // Steps over the line break. The text "a\nb" of size 3 gives 0, 2, then 4, which is past the
  // end, so the next call stops.
  reader.at = end + 1;
  ++reader.line;
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.find('\0') != std::string_view::npos) {
    reader.error = "the line holds a NUL byte";
    return nullptr;
  }
  // room holds the line, its line break and the terminating NUL.
  if (line.size() + 2 > static_cast<size_t>(room)) {
    // With a room of 200, a line of 198 still fits (198 + 2) and one of 199 does not.
    reader.error = "the line is longer than " + std::to_string(room - 2) + " characters";
    return nullptr;
  }
  std::memcpy(into, line.data(), line.size());
  into[line.size()] = '\n';
  into[line.size() + 1] = '\0';
  return into;
}

// What onSetting gets through the parser's user pointer; the reader is the one the parser is
// reading from, so its line is that of the current setting.
struct Settings {
  Options& options;
  LineReader& reader;
  int errorLine = 0;  // of the first bad setting
  std::string error;
};

std::string keyboardSetting(Options& o, std::string_view name, std::string_view value) {
  const std::string shown = std::string(name) + ": " + quoted(value);
  if (name == "repeat-delay-ms") {
    o.repeatDelayMs = parseWholeNumber(value, 0, MAX_REPEAT_DELAY_MS);
    if (!o.repeatDelayMs) {
      return shown + " is not a whole number of milliseconds from 0 to " +
             std::to_string(MAX_REPEAT_DELAY_MS);
    }
  } else if (name == "repeat-rate") {
    // Zero is refused here, though it is accepted as a delay.
    o.repeatRate = parseWholeNumber(value, 1, MAX_REPEAT_RATE);
    if (!o.repeatRate) {
      return shown + " is not a whole number of presses per second from 1 to " +
             std::to_string(MAX_REPEAT_RATE);
    }
  } else {
    return "unknown setting " + quoted(name) + " in [keyboard] (repeat-delay-ms, repeat-rate)";
  }
  return {};
}

// Applies one setting and returns the reason it was refused, or an empty string. An empty section
// means the line stands before the first [SECTION] heading.
std::string setting(Options& o, std::string_view section, std::string_view name,
                    const std::string& value) {
  if (section.empty()) {
    bool unknown = false;
    std::string error = applySetting(o, name, value, unknown);
    if (unknown) return "unknown setting " + quoted(name);
    return error;
  }
  if (section == "keyboard") return keyboardSetting(o, name, value);
  if (section == "terminal") {
    bool unknown = false;
    std::string error = applyTerminalSetting(o, name, value, unknown);
    if (unknown) {
      return "unknown setting " + quoted(name) + " in [terminal] (symbols, cell-size)";
    }
    return error;
  }
  if (section == "keys") {
    std::string error = o.bindings.bind(name, value);
    return error.empty() ? error : "[keys]: " + error;
  }
  if (section == "gamepad") {
    std::string error = o.gamepad.set(name, value);
    return error.empty() ? error : "[gamepad]: " + error;
  }
  return "unknown section " + quoted("[" + std::string(section) + "]") +
         " (the sections are [keyboard], [keys], [gamepad] and [terminal])";
}

// Returns 0 to make the parser record the line as bad. The parser may go on calling after that, so
// once an error is held later settings are neither applied nor allowed to replace it.
int onSetting(void* user, const char* section, const char* name, const char* value) {
  auto& settings = *static_cast<Settings*>(user);
  if (!settings.error.empty()) return 0;
  settings.error = setting(settings.options, section, name, value);
  if (settings.error.empty()) return 1;
  settings.errorLine = settings.reader.line;
  return 0;
}

bool isFolder(const char* path) {
  struct stat st {};
  return path != nullptr && path[0] == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A value as the parser gives it back: no spaces around it, no line break, and nothing that
// would start a comment.
bool writable(std::string_view value) {
  // With " = " the 150 characters leave 45 of the 198 in a line for the name.
  if (value.empty() || value.size() > 150) return false;
  if (value.front() == ' ' || value.front() == '\t') return false;
  if (value.back() == ' ' || value.back() == '\t') return false;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\n' || value[i] == '\r' || value[i] == '\0') return false;
    // The parser starts a comment at a ';' after a space: "a ;b" would come back as "a", while
    // "a;b" comes back whole.
    if (value[i] == ';' && i > 0 && (value[i - 1] == ' ' || value[i - 1] == '\t')) return false;
  }
  return true;
}

}  // namespace

std::string defaultConfigurationPath(const std::function<const char*(const char*)>& getenv) {
  const char* config = getenv("XDG_CONFIG_HOME");
  // The XDG rule: a relative or empty XDG_CONFIG_HOME is ignored.
  if (config != nullptr && config[0] == '/')
    return std::string(config) + "/" + std::string(CONFIGURATION_FILE);
  const char* home = getenv("HOME");
  if (!isFolder(home)) return "";
  return std::string(home) + "/.config/" + std::string(CONFIGURATION_FILE);
}

// An explicit path wins even in a headless run, and is returned unchecked so that a missing file
// is reported when it is loaded. The default file is optional and is not used headless.
std::string configurationFor(const Options& commandLine,
                             const std::function<const char*(const char*)>& getenv) {
  if (commandLine.noConfig) return "";
  if (!commandLine.configPath.empty()) return commandLine.configPath;
  if (commandLine.headless()) return "";
  std::string path = defaultConfigurationPath(getenv);
  struct stat st {};
  // Only a file that does not exist is passed over; after another failure, such as a denied
  // folder, the path is kept so that loading reports it.
  if (path.empty() || (::stat(path.c_str(), &st) != 0 && errno == ENOENT)) return "";
  return path;
}

ConfiguredOptions configuredOptions(const std::vector<std::string>& arguments,
                                    const std::function<const char*(const char*)>& getenv) {
  ConfiguredOptions result;
  ParsedOptions parsed = parseOptions(arguments);
  // Says where an error comes from: true for the arguments, false for the file.
  result.commandLine = true;
  if (parsed.error.empty() && !parsed.options.help && !parsed.options.version) {
    if (const std::string path = configurationFor(parsed.options, getenv); !path.empty()) {
      Options configured;
      if (std::string error = loadConfiguration(path, configured); !error.empty()) {
        result.error = error;
        result.commandLine = false;
        return result;
      }
      // The second pass starts from the file's options, so an argument given on the command line
      // overrides the file.
      parsed = parseOptions(arguments, configured);
      result.readFrom = path;
    }
  }
  result.options = std::move(parsed.options);
  result.error = std::move(parsed.error);
  return result;
}

// On an error, options may already hold the settings from earlier lines.
std::string parseConfiguration(std::string_view text, std::string_view fileName, Options& options) {
  LineReader reader;
  reader.text = text;
  Settings settings{options, reader, 0, {}};
  const int first = ini_parse_stream(readLine, &reader, onSetting, &settings);
  const std::string at = std::string(fileName) + ":";
  if (first > 0 && (settings.error.empty() || first < settings.errorLine)) {
    return at + std::to_string(first) +
           ": not a setting: a line is NAME = VALUE, [SECTION] or a comment";
  }
  if (!settings.error.empty())
    return at + std::to_string(settings.errorLine) + ": " + settings.error;
  // Checked last of the line errors, since reading stopped at this line and the others lie before
  // it.
  if (!reader.error.empty()) return at + std::to_string(reader.line) + ": " + reader.error;
  if (first < 0) return at + " cannot read the configuration: out of memory";
  return {};
}

std::string loadConfiguration(const std::string& path, Options& options) {
  std::string text;
  if (std::string error = readInputFile(path, "configuration", text); !error.empty()) return error;
  return parseConfiguration(text, path, options);
}

std::string formatConfiguration(const Options& options, const std::string& readFrom,
                                std::string& error) {
  error.clear();
  std::string out =
      "# zept's settings (zept --print-config). A setting marked with # is not set.\n";
  if (readFrom.empty()) {
    out += "# read from no configuration file\n";
  } else {
    // A long name is cut so that the comment stays a line the file can hold.
    std::string comment;
    // The whole comment is measured, not the name alone: "# read from " takes 12 of the 198
    // characters, leaving 186 for the quoted name.
    for (size_t shown = readFrom.size();
         (comment = "# read from " + quoted(readFrom, shown)).size() > LONGEST_LINE;)
      --shown;
    out += comment + "\n";
  }
  auto line = [&](std::string_view name, const std::string& value) {
    if (!writable(value)) {
      // The loop goes on after a refusal, and a later one replaces this message.
      error =
          std::string(name) + ": " + quoted(value) + " cannot be written in a configuration file";
      return;
    }
    // A value that starts with ';' follows '=' at once, so that it is no comment.
    out += std::string(name) + (value.front() == ';' ? " =" : " = ") + value + "\n";
  };
  // These must come before the first heading, because setting() knows them only with an empty
  // section.
  for (const OptionSpec& spec : optionTable()) {
    if (!spec.setting) continue;
    if (std::optional<std::string> value = settingValue(options, spec)) {
      line(spec.name, *value);
    } else {
      out += "# " + std::string(spec.name) + " = " + std::string(spec.valueName) + "\n";
    }
  }
  out += "\n[keyboard]\n";
  if (std::optional<RepeatPace> pace = options.keyRepeat()) {
    line("repeat-delay-ms", std::to_string(pace->delayMs));
    line("repeat-rate", std::to_string(pace->rate));
  } else {
    out += "# repeat-delay-ms = " + std::to_string(DEFAULT_REPEAT_DELAY_MS) +
           "   (not set: the desktop's repeat)\n# repeat-rate = " +
           std::to_string(DEFAULT_REPEAT_RATE) + "\n";
  }
  out += "\n[keys]\n";
  for (const auto& [desktopKey, pcKey] : options.bindings.list()) line(desktopKey, pcKey);
  out += "\n[gamepad]\n";
  for (size_t i = 0; i < GAMEPAD_CONTROL_COUNT; ++i) {
    const auto control = static_cast<GamepadControl>(i);
    // An unassigned control is written as NO_KEY, since writable() refuses an empty value.
    const std::string& key = options.gamepad.key(control);
    line(gamepadControlName(control), key.empty() ? std::string(NO_KEY) : key);
  }
  out += "\n[terminal]\n";
  line("symbols", std::string(nameOf(SYMBOL_SET_NAMES, options.symbols)));
  if (options.cellSize) {
    line("cell-size",
         std::to_string(options.cellSize->width) + "x" + std::to_string(options.cellSize->height));
  } else {
    out += "# cell-size = WxH   (not set: as the terminal says)\n";
  }
  // One refused value discards the whole text, so a caller never gets a partial configuration.
  if (!error.empty()) return "";
  return out;
}

}  // namespace zept::host
