#include "rules/ranges/deer_drive.h"

deer_drive_t::deer_drive_t() = default;
