// A message-box style of this platform layer beside the Windows ones of ui.h.
#pragma once

namespace plat {

// The text is a table (a matrix in columns): the box shows it in a fixed-width font, unwrapped,
// and scrolls sideways and down where it does not fit. Not a Windows style; a back end that
// does not know it shows an ordinary box.
constexpr unsigned MB_FIXEDFONT = 0x10000;

}  // namespace plat
