// The terminal is left as it was found: at a normal close and when the process dies of a
// signal. Each case runs in a child process whose controlling terminal is a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/terminal/terminal_session.h"

namespace zept::host::terminal {
namespace {

struct ChildRun {
  std::string output;  // all the child wrote to the terminal
  int status = 0;
  termios after{};  // the terminal's modes once the child has ended
};

// Waits up to 20 s for the child to end; a child still there then is killed, and false.
bool waitForEnd(pid_t child, int& status) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waitpid(child, &status, WNOHANG) != child) {
    if (std::chrono::steady_clock::now() > giveUp) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return false;
    }
    usleep(10'000);
  }
  return true;
}

// Runs body in a child on a new pseudo-terminal, with the session open (before runs first,
// before the session opens). The signals a sanitizer takes over have their default action
// again in the child, so that the session's handler hands them on to the default, as in a
// plain build.
// readAfterMs: the parent (the terminal's other side) reads nothing for that long at first;
// with READ_AT_END, nothing until the child has ended (waitForEnd).
constexpr int READ_AT_END = -1;
template <typename Body>
ChildRun runOnTerminal(Body body, int readAfterMs = 0, void (*before)() = nullptr) {
  ChildRun run;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(number, SIG_DFL);
    if (before) before();
    TerminalDescription description;  // xterm's strings
    TerminalSession session;
    std::string error;
    if (!session.open(description, error)) _exit(90);
    session.write("drawn");
    body(session);
    _exit(0);
  }
  EXPECT_GT(child, 0);
  const bool atEnd = readAfterMs == READ_AT_END;
  if (atEnd) {
    waitForEnd(child, run.status);
  } else if (readAfterMs > 0) {
    usleep(static_cast<useconds_t>(readAfterMs) * 1000);
  }
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(master, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;  // EIO once the child's side is closed
    run.output.append(buffer, size_t(count));
  }
  if (!atEnd) waitpid(child, &run.status, 0);
  tcgetattr(master, &run.after);
  close(master);
  return run;
}

constexpr const char* RESTORE_END = "\x1b[0m\x1b[?1l\x1b>\x1b[?25h\x1b[?7h\x1b[?1049l";

TEST(TerminalSession, RestoredAtCloseAndOnEveryDeadlySignal) {
  struct Case {
    const char* what;
    int signal;  // 0: a normal close
  };
  const Case cases[] = {
      {"close", 0},           {"SIGSEGV", SIGSEGV},     {"SIGABRT", SIGABRT},
      {"SIGBUS", SIGBUS},     {"SIGFPE", SIGFPE},       {"SIGILL", SIGILL},
      {"SIGTRAP", SIGTRAP},   {"SIGSYS", SIGSYS},       {"SIGQUIT", SIGQUIT},
      {"SIGTERM", SIGTERM},   {"SIGINT", SIGINT},       {"SIGHUP", SIGHUP},
      {"SIGUSR1", SIGUSR1},   {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},
      {"SIGPIPE", SIGPIPE},   {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
      {"SIGXCPU", SIGXCPU},   {"SIGXFSZ", SIGXFSZ},     {"SIGPOLL", SIGPOLL},
      {"SIGPWR", SIGPWR},     {"SIGSTKFLT", SIGSTKFLT}, {"SIGRTMIN", SIGRTMIN},
      {"SIGRTMAX", SIGRTMAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int number = c.signal;
    ChildRun run = runOnTerminal([number](TerminalSession& session) {
      if (number == 0) {
        session.close();
        return;
      }
      // Core dumps are not wanted from a test.
      struct rlimit none {};
      setrlimit(RLIMIT_CORE, &none);
      raise(number);
    });
    ASSERT_TRUE(run.output.starts_with("\x1b[?1049h\x1b[?25l\x1b[?1h\x1b=\x1b[?7l")) << run.output;
    EXPECT_NE(run.output.find("drawn"), std::string::npos);
    EXPECT_TRUE(run.output.ends_with(RESTORE_END)) << run.output;
    if (number == 0) {
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
    } else {
      ASSERT_TRUE(WIFSIGNALED(run.status));
      EXPECT_EQ(WTERMSIG(run.status), number);  // the end it would have had
    }
    EXPECT_TRUE(run.after.c_lflag & ICANON);
    EXPECT_TRUE(run.after.c_lflag & ECHO);
    EXPECT_TRUE(run.after.c_lflag & ISIG);
  }
}

// A terminal that takes nothing for a while holds up what is sent, never the sender: the bytes
// wait, in order, and all of them are there before the restore.
TEST(TerminalSession, ASlowTerminalHoldsUpThePicturesNotTheGame) {
  const std::string picture(1 << 20, 'x');
  ChildRun run = runOnTerminal(
      [&picture](TerminalSession& session) {
        const auto start = std::chrono::steady_clock::now();
        session.send(picture);
        const bool waiting = session.sending();
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        session.close();
        _exit(waiting && tookMs < 200 ? 0 : 91);
      },
      500);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  const size_t at = run.output.find("drawn");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(run.output.substr(at + 5, picture.size()), picture);
  EXPECT_TRUE(run.output.ends_with(RESTORE_END));
}

// A signal that was ignored ends nothing: it stays ignored (SIGPIPE, which the program ignores
// to take a write's error instead); one that has a handler of its own keeps it.
volatile std::sig_atomic_t g_handledElsewhere = 0;

TEST(TerminalSession, ASignalIgnoredOrHandledElsewhereIsLeftSo) {
  ChildRun run = runOnTerminal(
      [](TerminalSession& session) {
        raise(SIGPIPE);
        raise(SIGUSR1);
        session.write("still on");  // not restored in between
        session.close();
        _exit(g_handledElsewhere == 1 ? 0 : 93);
      },
      0,
      [] {
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGUSR1, [](int) { g_handledElsewhere = 1; });
      });
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_TRUE(run.output.ends_with(std::string("drawnstill on\x18") + RESTORE_END)) << run.output;
}

// A terminal that takes nothing any more (its program stopped reading) holds up the end for
// about a second, not for ever: the close and a deadly signal give up what it does not take,
// and the modes are restored all the same.
TEST(TerminalSession, ATerminalThatReadsNothingHoldsUpTheEndBoundedly) {
  for (const bool signalled : {false, true}) {
    SCOPED_TRACE(signalled ? "SIGTERM" : "close");
    ChildRun run = runOnTerminal(
        [signalled](TerminalSession& session) {
          session.send(std::string(1 << 20, 'x'));
          if (signalled) raise(SIGTERM);
          session.close();
        },
        READ_AT_END);
    if (signalled) {
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM) << run.status;
    } else {
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    }
    EXPECT_TRUE(run.after.c_lflag & ICANON);
    EXPECT_TRUE(run.after.c_lflag & ECHO);
  }
}

// The program itself, in a large terminal that stops reading once play begins (the first
// picture of the graphics display is then far more than the terminal holds): SIGTERM ends it,
// its terminal's modes restored, however much of its picture is left unsent.
TEST(TerminalSession, TheProgramEndsAtSigtermThoughItsTerminalReadsNothing) {
  winsize size{};
  size.ws_col = 300;
  size.ws_row = 100;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl(ZEPT_BINARY, "zept", "--terminal", "--mute", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  // Reads until the terminal has been sent something that done says is there.
  std::string output;
  const auto readUntil = [&](auto done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      pollfd descriptor{master, POLLIN, 0};
      if (poll(&descriptor, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t count = read(master, buffer, sizeof buffer);
      if (count <= 0) return false;
      output.append(buffer, size_t(count));
    }
    return true;
  };
  const auto type = [master](std::string_view keys) {
    return write(master, keys.data(), keys.size()) == ssize_t(keys.size());
  };
  // F1 on the title page: the play-again prompt, drawn on the graphics display; y and Enter:
  // play.
  const bool titleShown = readUntil([&] { return output.find("ZEPT") != std::string::npos; });
  const size_t titleBytes = output.size();
  const bool playing = titleShown && type("\x1bOP") &&
                       readUntil([&] { return output.size() > titleBytes; }) && type("y\r");
  EXPECT_TRUE(playing);
  // From here on nothing is read: the terminal fills up.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int unread = 0; playing && unread < 4000 && std::chrono::steady_clock::now() < giveUp;) {
    usleep(10'000);
    ioctl(master, FIONREAD, &unread);
  }
  kill(child, SIGTERM);
  int status = 0;
  EXPECT_TRUE(waitForEnd(child, status)) << "still running 20 s after SIGTERM";
  termios after{};
  tcgetattr(master, &after);
  close(master);
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_TRUE(after.c_lflag & ECHO);
}

// What is written to standard error (the same terminal) during the session would go with the
// alternate screen: it is held, and shown after the restore, at a close and at a deadly
// signal.
TEST(TerminalSession, ReportsWrittenMeanwhileAreShownAfterTheRestore) {
  for (const int number : {0, SIGTERM, SIGSEGV}) {
    SCOPED_TRACE(number);
    ChildRun run = runOnTerminal([number](TerminalSession& session) {
      const char report[] = "zept: output lost: the disk is full\n";
      if (::write(STDERR_FILENO, report, sizeof report - 1) < 0) _exit(92);
      struct rlimit none {};
      setrlimit(RLIMIT_CORE, &none);
      if (number != 0) raise(number);
      session.close();
    });
    const size_t restored = run.output.rfind("\x1b[?1049l");
    ASSERT_NE(restored, std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(restored + 8), "zept: output lost: the disk is full\r\n")
        << run.output;
  }
}

TEST(TerminalSession, KittyKeyboardSwitchedOffAgain) {
  ChildRun run = runOnTerminal([](TerminalSession& session) {
    session.enableKittyKeyboard();
    session.usesKittyGraphics();
    abort();
  });
  EXPECT_NE(run.output.find("drawn\x1b[>15u"), std::string::npos);
  EXPECT_TRUE(run.output.ends_with(std::string("\x1b[<u\x1b_Ga=d,d=A,q=2\x1b\\") + RESTORE_END))
      << run.output;
}

TEST(TerminalSession, NoControllingTerminalIsAClearError) {
  const pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal any more
    TerminalSession session;
    std::string error;
    const bool opened = session.open(TerminalDescription{}, error);
    _exit(!opened && error.starts_with("no terminal to play in") ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  TerminalDescription dumb;
  dumb.name = "dumb";
  dumb.canPlaceCursor = false;
  TerminalSession session;
  std::string error;
  EXPECT_FALSE(session.open(dumb, error));
  EXPECT_EQ(error, "the terminal 'dumb' cannot place its cursor");
}

TEST(TerminalSession, DescriptionsOfKnownAndUnknownTerminals) {
  const TerminalDescription xterm = describeTerminal("xterm-256color");
  ASSERT_TRUE(xterm.known);
  EXPECT_EQ(xterm.colours, 256);
  EXPECT_TRUE(xterm.canPlaceCursor);
  EXPECT_EQ(xterm.keypadOn, "\x1b[?1h\x1b=");
  bool f5 = false, shiftF5 = false;
  for (const auto& [bytes, name] : xterm.keys) {
    f5 = f5 || (name == "F5" && bytes == "\x1b[15~");
    shiftF5 = shiftF5 || (name == "Shift+F5" && bytes == "\x1b[15;2~");
  }
  EXPECT_TRUE(f5);
  EXPECT_TRUE(shiftF5);
  const TerminalDescription dumb = describeTerminal("dumb");
  EXPECT_TRUE(dumb.known);
  EXPECT_FALSE(dumb.canPlaceCursor);
  const TerminalDescription unknown = describeTerminal("no-such-terminal-anywhere");
  EXPECT_FALSE(unknown.known);
  EXPECT_TRUE(unknown.canPlaceCursor);  // taken as xterm's kind
  EXPECT_EQ(unknown.colours, -1);
}

}  // namespace
}  // namespace zept::host::terminal
