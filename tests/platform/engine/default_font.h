// The font file the build converts from DejaVu Sans at 16 pixels, for the layout's tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The bytes of bin/data/fonts/default.font; empty when the build has not made it.
inline std::string default_font_bytes()
{
    std::ifstream in(std::string(TW_BIN_DIR) + "/data/fonts/default.font", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
