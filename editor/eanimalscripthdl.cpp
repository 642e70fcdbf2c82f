/*
 * Defines a plain constructor that adds nothing to the base property dialog.
 */
#include "editor/eanimalscripthdl.h"

eanimalscripthdl_t::eanimalscripthdl_t() = default;
