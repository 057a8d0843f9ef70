// Runs the real zept program (ZEPT_BINARY) for end-to-end tests, and reads back its
// screenshots: .txt dumps and .png pictures.
//
//   zept::test::ZeptRun run = zept::test::runScript("1.0 shot title.txt\n");
//   EXPECT_EQ(run.exitStatus, 0);
//   zept::test::Dump dump = run.dump("title.txt");
//   EXPECT_EQ(dump.text[0].substr(0, 5), "*****");
//
// Each run gets a fresh working directory (removed when the ZeptRun goes away): the script's
// relative screenshot and WAV paths land there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zept::test {

// A directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

struct RunOptions {
  std::vector<std::string> arguments;  // after the ones below
  bool headless = true;                // pass --headless
  std::optional<std::string> script;   // script text: written to a file, passed as --script
  // Standard input: /dev/null (the console) unless one of these is set.
  std::optional<std::string> stdinText;   // from a regular file holding this text (redirected)
  std::optional<std::string> stdinPath;   // from this file or device
  bool stdinOpenPipe = false;             // a pipe whose writer stays open and writes nothing
  std::optional<std::string> stdoutPath;  // standard output to this file or device (/dev/full)
  std::vector<int> closedDescriptors;     // of 0, 1, 2: closed when the program starts
  // A signal sent signalAfterMs of wall time after the start, or, where signalWhen is set, as
  // soon as it returns true: it is asked with the run's folder about every 5 ms while the
  // program runs.
  int signal = 0;
  int signalAfterMs = 0;
  std::function<bool(const TempDir& dir)> signalWhen;
  // The largest file the program may write (RLIMIT_FSIZE), 0: no limit. A write past it fails
  // with "File too large", as one on a full disk fails.
  long fileSizeLimit = 0;
  // Give up on a run that takes longer than this (it is killed and reported as a failure).
  int wallTimeoutSeconds = 300;
};

// A screen dump (.txt screenshot) read back.
struct Dump {
  bool graphics = false;
  std::vector<std::string> text;                 // text mode: 25 rows of 80 characters
  std::vector<std::vector<uint8_t>> attributes;  // text mode: 25 rows of 80 attribute bytes
  std::vector<std::vector<uint8_t>> pixels;      // graphics mode: 200 rows of 320 indices

  // 1-based row and column, as the console counts them.
  char charAt(int row, int column) const { return text.at(row - 1).at(column - 1); }
  uint8_t attributeAt(int row, int column) const { return attributes.at(row - 1).at(column - 1); }
  // 0-based pixel coordinates.
  uint8_t pixel(int x, int y) const { return pixels.at(y).at(x); }
};

// Parses a dump; returns nullopt with a reason when the text is not a well-formed dump.
std::optional<Dump> parseDump(const std::string& contents, std::string& error);

struct ZeptRun {
  int exitStatus = -1;  // the exit status; -1 when the program was killed by a signal
  int signal = 0;       // the signal that killed it, 0 when it exited
  bool timedOut = false;
  int msAfterSignal = -1;        // wall time from the signal to the end
  std::string out;               // standard output
  std::string err;               // standard error
  std::shared_ptr<TempDir> dir;  // the run's working directory

  std::string file(const std::string& name) const { return dir->file(name); }
  // Contents of a file in the working directory ("" when it does not exist).
  std::string read(const std::string& name) const;
  // Reads and parses a dump in the working directory; a missing or malformed dump is a test
  // failure (an empty Dump is returned).
  Dump dump(const std::string& name) const;
};

ZeptRun runZept(const RunOptions& options);
// zept --headless --script (the given text) [arguments...], standard input /dev/null.
ZeptRun runScript(const std::string& script, const std::vector<std::string>& arguments = {});
// zept [--headless] arguments..., without a script.
ZeptRun runArguments(const std::vector<std::string>& arguments, bool headless = true);

// The whole contents of a file, or nullopt when it cannot be read.
std::optional<std::string> readFile(const std::string& path);
// The names in a folder (hidden ones too), sorted.
std::vector<std::string> folderEntries(const std::string& path);

// A PNG file's pixels, packed 0xRRGGBBAA as host::renderPicture packs them; nullopt when the
// file cannot be read as a PNG.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgba;
};
std::optional<Picture> readPng(const std::string& path);

}  // namespace zept::test
