#include "environment/vegetation/plant_server.h"

// Until the plants are drawn, the server draws nothing and keeps no drawing state.
void plant_server_t::draw() {}

bool plant_server_t::prepare_draw()
{
    return true;
}

void plant_server_t::release_draw() {}
