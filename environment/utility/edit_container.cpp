#include "environment/utility/edit_container.h"

edit_container_t::edit_container_t() = default;
