// Template values: "%X" placeholders (upper-case hexadecimal part numbers) take the parts of a
// component's `value`, parts being separated by "|".
#pragma once

#include "tolv/types.h"

constexpr u32 ui_template_size = 8192;   // a template value after substitution, terminator included

// Writes format with every "%s" replaced by text (other characters as they are) into out, cut
// to size - 1: the state formats of lists and drop-downs, which are no printf formats.
void ui_format_text(char* out, u32 size, const char* format, const char* text);

// Replaces in text, for each part n of value, every "%" followed by n in upper-case hexadecimal
// by the part; a placeholder of a part the value lacks (an empty value has none) is left out, so
// that no "%1" ever shows. A null value leaves the text. Writes into out (cut to size - 1).
void ui_template_fill(const char* text, const char* value, char* out, u32 size);
