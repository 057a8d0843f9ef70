// The terminal zept plays in (its controlling terminal, /dev/tty, whatever standard input and
// output are), taken over for the game and always left as it was found. Opening it reads its
// description (terminfo), puts it in raw mode (Ctrl+C is a key, not a signal) and switches to
// the alternate screen with the cursor hidden, line wrap off and the keypad in application
// mode; the kitty keyboard protocol is switched on when the terminal has it. Restored are the
// modes, the screen, the cursor and the keyboard protocol: when the session closes, after an
// error, and from the signal handlers, with async-signal-safe writes only, on every signal
// whose default action ends the process (SIGQUIT, a crash: SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
// SIGILL; and, where nobody else handles or ignores them, SIGUSR1, SIGALRM and the rest: then
// the signal is raised again, to end the process as it would have). Where standard error is
// this terminal, what is written to it during the session is held and shown after the
// restore, so that the alternate screen does not take the reports with it. A terminal that
// takes nothing for about a second holds up no write, the restore included. SIGTSTP from
// outside gives the terminal back while stopped and takes it again on continuing; SIGWINCH is
// noted for the front end to redraw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal/terminal_description.h"

namespace zept::host::terminal {

struct TerminalSize {
  int columns = 0, rows = 0;
  int pixelWidth = 0, pixelHeight = 0;  // 0 when the terminal does not say
};

class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes the terminal over. False with a reason when there is none (no controlling
  // terminal, or one that cannot place its cursor). At most one session is open at a time.
  bool open(const TerminalDescription& description, std::string& error);
  // Gives the terminal back as it was. Idempotent.
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // A write failed: the terminal has gone away (hung up).
  bool gone() const { return gone_; }

  // Switches the kitty keyboard protocol on (presses, repeats and releases as escape
  // sequences); the restore switches it off again.
  void enableKittyKeyboard();
  // Pictures drawn with the kitty graphics protocol are taken off the screen at the restore.
  void usesKittyGraphics();

  // Writes all of text, after what send() left waiting, waiting for the terminal while it
  // takes bytes; what a terminal that takes nothing for about a second has not taken is given
  // up. False once the terminal has gone away (nothing more is written).
  bool write(std::string_view text);
  // Hands text to the terminal without waiting: what it does not take now waits, in order, for
  // later calls. A picture's update goes this way, so that a slow terminal (a slow link, a
  // busy machine) holds up only the pictures, never the game.
  bool send(std::string_view text);
  // Passes on what waits, as far as the terminal takes it now.
  void sendWaiting();
  // Bytes of earlier send() calls are still waiting for the terminal.
  bool sending() const { return !waiting_.empty(); }
  // Bytes the terminal has sent, without waiting; "" when none.
  std::string read();
  // Waits up to timeoutMs for bytes from the terminal (or a signal).
  bool waitReadable(int timeoutMs);

  TerminalSize size() const;

  // The size changed since the last call (SIGWINCH).
  static bool takeResized();
  // The screen was given away and taken back (the process was stopped and continued) since
  // the last call: everything must be drawn again.
  static bool takeRedraw();

 private:
  void publishRestore();

  // Writes as much of text as the terminal takes now; returns how much.
  size_t writeNow(std::string_view text);

  int fd_ = -1;
  bool gone_ = false;
  std::string waiting_;  // sent, not yet taken by the terminal
  std::string setup_, restore_;
  bool kittyKeyboard_ = false, kittyGraphics_ = false;
  TerminalDescription description_;
};

}  // namespace zept::host::terminal
