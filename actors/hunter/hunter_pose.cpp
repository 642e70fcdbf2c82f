// The hunter's trophy photo pose.
#include "actors/hunter/hunter.h"

void hunter_t::photo_pose(bool on)
{
    (void)on;
}
