// Handler of the console window; registered as "ui.handler.system.console". The player types a
// console command into the history line (view 1) and reads the log (view 2), scrolled with Page
// Up and Page Down; while the console is hidden the mini console shows the latest lines.
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr u32 console_input_view = 1;      // the history line
constexpr u32 console_log_view = 2;        // the log view
constexpr u32 console_version_view = 99;   // the version text
constexpr f32 console_scroll_period = 0.05f;   // seconds between scroll steps of a held Page key

class consolehdl_t : public ui_handler_t {
public:
    f32 scroll_timer = 0.0f;   // seconds until the next scroll step
    i32 scroll_step = 0;       // lines per step; positive scrolls back into older lines
    u8 scrolling = 0;          // a Page key is held

    consolehdl_t();
    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wshow() override;
    void on_whide() override;
};
