/*
 * Defines atv_t's default constructor, which does no work beyond member initialisation.
 */
#include "actors/atv.h"

atv_t::atv_t() = default;
