// The editor's mission file over untrusted text: the sections that opening a mission adds, a
// record of every kind placed in it, and the gear readers taking its "gear" before a hunt.
// Whatever sections, records, names and marks the text holds, the nine sections are there
// afterwards (the ones found kept in place), each record lands at the lowest free index of its
// section, at most one start position remains, the result writes back to a text that reads
// again, and the hunter's gear holds exactly the equipment records the section preselects, each
// weapon with the scope it names.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/mission_file.h"
#include "fuzz/map_fuzz.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/menus/menus.h"

namespace {

constexpr const char* equipment_def =
    "weapon_base { }\n"
    "eqitem_base { }\n"
    "\"303_british_bolt\" : weapon_base { category = \"rifles\" }\n"
    "\"30-06_bolt\" : weapon_base { category = \"rifles\" }\n"
    "recurve : weapon_base { category = \"bows\" }\n"
    "sp_scope : eqitem_base { category = \"scopes\" }\n"
    "binoculars : eqitem_base { category = \"optics\" }\n"
    "grunt_call : eqitem_base { category = \"calls\" }\n";

void check(bool holds)
{
    if (!holds) __builtin_trap();
}

// The module's data (context, "__dpool", the hunter's profile) and the equipment file, once.
void bind_module()
{
    static bool bound = false;
    if (bound) return;
    bound = true;
    map_fuzz_bind();
    const std::string folder = fuzz_temp_folder("mission-fuzz");
    FILE* file = std::fopen((folder + "/equipment.def").c_str(), "w");
    if (!file) std::abort();
    std::fputs(equipment_def, file);
    std::fclose(file);
    check(tw__vfs_mount_device("/defs", folder.c_str(), 0, 0) >= 0);
    check(game_module_data_init() > 0);
}

// The gear pool against the section copied into "__dpool": every preselected record of the
// equipment file, in its order, and nothing else.
void check_gear()
{
    def_pool_t equipment;
    check(equipment.read_from(equipment_def, -1, "equipment.def"));
    const gear_section_t gear = gear_section_t::of_dpool(game_get_dpool());
    const def_pool_t& taken = game_get_profile()->gear;
    i32 next = 0;
    for (const char* base : {"weapon_base", "eqitem_base"}) {
        for (const def_obj_t* record : equipment.objects) {
            if (!record->based_on(base) || !gear.preselected(record)) continue;
            const def_obj_t* clone = taken.get(next++);
            check(clone && std::strcmp(clone->get_name(), record->get_name()) == 0);
            if (std::strcmp(base, "weapon_base") == 0)
                check(std::strcmp(clone->get_dvalue("scope", "-"), gear.preselected_scope(record)) == 0);
        }
    }
    check(taken.count() == next);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    bind_module();
    def_pool_t pool;
    if (pool.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "mission.def")) {
        fuzz_accept();
        const def_obj_t* found[mission_section_count] = {};
        for (i32 i = 0; i < mission_section_count; ++i) found[i] = pool.find(mission_section_name(i));
        const i32 before = pool.count();
        check(mission_add_sections(&pool));
        i32 added = 0;
        for (i32 i = 0; i < mission_added_sections; ++i) {
            const def_obj_t* section = pool.find(mission_section_name(i));
            check(section != nullptr);
            if (found[i]) check(section == found[i]);
            else ++added;
        }
        check(pool.count() == before + added);

        const f32 at[3] = {100.0f, 0.0f, -100.0f};
        for (i32 kind = 0; kind < mission_kind_count; ++kind) {
            const i32 number = mission_section_of_kind(kind);
            if (number < 0) {
                check(mission_new_record(&pool, kind, at) == nullptr);
                continue;
            }
            const char* word = mission_record_word(number);
            const def_obj_t* section = pool.find(mission_section_name(number));
            const i32 index = kind == mission_kind_start_position || !section ? 0 : mission_free_index(section, word);
            const def_obj_t* record = mission_new_record(&pool, kind, at);
            check(record != nullptr);
            section = pool.find(mission_section_name(number));
            check(section != nullptr && section->find(word, index) == record);
            if (kind == mission_kind_start_position) check(section->count() == 1);
        }

        const i32 length = pool.write_to_mem(nullptr, 0);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        (void)pool.write_to_mem(text.data(), length + 1);
        def_pool_t again;
        check(again.read_from(text.data(), length, "again.def"));

        check(take_file_gear(&pool));
        check_gear();
    }
    fuzz_forget_messages();
    return 0;
}
