#pragma once

#include "ui/toolkit/ui_inputline.h"

// The console's input line: an input line that keeps the last 25 accepted lines.
constexpr u32 ui_history_lines = 25;
constexpr u32 ui_history_line_size = 256;

class ui_historyline_t : public ui_inputline_t {
public:
    char lines[ui_history_lines][ui_history_line_size];
    u32 write_index = 0;
    u32 count = 0;
    u32 browse_index = 0;

    ui_historyline_t();
    const char* get_default_name() const override { return "historyline"; }
    void add_line(const char* line);
    bool handle_event(ui_event_t* event) override;
    bool action(ui_view_t* source, i32 code, ui_act_param_t* param) override;
};
