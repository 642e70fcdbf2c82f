#include "actors/vehicles/vehicle_place.h"

#include "module/base/host_table.h"
#include "tolv/entity.h"
#include "world/world.h"

bool vehicle_ground_accepts(const cd_hit_t*)
{
    return false;
}

bool vehicle_find_spot(physproc*, cd_geo_t*, const vec3*, f32, vehicle_spot_t*)
{
    return false;
}

bool vehicle_place(entity_t* vehicle, const char* class_name, physproc*, cd_geo_t*, const vec3*, vehicle_spot_t*)
{
    vehicle->error("cannot drop %s", class_name);
    return false;
}
