/*
 * Starts the program in a child process inside a fresh temporary folder, polls until it ends, and
 * collects its exit status, output and error text. The other run functions only fill in a
 * RunOptions and go through runZept. Input files and argv are ready before the fork, the child
 * redirects its descriptors and execs, and the parent reads the captured files once the child has
 * been reaped. The returned ZeptRun shares ownership of the folder, so its files can be read while
 * a copy of it lives. A failed fork, a timeout or a bad dump becomes a non-fatal gtest failure,
 * and the caller still gets a result.
 */
#include "support/run_zept.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef ZEPT_BINARY
#define ZEPT_BINARY "zept"
#endif

namespace zept::test {
namespace {

constexpr const char* SCRIPT_NAME = "test.script";

bool writeFile(const std::string& path, const std::string& contents) {
  std::ofstream file(path, std::ios::binary);
  file << contents;
  return static_cast<bool>(file);
}

// Upper case only: 'C' gives 12, while 'c' gives -1 and makes the row malformed.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Pairs stand without separators, so the length must match exactly; "3F" becomes 3 * 16 + 15 = 63.
// On failure the row may be partly filled.
bool parseHexRow(const std::string& line, size_t count, std::vector<uint8_t>& row) {
  if (line.size() != 2 * count) return false;
  row.resize(count);
  for (size_t i = 0; i < count; ++i) {
    int high = hexDigit(line[2 * i]), low = hexDigit(line[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    row[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zept-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer, and the path is taken only
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const {
  return path_ + "/" + name;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

std::vector<std::string> folderEntries(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error_code, a folder that cannot be opened yields an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<Picture> readPng(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  // The buffer size follows from the format, so RGBA must be set first: four bytes a pixel.
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height);
  for (size_t i = 0; i < picture.rgba.size(); ++i) {
    // Bytes 12 34 56 (hex) become 0x123456FF: the file's alpha is dropped and every pixel counts
    // as opaque.
    picture.rgba[i] = uint32_t{bytes[4 * i]} << 24 | uint32_t{bytes[4 * i + 1]} << 16 |
                      uint32_t{bytes[4 * i + 2]} << 8 | 0xFF;
  }
  return picture;
}

std::optional<Dump> parseDump(const std::string& contents, std::string& error) {
  std::vector<std::string> lines;
  std::istringstream in(contents);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // getline gives the same lines with or without a final newline, so this is checked on the raw
  // contents.
  if (contents.empty() || contents.back() != '\n') {
    error = "a dump ends with a new line";
    return std::nullopt;
  }
  Dump dump;
  // The line count alone picks the mode: 200 means graphics, 25 + 1 + 25 = 51 means text.
  if (lines.size() == 200) {
    dump.graphics = true;
    dump.pixels.resize(200);
    for (size_t y = 0; y < 200; ++y) {
      if (!parseHexRow(lines[y], 320, dump.pixels[y])) {
        error = "graphics dump line " + std::to_string(y + 1) + " is not 320 hex pairs";
        return std::nullopt;
      }
    }
    return dump;
  }
  if (lines.size() != 51 || !lines[25].empty()) {
    error = "a dump has 25 text lines, an empty line and 25 attribute lines, or 200 pixel lines";
    return std::nullopt;
  }
  dump.attributes.resize(25);
  for (size_t row = 0; row < 25; ++row) {
    if (lines[row].size() != 80) {
      error = "text dump line " + std::to_string(row + 1) + " is not 80 characters";
      return std::nullopt;
    }
    dump.text.push_back(lines[row]);
    // Attributes start after the empty line at index 25: row 0 is lines[26], row 24 is lines[50].
    if (!parseHexRow(lines[26 + row], 80, dump.attributes[row])) {
      error = "attribute line " + std::to_string(row + 1) + " is not 80 hex pairs";
      return std::nullopt;
    }
  }
  return dump;
}

std::string ZeptRun::read(const std::string& name) const {
  return readFile(file(name)).value_or("");
}

Dump ZeptRun::dump(const std::string& name) const {
  auto contents = readFile(file(name));
  if (!contents) {
    ADD_FAILURE() << "no dump " << name << " was written; stderr: " << err;
    return {};
  }
  std::string error;
  auto parsed = parseDump(*contents, error);
  if (!parsed) {
    ADD_FAILURE() << "malformed dump " << name << ": " << error;
    return {};
  }
  return *parsed;
}

ZeptRun runZept(const RunOptions& options) {
  ZeptRun run;
  run.dir = std::make_shared<TempDir>();
  const TempDir& dir = *run.dir;

  std::vector<std::string> arguments{ZEPT_BINARY};
  if (options.headless) arguments.push_back("--headless");
  if (options.script) {
    writeFile(dir.file(SCRIPT_NAME), *options.script);
    arguments.push_back("--script");
    arguments.push_back(SCRIPT_NAME);
  }
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());

  std::string stdinPath = "/dev/null";
  if (options.stdinText) {
    stdinPath = dir.file("stdin.data");
    writeFile(stdinPath, *options.stdinText);
  } else if (options.stdinPath) {
    stdinPath = *options.stdinPath;
  }
  // Captured output goes to files, so the child cannot stall on a full pipe while the parent only
  // polls.
  const std::string outPath = options.stdoutPath.value_or(dir.file("stdout.data"));
  const std::string errPath = dir.file("stderr.data");

  std::vector<char*> argv;
  // These pointers lead into the strings of arguments, which must not change until the exec.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int heldPipe[2] = {-1, -1};
  if (options.stdinOpenPipe && pipe(heldPipe) != 0) {
    ADD_FAILURE() << "pipe failed";
    return run;
  }
  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return run;
  }
  if (pid == 0) {
    // The files are opened before the chdir, so a relative stdin or stdout path counts from the
    // test's own working directory.
    int in = options.stdinOpenPipe ? heldPipe[0] : open(stdinPath.c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stdio buffers copied from the test process. The test sees
    // a failed setup as exit status 127.
    if (in < 0 || out < 0 || err < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The child must drop its copy of the pipe's writer too, leaving the parent's as the one that
    // holds input open. Descriptors up to 2 stay, as they may be the standard ones.
    for (int fd : {in, out, err, heldPipe[1]}) {
      if (fd > 2) close(fd);
    }
    // This has to follow the dup2 calls, which would open these descriptors again.
    for (int fd : options.closedDescriptors) close(fd);
    if (options.fileSizeLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                         static_cast<rlim_t>(options.fileSizeLimit)};
      // An ignored signal stays ignored across execv, as the limit stays in force; by default
      // SIGXFSZ would kill the program. The limit also covers captured output and error files.
      signal(SIGXFSZ, SIG_IGN);  // the write fails instead
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent keeps the write end until the child has ended, so a read there waits instead of
  // meeting end of file.
  if (options.stdinOpenPipe) close(heldPipe[0]);

  // Poll for the end of the run, sleeping in between.
  const auto start = std::chrono::steady_clock::now();
  auto deadline = start + std::chrono::seconds(options.wallTimeoutSeconds);
  std::optional<std::chrono::steady_clock::time_point> signalled;
  int status = 0;
  for (;;) {
    // Checking for the end first means that no signal goes to a process already reaped. WNOHANG
    // returns 0 while the child runs.
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // The signal is sent once at most, and signalAfterMs is ignored when signalWhen is set.
    if (options.signal != 0 && !signalled &&
        (options.signalWhen ? options.signalWhen(dir)
                            : std::chrono::steady_clock::now() >=
                                  start + std::chrono::milliseconds(options.signalAfterMs))) {
      kill(pid, options.signal);
      signalled = std::chrono::steady_clock::now();
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // This wait blocks until the killed child is reaped; its status then normally reports
      // SIGKILL, and exitStatus stays -1.
      waitpid(pid, &status, 0);
      run.timedOut = true;
      ADD_FAILURE() << "zept did not end within " << options.wallTimeoutSeconds << " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (signalled) {
    // The figure includes up to one polling sleep, about 5 ms, and stays -1 when the run ended
    // before the signal was due.
    run.msAfterSignal = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - *signalled)
                                             .count());
  }
  if (options.stdinOpenPipe) close(heldPipe[1]);
  if (WIFEXITED(status)) {
    run.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
  // A caller's own stdout target is not read back, since it may be a device.
  run.out = options.stdoutPath ? "" : readFile(outPath).value_or("");
  run.err = readFile(errPath).value_or("");
  return run;
}

ZeptRun runScript(const std::string& script, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.script = script;
  options.arguments = arguments;
  return runZept(options);
}

ZeptRun runArguments(const std::vector<std::string>& arguments, bool headless) {
  RunOptions options;
  options.arguments = arguments;
  options.headless = headless;
  return runZept(options);
}

}  // namespace zept::test
