// A 5 × 7 pixel font for the printable ASCII characters, for the rasteriser's texts.
#pragma once

namespace plat::gdi {

// Five columns, left to right; bit 0 of each is the top row, bit 6 the bottom (baseline) row.
// Characters outside ' ' … '~' give the glyph of '?'.
const unsigned char* Glyph5x7(char c);

}  // namespace plat::gdi
