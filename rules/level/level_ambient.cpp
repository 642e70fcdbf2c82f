// The level load's ambient animals: the AI environment's ambient animals server reads its kinds,
// the area's spawn settings when the area has them, and places the mission's own ambient animals.
#include "ai/ai.h"
#include "module/module.h"
#include "rules/level/level_ctrl.h"
#include "tolv/def_obj.h"
#include "tolv/entity_item.h"

void level_ctrl_t::load_ambient_animals(const def_obj_t* area, const def_obj_t* section)
{
    ai_environment_t* ai = ai_environment_of(game_world_bridge(proc));
    auto* server = dynamic_cast<ambient_animals_server_t*>(entity_of(ai ? ai->get_ambient_server() : nullptr));
    if (!server) return;
    server->load_animal_list();
    if (const def_obj_t* settings = area ? area->find("ambient_animals") : nullptr) server->load_settings(settings);
    for (i32 i = 0; section && i < section->count(); ++i) {
        const def_obj_t* entry = section->get(i);
        f32 at[3] = {0.0f, 0.0f, 0.0f};
        (void)entry->get_point("position", at);
        (void)server->spawn(vec3(at[0], at[1], at[2]), entry->get_dvalue("type", ""));
    }
}
