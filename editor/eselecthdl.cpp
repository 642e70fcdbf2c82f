#include "editor/eselecthdl.h"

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

}  // namespace

eselecthdl_t::eselecthdl_t() = default;

bool eselecthdl_t::new_mission(const char* area, const char* name)
{
    char path[mission_path_size];
    if (!mission_path(name, path, sizeof path)) return false;
    vfs_stat_t info{};
    if (host->vfs_stat(path, &info) == 0) {
        char question[text_size];
        (void)lcl_translate("@@e_se_replacequestion@@", question, sizeof question);
        char text[text_size];
        mission_replace_question(question, path, text, sizeof text);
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
