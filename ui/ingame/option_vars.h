// The console variables as the options tabs read and write them.
#pragma once

#include "tolv/types.h"

struct cvar_t;

// The record the console holds at the end of a variable's link chain, or null.
const cvar_t* options_var_record(const char* name);
// A variable's current text, or its default with defaults; "" for a variable the host lacks.
const char* options_var_text(const char* name, bool defaults);
// Sets a variable the host has (the console's own setting, with its checks); nothing otherwise.
void options_var_set(const char* name, const char* text);
void options_var_set_int(const char* name, i32 value);
// Written as "%f".
void options_var_set_float(const char* name, f64 value);
// The non-negative remainder: the tabs' choices read from variables never go below 0.
i32 options_wrap(i32 value, i32 count);
