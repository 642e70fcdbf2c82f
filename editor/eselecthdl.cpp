#include "editor/eselecthdl.h"

eselecthdl_t::eselecthdl_t() = default;
