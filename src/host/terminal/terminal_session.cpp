#include "host/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <span>

namespace zept::host::terminal {
namespace {

// What the signal handlers see: the terminal, its modes before and during the session, and
// the bytes that restore and set it up, each kept in one of two buffers so that a handler
// never reads one half written.
constexpr size_t MAX_BYTES = 1024;
struct Published {
  char bytes[MAX_BYTES];
  size_t length;
};
volatile std::sig_atomic_t g_fd = -1;
termios g_saved{}, g_raw{};
Published g_restore[2], g_setup[2];
volatile std::sig_atomic_t g_current = 0;
volatile std::sig_atomic_t g_resized = 0, g_redraw = 0;

// The signals whose default action ends the process. A crash, SIGQUIT and the stop signals
// are taken whatever was there before, and the handler before (a sanitizer's, say) is called
// after the restore: the host core takes SIGINT, SIGTERM and SIGHUP over while a run is on, to
// end it through the console's end sequence, and a second one of them, or one outside a run,
// comes here.
constexpr int ALWAYS_TAKEN[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE, SIGILL,
                                SIGQUIT, SIGINT,  SIGTERM, SIGHUP};
// The others, and the real-time signals, are taken only where nobody handles or ignores them
// (SIGPIPE, which the program ignores to take a write's error instead, is left so).
constexpr int TAKEN_AT_DEFAULT[] = {
    SIGTRAP,   SIGSYS,  SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
struct sigaction g_previous[NSIG];
bool g_handled[NSIG];
struct sigaction g_previousStop, g_previousContinue, g_previousResize;

// The reports written to standard error while the session is on, held where they are not
// lost with the alternate screen (-1: none are held), and standard error itself meanwhile.
volatile std::sig_atomic_t g_held = -1, g_standardError = -1;

bool isOneOf(int number, std::span<const int> signals) {
  return std::find(signals.begin(), signals.end(), number) != signals.end();
}

// The patience of a write to the terminal: it gives up when the terminal takes nothing for
// PATIENCE_WAITS waits of WAIT_MS (a stopped terminal program, a link that holds everything).
constexpr int WAIT_MS = 50, PATIENCE_WAITS = 20;

enum class Written : uint8_t { ALL, GAVE_UP, FAILED };

// Async-signal-safe. The terminal is written without blocking: when it takes nothing for a
// while, the rest is given up rather than hang here.
Written writeAll(int fd, const char* bytes, size_t length) {
  int patience = PATIENCE_WAITS;
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      if (--patience < 0) return Written::GAVE_UP;
      pollfd descriptor{fd, POLLOUT, 0};
      poll(&descriptor, 1, WAIT_MS);
      continue;
    }
    if (written <= 0) return Written::FAILED;
    patience = PATIENCE_WAITS;
    bytes += written;
    length -= size_t(written);
  }
  return Written::ALL;
}

// Async-signal-safe: write and tcsetattr only.
void restoreTerminal() {
  const int fd = g_fd;
  if (fd < 0) return;
  const Published& restore = g_restore[g_current];
  writeAll(fd, restore.bytes, restore.length);
  tcsetattr(fd, TCSANOW, &g_saved);
}

// Holds what is written to standard error from now on, where standard error is the terminal
// played in (the controlling terminal: only that one tells its session).
void holdReports() {
  if (tcgetsid(STDERR_FILENO) < 0) return;
  const int held = memfd_create("zept-reports", MFD_CLOEXEC);
  const int standardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (held < 0 || standardError < 0 || dup2(held, STDERR_FILENO) < 0) {
    if (held >= 0) ::close(held);
    if (standardError >= 0) ::close(standardError);
    return;
  }
  g_standardError = standardError;
  g_held = held;
}

// Async-signal-safe. Standard error as it was, and the reports held meanwhile written to the
// terminal (the same one, restored by now), with the terminal's patience.
void showHeldReports(int terminal) {
  const int held = g_held;
  if (held < 0) return;
  g_held = -1;
  dup2(g_standardError, STDERR_FILENO);
  ::close(g_standardError);
  char buffer[4096];
  off_t at = 0;
  for (ssize_t count; (count = pread(held, buffer, sizeof buffer, at)) > 0; at += count) {
    if (writeAll(terminal, buffer, size_t(count)) != Written::ALL) break;
  }
  ::close(held);
}

void setUpTerminal() {
  const int fd = g_fd;
  if (fd < 0) return;
  tcsetattr(fd, TCSANOW, &g_raw);
  const Published& setup = g_setup[g_current];
  writeAll(fd, setup.bytes, setup.length);
}

void onFatal(int number) {
  const int savedErrno = errno;
  restoreTerminal();
  showHeldReports(g_fd);
  g_fd = -1;
  struct sigaction previous = g_previous[number];
  if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
  sigaction(number, &previous, nullptr);
  errno = savedErrno;
  raise(number);  // the handler before this one, or the default: the end it would have had
}

void onStop(int) {
  const int savedErrno = errno;
  restoreTerminal();
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  struct sigaction mine {};
  sigaction(SIGTSTP, &plain, &mine);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stopped here until continued (a process group without a shell's job
                   // control is not stopped at all: the terminal is taken back at once)
  sigaction(SIGTSTP, &mine, nullptr);
  setUpTerminal();
  g_redraw = 1;
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  setUpTerminal();
  g_redraw = 1;
  errno = savedErrno;
}

void onResize(int) {
  g_resized = 1;
}

void install(int number, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(number, &action, previous);
}

void publish(Published (&slots)[2], int slot, const std::string& bytes) {
  const size_t length = bytes.size() < MAX_BYTES ? bytes.size() : MAX_BYTES;
  std::memcpy(slots[slot].bytes, bytes.data(), length);
  slots[slot].length = length;
}

}  // namespace

TerminalSession::~TerminalSession() {
  close();
}

bool TerminalSession::open(const TerminalDescription& description, std::string& error) {
  if (!description.canPlaceCursor) {
    error = "the terminal '" + description.name + "' cannot place its cursor";
    return false;
  }
  // Without blocking: a slow terminal must hold up the pictures only, never the game (send()).
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::string("no terminal to play in (/dev/tty: ") + std::strerror(errno) + ")";
    return false;
  }
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    error = std::string("cannot use the terminal: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  description_ = description;
  termios raw = saved;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;  // reads return at once with what there is
  raw.c_cc[VTIME] = 0;

  g_saved = saved;
  g_raw = raw;
  fd_ = fd;
  publishRestore();
  g_fd = fd;
  for (int number = 1; number < NSIG; ++number) {
    const bool always = isOneOf(number, ALWAYS_TAKEN);
    g_handled[number] = false;
    if (!always && !isOneOf(number, TAKEN_AT_DEFAULT) && (number < SIGRTMIN || number > SIGRTMAX)) {
      continue;
    }
    install(number, &onFatal, SA_NODEFER, &g_previous[number]);
    g_handled[number] = true;
    if (!always && g_previous[number].sa_handler != SIG_DFL) {
      sigaction(number, &g_previous[number], nullptr);  // someone else's
      g_handled[number] = false;
    }
  }
  install(SIGTSTP, &onStop, SA_RESTART, &g_previousStop);
  install(SIGCONT, &onContinue, SA_RESTART, &g_previousContinue);
  install(SIGWINCH, &onResize, SA_RESTART, &g_previousResize);
  g_resized = 0;
  g_redraw = 0;
  holdReports();
  tcsetattr(fd, TCSANOW, &raw);
  write(setup_);
  return true;
}

void TerminalSession::publishRestore() {
  setup_ = description_.enterScreen + description_.hideCursor + description_.keypadOn +
           "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
  // CAN first: a picture's escape sequence that a signal cut short ends there, so that the
  // restore is read as such.
  restore_.assign(1, '\x18');
  if (kittyKeyboard_) {
    setup_ += "\x1b[>15u";
    restore_ += "\x1b[<u";
  }
  if (kittyGraphics_) restore_ += "\x1b_Ga=d,d=A,q=2\x1b\\";
  restore_ += "\x1b[0m" + description_.keypadOff + description_.showCursor + "\x1b[?7h";
  // Without an alternate screen the game's picture would stay behind.
  restore_ += description_.leaveScreen.empty() ? "\x1b[H\x1b[2J" : description_.leaveScreen;
  const int next = 1 - g_current;
  publish(g_restore, next, restore_);
  publish(g_setup, next, setup_);
  g_current = next;
}

void TerminalSession::enableKittyKeyboard() {
  if (kittyKeyboard_ || fd_ < 0) return;
  kittyKeyboard_ = true;
  publishRestore();
  write("\x1b[>15u");
}

void TerminalSession::usesKittyGraphics() {
  if (kittyGraphics_ || fd_ < 0) return;
  kittyGraphics_ = true;
  publishRestore();
}

void TerminalSession::close() {
  if (fd_ < 0) return;
  // A picture half passed on would leave the terminal in the middle of an escape sequence.
  if (!waiting_.empty()) write("");
  restoreTerminal();
  showHeldReports(fd_);
  g_fd = -1;
  for (int number = 1; number < NSIG; ++number) {
    if (g_handled[number]) sigaction(number, &g_previous[number], nullptr);
  }
  sigaction(SIGTSTP, &g_previousStop, nullptr);
  sigaction(SIGCONT, &g_previousContinue, nullptr);
  sigaction(SIGWINCH, &g_previousResize, nullptr);
  ::close(fd_);
  fd_ = -1;
}

size_t TerminalSession::writeNow(std::string_view text) {
  size_t done = 0;
  while (done < text.size() && !gone_) {
    const ssize_t written = ::write(fd_, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) break;
    if (written <= 0) {
      gone_ = true;
      break;
    }
    done += size_t(written);
  }
  return done;
}

void TerminalSession::sendWaiting() {
  if (fd_ < 0 || gone_ || waiting_.empty()) return;
  waiting_.erase(0, writeNow(waiting_));
}

bool TerminalSession::send(std::string_view text) {
  if (fd_ < 0 || gone_) return false;
  waiting_.append(text);
  sendWaiting();
  return !gone_;
}

bool TerminalSession::write(std::string_view text) {
  if (fd_ < 0 || gone_) return false;
  std::string all = std::move(waiting_);
  waiting_.clear();
  all.append(text);
  if (writeAll(fd_, all.data(), all.size()) == Written::FAILED) gone_ = true;
  return !gone_;
}

std::string TerminalSession::read() {
  std::string bytes;
  if (fd_ < 0 || gone_) return bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    bytes.append(buffer, size_t(count));
    if (size_t(count) < sizeof buffer) break;
  }
  return bytes;
}

bool TerminalSession::waitReadable(int timeoutMs) {
  if (fd_ < 0 || gone_) return false;
  pollfd descriptor{fd_, POLLIN, 0};
  return poll(&descriptor, 1, timeoutMs) > 0 && (descriptor.revents & POLLIN);
}

TerminalSize TerminalSession::size() const {
  TerminalSize size;
  winsize window{};
  if (fd_ >= 0 && ioctl(fd_, TIOCGWINSZ, &window) == 0) {
    size.columns = window.ws_col;
    size.rows = window.ws_row;
    size.pixelWidth = window.ws_xpixel;
    size.pixelHeight = window.ws_ypixel;
  }
  return size;
}

bool TerminalSession::takeResized() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

bool TerminalSession::takeRedraw() {
  if (g_redraw == 0) return false;
  g_redraw = 0;
  return true;
}

}  // namespace zept::host::terminal
