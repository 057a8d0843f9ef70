// Key bindings: what they accept, and the PC key events a bound desktop key becomes.
#include "host/input/key_bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/scan_codes.h"

namespace zept::host {
namespace {

using console::CTRL;
using console::KeyEvent;
using console::NUM_LOCK;
using console::SHIFT_LEFT;
namespace scan = console::scan;

// Checks that bind() accepts or refuses pairs of key names, and that KeyBinder turns the events of
// a bound desktop key into those of its PC key. Each KeyBinder test fills a KeyBindings, builds a
// binder from it and sends events through(), which collects the output here as rows of numbers to
// compare. The binder outlives a single through() call, so a key left down in one call would still
// count in the next.
struct Events : console::KeySink {
  std::vector<KeyEvent> list;
  void keyEvent(const KeyEvent& event) override { list.push_back(event); }
};

// scan code, E0, release, shift, character of every event the binder hands on.
std::vector<std::vector<int>> through(KeyBinder& binder, std::initializer_list<KeyEvent> events) {
  Events out;
  for (const KeyEvent& e : events) binder.keyEvent(e, out);
  std::vector<std::vector<int>> table;
  for (const KeyEvent& e : out.list)
    table.push_back({e.scanCode, e.e0, e.release, e.shift, e.character});
  return table;
}

// E0 is set because the arrow shares its scan code with the keypad's 6; without the flag this
// would be the other key.
constexpr KeyEvent RIGHT{scan::RIGHT, true, false, 0, 0};
constexpr KeyEvent RIGHT_UP{scan::RIGHT, true, true, 0, 0};

TEST(KeyBindings, DesktopKeysByPlaceAndPcKeysByAnyName) {
  KeyBindings b;
  // bind() reports through its result: an empty string means accepted, any other text is the
  // refusal.
  EXPECT_EQ(b.bind("Right", "F5"), "");
  EXPECT_EQ(b.bind("KP4", "Ctrl+NumLock"), "");
  EXPECT_EQ(b.bind("a", "?"), "");
  EXPECT_EQ(b.bind("Right", "F4"), "") << "a later binding replaces an earlier one";
  // ASSERT ends the test here on null, so the next line cannot dereference a missing binding.
  ASSERT_NE(b.boundTo(scan::RIGHT, true), nullptr);
  EXPECT_EQ(*b.boundTo(scan::RIGHT, true), "F4");
  EXPECT_EQ(b.boundTo(scan::RIGHT, false), nullptr) << "the keypad's 6 is another place";
  // The two sides follow different rules. A desktop name must be a plain key, so "A", "Shift+a"
  // and "?" are refused there, while "?" is accepted above as a PC key.
  const std::pair<std::string_view, std::string_view> bad[] = {
      {"A", "F5"},   {"Shift+a", "F5"}, {"?", "F5"},   {"Pause", "F5"},
      {"F13", "F5"}, {"Right", "F13"},  {"Right", ""}, {"", "F5"},
  };
  for (const auto& [desktop, pc] : bad) {
    EXPECT_NE(b.bind(desktop, pc), "") << desktop << " = " << pc;
  }
  // Right is still F4, so the refused "F13" and "" left the earlier binding alone. The order is
  // not that of binding, since Right was bound first and comes last.
  EXPECT_EQ(b.list(), (std::vector<std::pair<std::string, std::string>>{
                          {"a", "?"}, {"KP4", "Ctrl+NumLock"}, {"Right", "F4"}}));
}

TEST(KeyBindings, ArrowsLayoutAndBindingsOverIt) {
  KeyBindings all = KeyBindings::of(KeyLayout::ARROWS);
  EXPECT_EQ(*all.boundTo(scan::LEFT, true), "F4");
  EXPECT_EQ(*all.boundTo(scan::RIGHT, true), "F5");
  KeyBindings mine;
  mine.bind("Right", "F6");
  // On a clash the added bindings win: Right goes from the layout's F5 to F6.
  all.add(mine);
  EXPECT_EQ(*all.boundTo(scan::RIGHT, true), "F6");
  EXPECT_TRUE(KeyBindings::of(KeyLayout::PC).empty());
  EXPECT_EQ(valueNamed(KEY_LAYOUT_NAMES, "arrows"), KeyLayout::ARROWS);
  // Layout names are matched with their case, and an unknown name gives nullopt instead of a
  // default.
  EXPECT_EQ(valueNamed(KEY_LAYOUT_NAMES, "Arrows"), std::nullopt);
  EXPECT_EQ(nameOf(KEY_LAYOUT_NAMES, KeyLayout::PC), "pc");
}

TEST(KeyBinder, BoundKeysBecomeTheirPcKeysOthersPass) {
  // The binder does not filter the desktop's repeats: two presses of Right give two presses of F5.
  // E0 is cleared as well, because it belongs to the arrow and not to F5.
  KeyBinder binder(KeyBindings::of(KeyLayout::ARROWS));
  // Right pressed, repeated by the desktop, released; then a letter passes unchanged.
  EXPECT_EQ(through(binder, {RIGHT, RIGHT, RIGHT_UP, KeyEvent{scan::A, false, false, 0, 'a'}}),
            (std::vector<std::vector<int>>{{scan::F5, 0, 0, 0, 0},
                                           {scan::F5, 0, 0, 0, 0},
                                           {scan::F5, 0, 1, 0, 0},
                                           {scan::A, 0, 0, 0, 'a'}}));
  // The desktop's shift state goes with the bound key.
  EXPECT_EQ(through(binder, {KeyEvent{scan::LEFT, true, false, NUM_LOCK, 0}}),
            (std::vector<std::vector<int>>{{scan::F4, 0, 0, NUM_LOCK, 0}}));
}

// A prefix goes down before its key and comes up after it, so both NumLock events carry CTRL and
// only the last Ctrl release shows shift state 0. The character of the desktop key is dropped: 'p'
// does not appear in the output.
TEST(KeyBinder, PrefixesArePressedAroundTheKeyAndHeldForOthers) {
  KeyBindings b;
  b.bind("p", "Ctrl+NumLock");
  b.bind("k", "Y");
  // One binder serves both sequences. The first must end with P released, or Ctrl would still be
  // held when K is pressed.
  KeyBinder binder(b);
  EXPECT_EQ(through(binder, {KeyEvent{scan::P, false, false, 0, 'p'},
                             KeyEvent{scan::A, false, false, 0, 'a'},
                             KeyEvent{scan::P, false, true, 0, 0}}),
            (std::vector<std::vector<int>>{{scan::CTRL, 0, 0, CTRL, 0},
                                           {scan::NUM_LOCK, 0, 0, CTRL, 0},
                                           {scan::A, 0, 0, CTRL, 'a'},  // Ctrl is down meanwhile
                                           {scan::NUM_LOCK, 0, 1, CTRL, 0},
                                           {scan::CTRL, 0, 1, 0, 0}}));
  // An upper-case letter is Shift with its key; the character follows the shift.
  EXPECT_EQ(through(binder, {KeyEvent{scan::K, false, false, 0, 'k'},
                             KeyEvent{scan::K, false, true, 0, 0}}),
            (std::vector<std::vector<int>>{{scan::LEFT_SHIFT, 0, 0, SHIFT_LEFT, 0},
                                           {scan::Y, 0, 0, SHIFT_LEFT, 'Y'},
                                           {scan::Y, 0, 1, SHIFT_LEFT, 0},
                                           {scan::LEFT_SHIFT, 0, 1, 0, 0}}));
}

}  // namespace
}  // namespace zept::host
