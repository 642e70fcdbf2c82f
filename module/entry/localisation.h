// The module's localisation callback: the text of a key from the localisation text
// ("/scripts/local.def", its object "translate"), with two families of generated keys: font
// names chosen by the window's height ("__fnt...") and the keys bound to an impulse or a
// console command ("__key_<name>").
#pragma once

#include "tolv/types.h"

// Stage 1's argument: the host's callback that, called with 1, gives the render context whose
// size chooses the font variant.
using stage_context_fn = void* (*)(i32 what);

constexpr i32 key_text_size = 2048;     // bytes of the module's buffer for "__key_" texts
constexpr i32 keyed_text_size = 8192;   // bytes of the buffer for translations that name keys

// Text for a key, handed to the engine with lcl_callback. Never fails: a key without a text
// comes back unchanged. A translation may name the keys bound to an impulse or a command with
// "@@__key_<name>@@" (the help pages and the HUD's hints do): those are filled in. A "__key_"
// text and a translation with keys filled in each live in a module-wide buffer that the next
// such call overwrites; every other answer is the key itself or a text of the localisation pool.
const char* localisation_callback(const char* key);
