// The hunter on a vehicle: getting on and off the quad bike and the horse, and the look while riding.
#include "actors/hunter/hunter.h"

bool hunter_t::mount(c_item_t* vehicle_item, const char* behavior)
{
    (void)vehicle_item;
    (void)behavior;
    return false;
}

bool hunter_t::dismount(const char* behavior, const vec3& spot)
{
    (void)behavior;
    (void)spot;
    return false;
}

void hunter_t::handle_riding_input(f32 dt)
{
    (void)dt;
}
