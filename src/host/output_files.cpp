/*
 * Collects the files named by the options and the script's shots, then compares them pair by pair
 * and describes the first clash. A pair matters only if at least one of the two is written.
 */
#include "host/output_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace zept::host {
namespace {

struct NamedFile {
  std::string role;  // how the command line or the script names it
  std::string path;
  bool output;
};

// stat follows links, so a link to /dev/null counts as the device; a path that does not exist does
// not.
bool isCharacterDevice(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  const bool aExists = ::stat(a.c_str(), &sa) == 0;
  const bool bExists = ::stat(b.c_str(), &sb) == 0;
  // Device and inode also match for hard links and symbolic links, where the paths differ.
  if (aExists && bExists) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (aExists != bExists) return false;
  std::error_code ignored;
  const auto place = [&ignored](const std::string& path) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
  };
  // Neither file exists yet, so the paths are compared made absolute and normalised: "out.wav" and
  // "./out.wav" are equal.
  return place(a) == place(b);
}

}  // namespace

std::string clashingFiles(const Options& options, const Script& script) {
  std::vector<NamedFile> files;
  auto add = [&files](std::string role, const std::string& path, bool output) {
    // An empty path is an option that was not given.
    if (!path.empty()) files.push_back({std::move(role), path, output});
  };
  add("the script (--script)", options.scriptPath, false);
  add(options.timedemo() ? "the recording (--timedemo)" : "the recording (--replay)",
      options.replayPath, false);
  add("--wav", options.wavPath, true);
  add("--video", options.videoPath, true);
  add("--record", options.recordPath, true);
  add("--printer", options.printerPath, true);
  for (const ScriptAction& action : script.actions) {
    if (action.kind == ScriptAction::Kind::SHOT) {
      add("the shot on line " + std::to_string(action.line) + " of the script", action.argument,
          true);
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = i + 1; j < files.size(); ++j) {
      const NamedFile& a = files[i];
      const NamedFile& b = files[j];
      if (!a.output && !b.output) continue;
      // Testing a alone is enough: if b is the same file, it is the same device.
      if (isCharacterDevice(a.path) || !sameFile(a.path, b.path)) continue;
      if (a.output && b.output) {
        return a.role + " and " + b.role + " name the same file, " + b.path +
               ": one would overwrite the other";
      }
      // Exactly one of the two is an output here.
      const NamedFile& input = a.output ? b : a;
      const NamedFile& output = a.output ? a : b;
      return output.role + " names " + input.role + ", " + output.path +
             ": writing it would destroy it";
    }
  }
  return {};
}

}  // namespace zept::host
