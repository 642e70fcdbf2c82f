#include "rules/ranges/squirrel_bash.h"

squirrel_bash_t::squirrel_bash_t() = default;
