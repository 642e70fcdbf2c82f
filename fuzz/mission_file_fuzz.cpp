// The editor's mission file over untrusted text: the sections that opening a mission adds and a
// record of every kind placed in it. Whatever sections, records and names the text holds, the
// nine sections are there afterwards (the ones found kept in place), each record lands at the
// lowest free index of its section, at most one start position remains, and the result writes
// back to a text that reads again.
#include <string>

#include "editor/mission_file.h"
#include "fuzz/map_fuzz.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

void check(bool holds)
{
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    map_fuzz_bind();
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
    }
    fuzz_forget_messages();
    return 0;
}
