// UI component: the host's message history (the console's log) from a chosen line on, newest
// first, as far as it fits, with the marker line "**** more ****" in front when newer lines
// exist; registered as "ui.comp.logview".
#pragma once

#include "tolv/pml.h"
#include "tolv/ui_view.h"

constexpr f32 ui_log_refresh = 0.05f;   // s between rebuilds while shown

class ui_logview_t : public ui_view_t {
public:
    pml_buffer_t page;           // the composed lines
    pml_buffer_t line;           // one rendered line at a time
    f32 refresh_timer = 0.0f;    // s to the next rebuild
    bool was_shown = false;
    i32 offset = 0;              // exposed "offset": history line shown first (0 the newest)
    u32 rebuilds = 0;            // pages composed so far

    ui_logview_t();
    const evalue_def_t* get_evalue_root() const override;
    const char* get_default_name() const override { return "logview"; }
    void handler() override;
    bool deposits() const override { return true; }
    void draw_view(ui_draw_list_t* list) override;

private:
    void rebuild();
};
