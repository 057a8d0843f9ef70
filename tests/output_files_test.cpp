// Output files: where writing to a name leads (through links, also to a file not there yet),
// each output written beside its place and put there whole; then the real program: a run that
// cannot start or loses an output leaves the files that were there, names that lead to one
// file are refused, and a folder that goes away during the run is output lost.
#include "host/core/output_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <utility>

#include "host/core/stop_signals.h"
#include "host/record/recording.h"
#include "support/run_zept.h"

namespace zept::host {
namespace {

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

bool isLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A folder with a file, a subfolder, a link to the subfolder and links of every kind.
class Links : public ::testing::Test {
 protected:
  void SetUp() override {
    real = std::filesystem::canonical(dir.path()).string();
    writeText(dir.file("there.wav"), "a file");
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_directory_symlink("sub", dir.file("linked"));
    std::filesystem::create_symlink("target.out", dir.file("dangling.wav"));
    std::filesystem::create_symlink("../target.out", dir.file("sub/up.wav"));
    std::filesystem::create_symlink("dangling.wav", dir.file("chain.wav"));
    std::filesystem::create_symlink("there.wav", dir.file("toThere.wav"));
    std::filesystem::create_symlink("loop2", dir.file("loop1"));
    std::filesystem::create_symlink("loop1", dir.file("loop2"));
  }
  test::TempDir dir;
  std::string real;  // the folder's canonical name
};

TEST_F(Links, AnOutputsPlaceIsWhereItsLinksLead) {
  struct Case {
    std::string path;
    std::string place;  // under the folder; "" when there is none
    std::string reason;
  } cases[] = {
      {"new.wav", "new.wav", ""},
      {"there.wav", "there.wav", ""},
      {"toThere.wav", "there.wav", ""},
      {"dangling.wav", "target.out", ""},
      {"sub/up.wav", "target.out", ""},
      {"chain.wav", "target.out", ""},
      {"linked/x.wav", "sub/x.wav", ""},
      {"sub/../new.wav", "new.wav", ""},
      {"missing/x.wav", "", "No such file or directory"},
      {"there.wav/x.wav", "", "Not a directory"},
      {"new/", "", "Is a directory"},
      {"loop1", "", "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string place, reason;
    const bool found = outputPlace(dir.file(c.path), place, reason);
    EXPECT_EQ(found, !c.place.empty());
    EXPECT_EQ(found ? place : reason, found ? real + "/" + c.place : c.reason);
  }
}

TEST_F(Links, AFileWrittenThroughALinkReplacesWhatItNamesAndTheLinkStays) {
  for (const char* name : {"dangling.wav", "toThere.wav"}) {
    SCOPED_TRACE(name);
    OutputFile file;
    std::string reason;
    ASSERT_TRUE(file.create(dir.file(name), reason)) << reason;
    writeText(file.writePath(), name);
    ASSERT_TRUE(file.commit(reason)) << reason;
    EXPECT_TRUE(isLink(dir.file(name)));
    EXPECT_EQ(test::readFile(dir.file(name)), name);
  }
  EXPECT_EQ(test::readFile(dir.file("target.out")), "dangling.wav");
  EXPECT_EQ(test::readFile(dir.file("there.wav")), "toThere.wav");
}

TEST(OutputFile, IsWrittenBesideItsPlaceAndPutThereWhole) {
  test::TempDir dir;
  const std::string path = dir.file("out.wav");
  writeText(path, "the older file");
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  OutputFile file;
  std::string reason;
  ASSERT_TRUE(file.create(path, reason)) << reason;
  const std::string written = file.writePath();
  EXPECT_EQ(std::filesystem::path(written).parent_path(), std::filesystem::canonical(dir.path()));
  EXPECT_TRUE(std::regex_match(std::filesystem::path(written).filename().string(),
                               std::regex("\\.out\\.wav\\.zept-[A-Za-z0-9]{6}")))
      << written;
  writeText(written, "the new one");
  EXPECT_EQ(test::readFile(path), "the older file") << "untouched until it is whole";
  ASSERT_TRUE(file.commit(reason)) << reason;
  EXPECT_EQ(test::readFile(path), "the new one");
  EXPECT_EQ(modeOf(path), 0604u) << "a replaced file keeps its mode";
  EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"out.wav"});

  // A new file's mode is what the umask leaves; one given up leaves nothing behind.
  const mode_t umaskBefore = ::umask(027);
  OutputFile fresh;
  const bool created = fresh.create(dir.file("new.rec"), reason);
  ::umask(umaskBefore);
  ASSERT_TRUE(created) << reason;
  ASSERT_TRUE(fresh.commit(reason)) << reason;
  EXPECT_EQ(modeOf(dir.file("new.rec")), 0640u);
  OutputFile abandoned;
  ASSERT_TRUE(abandoned.create(path, reason)) << reason;
  writeText(abandoned.writePath(), "half");
  abandoned.discard();
  EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"new.rec", "out.wav"}));
  EXPECT_EQ(test::readFile(path), "the new one");
}

TEST(OutputFile, WhatCannotBeWrittenOrPutInPlaceIsSaidAndLeavesNothing) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  OutputFile file;
  std::string reason;
  EXPECT_FALSE(file.create(dir.file("folder"), reason));
  EXPECT_EQ(reason, "Is a directory");
  EXPECT_FALSE(file.create(dir.file("missing/a.txt"), reason));
  EXPECT_EQ(reason, "No such file or directory");

  // Its folder goes away before the end.
  ASSERT_TRUE(file.create(dir.file("folder/a.txt"), reason)) << reason;
  std::filesystem::remove_all(dir.file("folder"));
  EXPECT_FALSE(file.commit(reason));
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_TRUE(test::folderEntries(dir.path()).empty());

  // A device takes the bytes in place.
  ASSERT_TRUE(file.create("/dev/null", reason)) << reason;
  EXPECT_EQ(file.writePath(), "/dev/null");
  EXPECT_TRUE(file.commit(reason)) << reason;
}

TEST(OutputFile, ASecondStopSignalRemovesWhatWasNotWhole) {
  test::TempDir dir;
  const std::string path = dir.file("out.wav");
  writeText(path, "the older file");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutputFile file;
    std::string reason;
    if (!file.create(path, reason)) _exit(1);
    writeText(file.writePath(), "half");
    StopSignals signals;
    raise(SIGINT);  // asks the run to end
    raise(SIGINT);  // ends it at once
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(test::folderEntries(dir.path()), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(test::readFile(path), "the older file");
}

// --- The real program ------------------------------------------------------------------------

// The files a run writes, there before it with contents of their own.
struct OlderFiles {
  OlderFiles() {
    for (const char* name : NAMES) writeText(dir.file(name), std::string("older ") + name);
  }
  static constexpr const char* NAMES[] = {"p.txt", "r.rec", "v.mp4", "w.wav"};
  // Every file as it was, and nothing beside them.
  void expectUntouched() const {
    EXPECT_EQ(test::folderEntries(dir.path()),
              std::vector<std::string>(std::begin(NAMES), std::end(NAMES)));
    for (const char* name : NAMES) {
      EXPECT_TRUE(test::readFile(dir.file(name)) == std::string("older ") + name) << name;
    }
  }
  test::TempDir dir;
};

TEST(ZeptOutputFiles, ARunThatCannotStartLeavesEveryFileAsItWas) {
  // An output the host cannot create stops the start with status 1; a shot that cannot be
  // written is the script's fault, status 2 with its line.
  struct Case {
    std::string option;  // the one that names a missing folder, or "" for a shot
    int status;
    std::string error;  // all of standard error
  } cases[] = {
      {"--record", 1,
       "zept: cannot create recording /nonexistent/r.rec: No such file or directory\n"},
      {"--wav", 1, "zept: cannot create WAV file /nonexistent/w.wav: No such file or directory\n"},
      {"--video", 1,
       "zept: cannot write the video /nonexistent/v.mp4: No such file or directory\n"},
      {"--printer", 1,
       "zept: cannot create printer file /nonexistent/p.txt: No such file or directory\n"},
      {"", 2,
       "test.script:2: cannot write the shot /nonexistent/a.txt: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option.empty() ? "a shot" : c.option);
    OlderFiles files;
    test::RunOptions options;
    options.script = "0.5 shot early.txt\n1 shot " +
                     std::string(c.option.empty() ? "/nonexistent" : files.dir.path()) + "/a.txt\n";
    for (const auto& [option, name] : {std::pair{"--printer", "p.txt"},
                                       {"--wav", "w.wav"},
                                       {"--video", "v.mp4"},
                                       {"--record", "r.rec"}}) {
      options.arguments.push_back(option);
      options.arguments.push_back((option == c.option ? "/nonexistent" : files.dir.path()) +
                                  std::string("/") + name);
    }
    options.arguments.push_back("--max-seconds");
    options.arguments.push_back("2");
    test::ZeptRun run = test::runZept(options);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.err, c.error);
    EXPECT_FALSE(test::readFile(run.file("early.txt"))) << "the run did not start";
    files.expectUntouched();
  }
}

TEST(ZeptOutputFiles, AnOutputLostDuringTheRunLeavesTheFileThatWasThere) {
  // The WAV file outgrows the limit; the recording is small, and whole.
  OlderFiles files;
  test::RunOptions options;
  options.arguments = {"--max-seconds",         "3",        "--wav",
                       files.dir.file("w.wav"), "--record", "new.rec"};
  options.fileSizeLimit = 100'000;
  test::ZeptRun run = test::runZept(options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "zept: output lost: cannot write WAV file " + files.dir.file("w.wav") +
                         ": File too large\n");
  files.expectUntouched();
  const RecordingParse recording = parseRecording(run.read("new.rec"), "new.rec");
  EXPECT_EQ(recording.error, "");
}

TEST(ZeptOutputFiles, NamesThatLeadToOneFileAreRefused) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_symlink("target.out", dir.file("link.wav"));
  std::filesystem::create_symlink("../target.out", dir.file("sub/up.wav"));
  std::filesystem::create_symlink("link.wav", dir.file("chain.wav"));
  const std::vector<std::string> before = test::folderEntries(dir.path());
  for (const char* wav : {"link.wav", "sub/up.wav", "chain.wav"}) {
    SCOPED_TRACE(wav);
    test::ZeptRun run = test::runArguments(
        {"--max-seconds", "1", "--wav", dir.file(wav), "--record", dir.file("target.out")});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "zept: --wav and --record name the same file, " + dir.file("target.out") +
                           ": one would overwrite the other\n");
    EXPECT_EQ(test::folderEntries(dir.path()), before);
  }
  // One of them alone is written where the links lead, and they stay links.
  test::ZeptRun run = test::runArguments({"--max-seconds", "1", "--wav", dir.file("chain.wav")});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(isLink(dir.file("chain.wav")));
  EXPECT_TRUE(isLink(dir.file("link.wav")));
  EXPECT_EQ(test::readFile(dir.file("target.out")).value_or("").substr(0, 4), "RIFF");
}

TEST(ZeptOutputFiles, AnOutputsFolderRemovedDuringTheRunIsOutputLost) {
  // The title page waits for redirected input that never comes; once the first shot is there,
  // the outputs' folder goes, and a stop signal ends the run.
  test::TempDir dir;
  const std::string folder = dir.file("gone");
  std::filesystem::create_directory(folder);
  test::RunOptions options;
  options.script = "1 shot seen.txt\n";
  options.arguments = {"--wav", folder + "/w.wav", "--record", folder + "/r.rec"};
  options.stdinOpenPipe = true;
  options.signal = SIGTERM;
  options.signalWhen = [&folder](const test::TempDir& run) {
    if (!test::readFile(run.file("seen.txt"))) return false;
    std::filesystem::remove_all(folder);
    return true;
  };
  options.wallTimeoutSeconds = 20;
  test::ZeptRun run = test::runZept(options);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "zept: output lost: cannot write WAV file " + folder +
                         "/w.wav: No such file or directory\n"
                         "zept: output lost: cannot write recording " +
                         folder + "/r.rec: No such file or directory\n");
}

}  // namespace
}  // namespace zept::host
