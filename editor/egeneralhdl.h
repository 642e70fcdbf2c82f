// The general properties dialog: edits the mission's "general" object (name, briefing, author,
// password, weather, time of day, dangerous animals); registered as
// "ui.handler.edit.general_prop", layout "/ui/egeneral.esc".
#pragma once

#include "editor/eprophdl.h"

// View ids of "/ui/egeneral.esc".
constexpr u32 egeneral_close_view = 1;        // button: hides the dialog
constexpr u32 egeneral_name_view = 10;        // input line: "name"
constexpr u32 egeneral_area_view = 20;        // text: the area's display name; read only
constexpr u32 egeneral_briefing_view = 30;    // input line: "briefing"
constexpr u32 egeneral_weather_view = 40;     // drop-down: the area's weathers, text the weather's object name
constexpr u32 egeneral_time_view = 60;        // slider: "time", rows 0 to 15 of the hour table
constexpr u32 egeneral_time_label_view = 70;  // text: the hour of the slider's row
constexpr u32 egeneral_author_view = 80;      // input line: "author"
constexpr u32 egeneral_password_view = 90;    // input line: "password"
constexpr u32 egeneral_dangerous_view = 100;  // check box: "dangerous_animals"

constexpr i32 egeneral_last_time = 15;        // the slider's last row: the latest hunt starts at 8 pm
constexpr i32 egeneral_last_hour_row = 16;    // the hour table's last row (9 pm)

// Every change is written into the bound "general" object at once; the dialog has no cancel.
class egeneralhdl_t : public eprophdl_t {
public:
    egeneralhdl_t();

    // View 1 plays the accept sound, the slider none.
    void on_wcreate() override;
    // Fills every view from the bound object. An area, or an area's "weather" object, that
    // "/defs/game.def" lacks is reported ("cannot find %s") and the views after the area are
    // left as they are. A mission without "author" gets the current hunter's name as author.
    void on_wshow() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;

    // The hour label of a stored time: its row's label for rows 0 to 16, else the last row's.
    static const char* hour_label(i32 time);

private:
    // Shows the row's label and, when the world has an environment, sets its clock to the row.
    void show_time(i32 row);
};
