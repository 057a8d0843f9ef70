// The framed title page on the 80x25 text display, with its four-part tune and the wait for a
// key that starts play.
#pragma once

#include <string_view>

namespace zept::game {

// "* " 40 times: a star in every odd column of an 80-column row.
inline constexpr std::string_view STAR_LINE =
    "* * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * ";
// A star, 77 blanks, a star: the frame's sides in columns 1 and 79.
inline constexpr std::string_view SIDE_LINE =
    "*                                                                             *";

// The title tune, in the order it is played.
inline constexpr std::string_view TITLE_TUNE[4] = {
    "t120o1l16b9n0baan0bn0bn0baaan0b9n0baan0b",
    "o2l16e-9n0e-d-d-n0e-n0e-n0e-d-d-d-n0e-9n0e-d-d-n0e-",
    "o2l16g-9n0g-een0g-n0g-n0g-eeen0g-9n0g-een0g-",
    "o2l16b9n0baan0g-n0g-n0g-eeen0o1b9n0baan0b",
};

// Draw the page, play the tune, invite a key press and return once a key has been read.
void showTitlePage();

// Call readKey, polling before every pass, until it gives a key; the key is discarded.
void waitForAnyKey();

}  // namespace zept::game
