#include "host/core/output_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zept::host {
namespace {

constexpr int MAX_LINKS = 40;           // links followed to a file that is not there yet
constexpr size_t NAME_KEPT = 200;       // of the file's name, in its temporary file's
constexpr int NAME_ATTEMPTS = 100;      // temporary names tried
constexpr int MAX_UNFINISHED = 16;      // temporary files a signal handler can remove
constexpr mode_t NEW_FILE_MODE = 0666;  // less the umask

// The temporary files not yet put in place, where a signal handler can read them: an entry is
// FILLING while its name is written, READY once the handler may remove it.
enum : int { FREE, FILLING, READY };
struct Unfinished {
  std::atomic<int> state{FREE};
  char path[PATH_MAX];
};
Unfinished g_unfinished[MAX_UNFINISHED];

int rememberUnfinished(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < MAX_UNFINISHED; ++i) {
    int expected = FREE;
    if (!g_unfinished[i].state.compare_exchange_strong(expected, FILLING)) continue;
    std::memcpy(g_unfinished[i].path, path.c_str(), path.size() + 1);
    g_unfinished[i].state.store(READY);
    return i;
  }
  return -1;  // more at once than a handler keeps: a process killed leaves this one behind
}

void forgetUnfinished(int entry) {
  if (entry >= 0) g_unfinished[entry].state.store(FREE);
}

// Six letters and digits, seldom the same twice (a name that is taken is tried again).
std::string randomLetters() {
  static constexpr char LETTERS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> calls{0};
  uint64_t x = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               static_cast<uint64_t>(::getpid()) << 40 ^ calls.fetch_add(1) * 0x9E3779B97F4A7C15u;
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBu;
  x ^= x >> 31;
  std::string letters;
  for (int i = 0; i < 6; ++i, x /= sizeof LETTERS - 1) letters += LETTERS[x % (sizeof LETTERS - 1)];
  return letters;
}

struct NamedFile {
  std::string role;  // how the command line or the script names it
  std::string path;
  bool output;
};

bool isCharacterDevice(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  const bool aExists = ::stat(a.c_str(), &sa) == 0;
  const bool bExists = ::stat(b.c_str(), &sb) == 0;
  if (aExists && bExists) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (aExists != bExists) return false;
  std::string placeA, placeB, reason;
  if (outputPlace(a, placeA, reason) && outputPlace(b, placeB, reason)) return placeA == placeB;
  // A folder that is not there: the run cannot write there and says so when it starts; here
  // the names are compared as they stand.
  std::error_code ignored;
  const auto place = [&ignored](const std::string& path) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
  };
  return place(a) == place(b);
}

std::string reasonOf(int error) {
  return std::strerror(error);
}

}  // namespace

std::string clashingFiles(const Options& options, const Script& script) {
  std::vector<NamedFile> files;
  auto add = [&files](std::string role, const std::string& path, bool output) {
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
      if (isCharacterDevice(a.path) || !sameFile(a.path, b.path)) continue;
      if (a.output && b.output) {
        return a.role + " and " + b.role + " name the same file, " + b.path +
               ": one would overwrite the other";
      }
      const NamedFile& input = a.output ? b : a;
      const NamedFile& output = a.output ? a : b;
      return output.role + " names " + input.role + ", " + output.path +
             ": writing it would destroy it";
    }
  }
  return {};
}

bool outputPlace(const std::string& path, std::string& place, std::string& reason) {
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    place = real;
    std::free(real);
    return true;
  }
  if (errno != ENOENT) {
    reason = reasonOf(errno);
    return false;
  }
  // Not there yet: the links that lead to it, then its folder's canonical name and its own.
  std::string file = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (links == MAX_LINKS) {
      reason = reasonOf(ELOOP);
      return false;
    }
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(file, error).string();
    if (error || target.empty()) {
      reason = error ? error.message() : reasonOf(ENOENT);
      return false;
    }
    file = target.front() == '/' ? target : file.substr(0, file.rfind('/') + 1) + target;
  }
  const size_t slash = file.rfind('/');
  const std::string name = file.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    reason = reasonOf(EISDIR);
    return false;
  }
  char* folder =
      ::realpath(slash == std::string::npos ? "." : file.substr(0, slash + 1).c_str(), nullptr);
  if (!folder) {
    reason = reasonOf(errno);
    return false;
  }
  place = folder;
  std::free(folder);
  if (place.back() != '/') place += '/';
  place += name;
  return true;
}

bool OutputFile::create(const std::string& path, std::string& reason) {
  discard();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      reason = reasonOf(EISDIR);
      return false;
    }
    writePath_ = path;  // a device or a FIFO
    return true;
  }
  std::string place;
  if (!outputPlace(path, place, reason)) return false;
  const bool replaces = ::stat(place.c_str(), &st) == 0;
  if (replaces && ::access(place.c_str(), W_OK) != 0) {
    reason = reasonOf(errno);
    return false;
  }
  const size_t slash = place.rfind('/');
  const std::string stem =
      place.substr(0, slash + 1) + "." + place.substr(slash + 1, NAME_KEPT) + ".zept-";
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    const std::string temporary = stem + randomLetters();
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      reason = reasonOf(errno);
      return false;
    }
    if (replaces) ::fchmod(fd, st.st_mode & 0777);
    ::close(fd);
    place_ = place;
    writePath_ = temporary;
    unfinished_ = rememberUnfinished(temporary);
    return true;
  }
  reason = reasonOf(EEXIST);
  return false;
}

bool OutputFile::commit(std::string& reason) {
  if (!place_.empty() && ::rename(writePath_.c_str(), place_.c_str()) != 0) {
    reason = reasonOf(errno);
    discard();
    return false;
  }
  place_.clear();  // in place: nothing is left to remove
  discard();
  return true;
}

void OutputFile::discard() {
  if (!place_.empty()) ::unlink(writePath_.c_str());
  forgetUnfinished(unfinished_);
  unfinished_ = -1;
  place_.clear();
  writePath_.clear();
}

void removeUnfinishedOutputs() {
  for (Unfinished& entry : g_unfinished) {
    if (entry.state.load() == READY) ::unlink(entry.path);
  }
}

}  // namespace zept::host
