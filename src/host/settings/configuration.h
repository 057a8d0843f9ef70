// The configuration file: zept.conf in $XDG_CONFIG_HOME/zept (else ~/.config/zept), INI.
//
//   # a comment (also after ';' at the start of a line, or after a space in a value)
//   fullscreen = true         top level: a setting for each option that has one (options.h)
//   keys = arrows
//   [keyboard]
//   repeat-delay-ms = 200     the program's own repeat of a held key (key_repeat.h)
//   repeat-rate = 20
//   [keys]
//   Right = F5                DESKTOPKEY = PCKEY (key_bindings.h)
//   [gamepad]
//   a = Enter                 CONTROL = PCKEY or none (gamepad_map.h)
//
// Names and values are taken without the spaces around them; a setting given twice: the last
// one wins. A bad line is an error "FILE:LINE: message". The file is read once, bounded as
// every input file is (input_file.h). The command line's options go over the file's settings.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/settings/options.h"

namespace zept::host {

// The configuration's default place; "" when neither XDG_CONFIG_HOME nor HOME names a folder.
std::string defaultConfigurationPath(const std::function<const char*(const char*)>& getenv);

// The file the command line asks for (its options parsed without a configuration): --config's,
// none with --no-config, else in the window the default one when it exists; "" for none.
// Headless runs and timedemos read one only when --config names it.
std::string configurationFor(const Options& commandLine,
                             const std::function<const char*(const char*)>& getenv);

// A command line's options with the configuration it asks for under them.
struct ConfiguredOptions {
  Options options;
  std::string error;         // "" when both are good
  bool commandLine = false;  // the error is the command line's (else the file's)
  std::string readFrom;      // the configuration file read; "" when none was
};
ConfiguredOptions configuredOptions(const std::vector<std::string>& arguments,
                                    const std::function<const char*(const char*)>& getenv);

// The settings of text (the contents of fileName) into options. Returns "FILE:LINE: message"
// for the first bad line, "" when every line is good.
std::string parseConfiguration(std::string_view text, std::string_view fileName, Options& options);
// Reads the file (input_file.h) and parses it; "FILE: ..." when it cannot be read.
std::string loadConfiguration(const std::string& path, Options& options);

// The settings in force as a configuration file that parseConfiguration reads back to the
// same settings, with a comment naming the file they were read from (readFrom, quoted as
// messages quote outside input) or saying that none was. error: a value that no such file can
// hold (a printer path with a line break in it, say); the text is empty then.
std::string formatConfiguration(const Options& options, const std::string& readFrom,
                                std::string& error);

}  // namespace zept::host
