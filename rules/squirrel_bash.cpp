/*
 * Defines the constructor; the members' own initialisers set the starting state.
 */
#include "rules/squirrel_bash.h"

squirrel_bash_t::squirrel_bash_t() = default;
