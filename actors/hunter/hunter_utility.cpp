// The hunter on a utility: climbing onto and off ladders, blinds and tree stands.
#include "actors/hunter/hunter.h"

bool hunter_t::enter_utility(const utility_rec_t& record, i32 kind)
{
    (void)record;
    (void)kind;
    return false;
}

bool hunter_t::leave_utility()
{
    return false;
}

bool hunter_t::utility_settled() const
{
    return view_mode == hunter_view_utility && view_transition == 0 && utility_request == 0;
}
