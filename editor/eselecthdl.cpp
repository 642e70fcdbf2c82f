#include "editor/eselecthdl.h"

#include <cstring>

#include "editor/mission_file.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/lcl.h"
#include "tolv/vfs.h"
#include "tolv/vtext.h"

namespace {

constexpr i32 text_size = 512;             // bytes of the replace question
constexpr i32 buttons_yes_no = 4;          // message box button set: Yes and No
constexpr i32 command_size = 96;           // bytes of "edit <path>"

// The translated question with its first "%s" replaced by the path. The translation is data, so
// it is never used as a format: any other '%' stays as it stands.
void replace_question(const char* path, char* out, i32 size)
{
    char question[text_size];
    (void)lcl_translate("@@e_se_replacequestion@@", question, sizeof question);
    i32 n = 0;
    bool placed = false;
    for (const char* p = question; *p && n < size - 1; ++p) {
        if (!placed && p[0] == '%' && p[1] == 's') {
            for (const char* q = path; *q && n < size - 1; ++q) out[n++] = *q;
            placed = true;
            ++p;
            continue;
        }
        out[n++] = *p;
    }
    out[n] = '\0';
}

}  // namespace

eselecthdl_t::eselecthdl_t() = default;

bool eselecthdl_t::new_mission(const char* area, const char* name)
{
    char path[mission_path_size];
    if (!mission_path(name, path, sizeof path)) return false;
    vfs_stat_t info{};
    if (host->vfs_stat(path, &info) == 0) {
        char text[text_size];
        replace_question(path, text, sizeof text);
        game_messagebox("@@e_se_replacecaption@@", text, buttons_yes_no, 1, 0);
        return false;
    }
    if (!mission_write_new(path, area)) return false;
    // The path is "/missions/" and letters, digits and '_': one word of the command line.
    char command[command_size];
    (void)v_snprintf0(command, sizeof command, "%s %s", "edit", path);
    host->cmd_execute(command);
    return true;
}
