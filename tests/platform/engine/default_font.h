// The font file the build converts from DejaVu Sans at 16 pixels, for the layout's tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/gcc_bounds_warnings.h"

// The bytes of bin/data/fonts/default.font; empty when the build has not made it.
inline std::string default_font_bytes()
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_BIN_DIR) + "/data/fonts/default.font", std::ios::binary);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
