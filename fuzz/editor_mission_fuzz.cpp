// The editor's main window opening untrusted mission text: the file is mapped through the
// resource cache as "edit_params" names it, its missing sections added, its numbers held in range,
// its trails' "referenced" marks worked out, and it is saved enciphered. Whatever the text holds,
// the nine sections are there, every trail is marked exactly when a trail's "bond" other than "-"
// names it (without regard to case), and the saved file deciphers to the text of the edited pool,
// which reads again with no number out of range: a damaged mission is never saved damaged. A
// mission whose area the level refuses is never saved at all: the save says no and the file keeps
// its bytes.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/emainhdl.h"
#include "editor/mission_file.h"
#include "fuzz/map_fuzz.h"
#include "module/base/mission_area.h"
#include "module/base/mission_values.h"
#include "module/module.h"
#include "tolv/cipher.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr const char* fuzz_mission = "/missions/fuzz.def";

void check(bool holds)
{
    if (!holds) __builtin_trap();
}

// The module's data and a folder of its own for the missions, once.
std::string& missions_folder()
{
    static std::string folder;
    if (!folder.empty()) return folder;
    map_fuzz_bind();
    folder = fuzz_temp_folder("editor-fuzz");
    check(tw__vfs_mount_device("/missions", folder.c_str(), 0, 0) >= 0);
    check(game_module_data_init() > 0);
    check(game_get_context()->set_value("edit_params", fuzz_mission));
    return folder;
}

void write_host_file(const std::string& path, const u8* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size) check(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
}

std::string read_host_file(const std::string& path)
{
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    char block[4096];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, n);
    std::fclose(file);
    return bytes;
}

std::string text_of(const def_pool_t& pool)
{
    const i32 length = pool.write_to_mem(nullptr, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    (void)pool.write_to_mem(text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// Brute force: whether some trail other than the one at index names it in its "bond".
bool bonded_by_another(const def_obj_t* trails, i32 index)
{
    for (i32 i = 0; i < trails->count(); ++i) {
        const char* bond = trails->get(i)->get_dvalue("bond", "-");
        if (i != index && *bond && strcasecmp(bond, "-") != 0 && strcasecmp(bond, trails->get(index)->get_name()) == 0)
            return true;
    }
    return false;
}

// The edited pool saved: enciphered, deciphering to the pool's own text, which reads again with
// every number in range.
void check_saved(emainhdl_t& editor, const std::string& path)
{
    const std::string edited = text_of(*editor.mission);
    check(editor.save());
    const std::string bytes = read_host_file(path);
    check(cipher_is_enciphered(bytes.data(), static_cast<u32>(bytes.size())));
    cipher_buf_t* plain = decipher_buf(bytes.data(), static_cast<u32>(bytes.size()), nullptr);
    check(plain != nullptr);
    check(std::string(plain->data, plain->length) == edited);
    def_pool_t again;
    check(again.read_from(plain->data, static_cast<i32>(plain->length), "again.def"));
    cipher_buf_free(plain);
    check(mission_check_values(nullptr, &again, "again.def") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    const std::string& folder = missions_folder();
    const std::string path = folder + "/fuzz.def";
    write_host_file(path, data, size);
    {
        emainhdl_t editor;
        if (editor.open_mission()) {
            fuzz_accept();
            for (i32 i = 0; i < mission_added_sections; ++i) check(editor.mission->find(mission_section_name(i)) != nullptr);

            editor.mark_referenced_trails();
            const def_obj_t* trails = editor.mission->find("trails");
            for (i32 i = 0; trails && i < trails->count(); ++i) {
                // A trail bonded to itself counts as referenced: its own bond names it. The bond
                // "-" (the default) names no trail, not even one named "-".
                const char* own = trails->get(i)->get_dvalue("bond", "-");
                const bool self = *own && strcasecmp(own, "-") != 0 && strcasecmp(own, trails->get(i)->get_name()) == 0;
                check(trails->get(i)->get_bool("referenced", false) == (bonded_by_another(trails, i) || self));
            }

            const def_obj_t* general = editor.mission->find("general");
            const char* area = general ? general->get_value("area") : nullptr;
            if (area && !mission_area_name_ok(area)) {
                check(!editor.save());
                check(read_host_file(path) == std::string(reinterpret_cast<const char*>(data), size));
            } else {
                check_saved(editor, path);
            }
        }
    }
    std::remove(path.c_str());
    fuzz_forget_messages();
    return 0;
}
