/*
 * Acts as a raise begins, either applying the cover scent to the hunter or publishing the
 * inherited stimulus source where he stands.
 */
#include "actors/equipment/equip_scent.h"

#include <algorithm>

#include "actors/equipment/equip_links.h"
#include "actors/hunter/hunter.h"
#include "tolv/def_obj.h"

equip_scent_t::equip_scent_t() = default;

void equip_scent_t::load(const def_obj_t* def)
{
    equip_call_t::load(def);
    if (!def) return;
    cover = def->get_bool("cover_type", false);
    if (!cover) return;
    // Out-of-range entries are pulled in: 1.4 becomes 1 and -0.2 becomes 0.
    cover_value = std::clamp(def->get_real("cover_value", 0.0f), 0.0f, 1.0f);
    cover_wear = std::max(def->get_real("cover_wear", 0.0f), 0.0f);
}

void equip_scent_t::on_hand_state(i32 state, bool finished)
{
    if (state != hand_stowed || finished) return;
    hunter_t* h = equip_hunter(this);
    if (!h) return;
    if (cover) h->apply_cover_scent(cover_value, cover_wear);
    else (void)equip_publish_stimulus(this, &stimulus, h->position);
}
