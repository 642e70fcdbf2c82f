// Stand-ins for the functions of a list that have no implementation yet. An implementer lists
// each name it defines as "#define <PREFIX><name> STAND_IN_IMPLEMENTED"; STAND_IN_UNLESS(listed)
// then keeps its argument (the stand-in's definition) only for names not listed. A listed name
// without a definition, or a definition not listed, fails the link instead of silently using
// the stand-in.
#pragma once

#define STAND_IN_IMPLEMENTED ~, 1
#define STAND_IN_SECOND(a, b, ...) b
#define STAND_IN_PROBE(...) STAND_IN_SECOND(__VA_ARGS__, 0, )
#define STAND_IN_CAT(a, b) STAND_IN_CAT_(a, b)
#define STAND_IN_CAT_(a, b) a##b
#define STAND_IN_IF_0(...) __VA_ARGS__
#define STAND_IN_IF_1(...)
// STAND_IN_UNLESS(PREFIX_name)(definition): the definition when PREFIX_name is not listed.
#define STAND_IN_UNLESS(listed) STAND_IN_CAT(STAND_IN_IF_, STAND_IN_PROBE(listed))
