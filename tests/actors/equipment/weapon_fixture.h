// The running hunt of the hunt fixture, started and ready, with the weapons' first-person models
// from the model builder, an equipment file of test weapons and a scope, and the HUD's
// ammunition row. make_weapon spawns a weapon entity in the hunt and loads an entry.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/equipment/weapon_base.h"
#include "actors/equipment/weapon_bow.h"
#include "actors/equipment/weapon_rifle.h"
#include "module/module.h"
#include "tests/actors/hunter/hunt_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "tools/psx_weapon.h"
#include "ui/ingame/ingame.h"

// Impulses activated in the next frame only: the hunt's table.
inline std::set<i32>& weapon_pressed = hunt_input::pressed;

// Entries every weapon test may load. The scope's and the irons' windows are plain handlers.
inline const char* const weapon_test_equipment = R"(
rifle_irons {
    short = "rifle" pba_main = "/models/weapons/30-06_bolt" look = 0 fov = 50
    ammo = "/scripts/ammo/test.esc" ammo_char = "r" ammo_count = 3 noise = 1.0
    adjustable_sights = true zero_range = 100 irons = "/ui/irons.esc" fov_modif = 10
    root_bone = "root" flash_bone = "flash"
}
rifle_scoped {
    short = "rifle" pba_main = "/models/weapons/30-06_bolt" look = 0 fov = 50
    ammo = "/scripts/ammo/test.esc" ammo_char = "r" ammo_count = 3 noise = 1.0
    adjustable_sights = true zero_range = 100 scope = "scope_4x" root_bone = "root" flash_bone = "flash"
}
rifle_fixed {
    short = "rifle" pba_main = "/models/weapons/30-06_bolt" ammo = "/scripts/ammo/test.esc"
    ammo_count = 3 noise = 1.0 irons = "/ui/irons.esc" zero_range = 100
}
bow_plain {
    short = "bow" pba_main = "/models/weapons/recurve" ammo = "/scripts/ammo/arrow.esc" ammo_char = "a"
    ammo_count = 1 noise = 0.2 adjustable_sights = true irons = "/ui/irons.esc" zero_range = 30
}
bow_parts {
    short = "bow" pba_main = "/models/weapons/recurve" ammo = "/scripts/ammo/arrow.esc" ammo_char = "a"
    ammo_count = 1 noise = 0.2 adjustable_sights = true irons = "/ui/irons.esc" arrow_part = "2" zero_range = 30
}
bow_scoped {
    short = "bow" pba_main = "/models/weapons/recurve" ammo = "/scripts/ammo/arrow.esc" ammo_char = "a"
    ammo_count = 1 noise = 0.2 adjustable_sights = true scope = "scope_4x" arrow_part = "2" zero_range = 30
}
scope_4x {
    short = "4x" long = "4x scope" psx = "/models/weapons/scope_4x/scope.psx" look = 0
    ui = "/ui/scope.esc" ui_bow = "/ui/scope.esc" zoom_min = 1 zoom_max = 4 zoom_step = 1
}
)";

class weapon_hunt_t : public hunt_fixture_t {
protected:
    // The hunt started and ready, the hunter on its start.
    void SetUp() override
    {
        hunt_fixture_t::SetUp();
        (void)start(3);
        if (bridge()) (void)until_ready();
        ASSERT_NE(hunter(), nullptr);
        host_messages_reset();
    }

    void write_more_data() override
    {
        write_file("/ui/ghud.esc", "entity \"ui.handler.ingame.hud\" { }\n"
                                   "entity \"ui.comp.common.text\" { evalues { \"id\" : \"201\" \"area\" : \"0 600 100 0\" } }\n");
        write_file("/ui/scope.esc", "entity \"ui.handler.ingame.scope\" { }\n");
        write_file("/ui/irons.esc", "entity \"ui.handler.ingame.irons\" { }\n");
        write_file("/defs/equipment.def", weapon_test_equipment);
        write_file("/scripts/ammo/test.esc", "entity \"actors.projectile\" { evalues { \"muzzle_velocity\" : \"1700\" } }\n");
        write_file("/scripts/ammo/arrow.esc",
                   "entity \"actors.projectile\" { evalues { \"muzzle_velocity\" : \"300\" \"arrow\" : \"true\" } }\n");
        write_file("/defs/particles/gun_smoke.def", "particle { max_count = 4 }\n");
        write_file("/scripts/weapons/rifle.esc", "entity \"equip.weapon.rifle\" { }\n");
        write_file("/scripts/weapons/bow.esc", "entity \"equip.weapon.bow\" { }\n");
        for (const psx_weapon_file_t& f : psx_weapon_files())
            write_file("/models/weapons/" + f.path, std::string(f.bytes.begin(), f.bytes.end()));
    }

    // The HUD's ammunition row (view 201): the hunter writes the weapon's part up to the last
    // '|', the weapon its glyphs after it.
    ui_view_t* ammo_view() const
    {
        ui_window_t* window = bridge() ? ui_window_of(bridge()->find_window("game", "hud")) : nullptr;
        return window ? window->find_view(ghud_ammo_view) : nullptr;
    }
    std::string ammo_row() const
    {
        char text[ghud_line_size] = {};
        if (ui_view_t* row = ammo_view()) (void)row->get_value("value", text, sizeof text);
        return text;
    }

    // A weapon of the script's class in the hunt, loaded from the entry with some of its keys
    // replaced ("<none>" removes one); null when it cannot be made.
    template <class W>
    W* make_weapon(const char* script, const char* entry, const std::map<std::string, std::string>& keys = {})
    {
        c_item_t* item = world() ? world()->clone_block(script) : nullptr;
        W* w = item ? dynamic_cast<W*>(static_cast<entity_base_t*>(item->data)) : nullptr;
        res_lock_t equipment("/defs/equipment.def", 0xa00);
        const auto* pool = equipment.get<def_pool_t>();
        const def_obj_t* def = pool ? pool->find(entry) : nullptr;
        if (!w || !def) return nullptr;
        def_obj_t changed(entry);
        if (!changed.clone(def)) return nullptr;
        for (const auto& [key, value] : keys) {
            if (value == "<none>") (void)changed.remove(key.c_str());
            else (void)changed.set_value(key.c_str(), value.c_str());
        }
        w->load(&changed);
        return w;
    }

    // Removes a weapon from the hunt: its sights window goes with it, so the next weapon of the
    // test may insert its own.
    void discard(entity_base_t* weapon) { ASSERT_TRUE(world()->entity_destroy(weapon->item)); }

    // The weapon raised, as its behaviour's end leaves it.
    template <class W>
    void raise_now(W* w)
    {
        w->raise();
        w->on_pba_event(pba_note_ended, 0, 0);
    }

    f32 stored_elevation(const char* key) const
    {
        pprofile_t* profile = game_get_profile();
        def_obj_t* stored = profile ? profile->get_object("sights_elevation") : nullptr;
        return stored && stored->find_key(key) ? stored->get_real(key, 0.0f) : -999.0f;
    }
};
