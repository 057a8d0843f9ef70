/*
 * Paints the title page and holds the program there until a key is read. The frame is printed
 * first, the texts are placed inside it by cursor position, and the key prompt appears only after
 * the tune calls.
 */
#include "game/title_page.h"

#include "console/console.h"

namespace zept::game {

using console::pollEvents;

// The last star of STAR_LINE is its 79th character, so the right-hand star of a 79-character
// SIDE_LINE lines up with it.
static_assert(STAR_LINE.size() == 80);
static_assert(SIDE_LINE.size() == 79);

void waitForAnyKey() {
  for (;;) {
    pollEvents();
    if (!console::readKey().empty()) return;
  }
}

void showTitlePage() {
  pollEvents();
  console::clearScreen();
  pollEvents();
  console::setTextColor(4);

  pollEvents();
  console::printText(STAR_LINE, true);
  for (int i = 1; i <= 21; ++i) {
    pollEvents();
    console::printText(SIDE_LINE, true);
  }
  pollEvents();
  console::printText(STAR_LINE, true);

  pollEvents();
  console::locateCursor(9, 34);
  pollEvents();
  console::printText("ZEPT v2.0", true);
  pollEvents();
  console::locateCursor(13, 31);
  pollEvents();
  console::printText("by Zarrowick", true);

  // Four separate calls: F1 or a quit key pressed during the tune acts between two strings.
  for (std::string_view part : TITLE_TUNE) {
    pollEvents();
    console::playMusic(part);
  }

  pollEvents();
  console::locateCursor(15, 28);
  pollEvents();
  console::printText("press any key to begin", true);
  pollEvents();
  console::setTextColor(20);  // red, blinking
  pollEvents();
  // The prompt's 22 characters fill columns 28 to 49, so the dots follow on at 50.
  console::locateCursor(15, 50);
  pollEvents();
  console::printText("...", true);
  pollEvents();
  console::setTextColor(4);
  waitForAnyKey();
}

}  // namespace zept::game
