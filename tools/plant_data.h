// The conversion of "plants.pos" text (one plant a line: definition path, position, rotation,
// scale) into the plant server's "plant_server.data" (docs/formats/plant_server.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Converts the text into the data file's bytes; false, with the reason in *why (naming the
// line), for a line that does not parse, a value that is not finite, a path of more than 63
// characters or more than 256 kinds.
bool plant_pos_convert(const std::string& text, std::vector<uint8_t>* out, std::string* why);
