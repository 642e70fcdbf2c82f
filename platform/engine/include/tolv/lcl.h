// Localisation service of the engine: replaces the keys written between double at-signs
// ("@@g_ht_died@@") in a text by the texts that the game's callback gives for them.
#pragma once

#include "tolv/types.h"

// The game's text for a key (the key without its at-signs). Returning null leaves "@@key@@" in
// the text as it was; the returned text must stay valid until the next call.
using lcl_text_fn = const char* (*)(const char* key);

constexpr i32 lcl_max_key = 255;   // longest key looked up; a longer one stays in the text as it is

// Users of the service, counted: every request needs one release. The callback is forgotten
// when the last user releases the service.
TOLV_API void lcl_api_request();
TOLV_API void lcl_api_release();
TOLV_API i32 lcl_api_users();

// Sets the callback (null removes it) and returns the previous one.
TOLV_API lcl_text_fn lcl_callback(lcl_text_fn callback);

// Copies text into out (capacity size bytes) with every "@@key@@" replaced by the callback's
// text. Without a user or a callback, a key the callback does not know, an empty key ("@@@@")
// and an at-sign pair that is never closed stay as they are; a replacement is not translated
// again. The output is always terminated; when it does not fit, it is cut at the end of the
// last whole UTF-8 character. Returns the length of the whole translation, so a result of size
// or more means the output was cut. Null text translates as "".
TOLV_API i32 lcl_translate(const char* text, char* out, i32 size);
