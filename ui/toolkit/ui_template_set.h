// The templates of common components, read from one definition file under "/defs/ui": its
// "template" objects in file order, their names for the `look` choice, and the values with
// their placeholders filled. One set per file, loaded with the first instance of a class that
// reads it and released with the last.
#pragma once

#include "tolv/types.h"

class def_pool_t;
class def_obj_t;
class ui_view_t;

constexpr u32 ui_template_name_size = 64;   // a template's name, terminator included

class ui_template_set_t {
public:
    const char* path;                        // the file; borrowed constant text
    def_pool_t* pool = nullptr;              // owned: the loaded file, null when missing
    char (*names)[ui_template_name_size] = nullptr;   // owned (host memory): per template its "name"
    i32 count = 0;                           // templates in the file
    i32 live = 0;                            // initialised instances of the class
    bool loaded = false;

    explicit ui_template_set_t(const char* file) : path(file) {}
    ui_template_set_t(const ui_template_set_t&) = delete;
    ui_template_set_t& operator=(const ui_template_set_t&) = delete;

    // Reads the file when not yet read; a missing file gives an empty set, quietly.
    void load();
    void release();
    // An instance was initialised or destroyed: the first loads the set, the last releases it.
    void instance_up();
    void instance_down();
    // The same for an instance that keeps whether it is counted, so a destroy without a
    // successful init counts nothing.
    void count_in(bool* counted);
    void count_out(bool* counted);
    // Releases the set while no instance is counted in it (read for a name look-up only); the
    // next instance or look-up reads it again.
    void release_unused();
    // The template at index, or null.
    const def_obj_t* get(i32 index) const;
    // The index of the template named name (without regard to case), or -1.
    i32 find(const char* name);
    // The value of key in template index with the placeholders filled from value (null: as it
    // is); null when the set, the template or the key is missing. The text lies in a buffer that
    // the next call overwrites.
    const char* get_template_value(i32 index, const char* key, const char* value) const;
};

// The sets, one per template file; lists and drop-downs use the button set.
ui_template_set_t& ui_templates_button();
ui_template_set_t& ui_templates_text();
ui_template_set_t& ui_templates_slider();
ui_template_set_t& ui_templates_frame();
ui_template_set_t& ui_templates_list();
ui_template_set_t& ui_templates_dropdown();
ui_template_set_t& ui_templates_inputline();

// A copy of the exposed value name of chain, marked hidden and followed by next: how a common
// component re-declares the values its template sets, so that the editor does not offer them.
struct evalue_def_t;
evalue_def_t ui_hidden_value(const evalue_def_t* chain, const char* name, const evalue_def_t* next);

// Sets a view's exposed `look` to a template index (a list's item buttons, a drop-down's button).
void ui_set_look(ui_view_t* view, i32 look);

// Handlers of an exposed `look`: takes a template's index or its name in the class's set, and
// sets the view's change mark ui_mark_look.
struct evalue_ops_t;
const evalue_ops_t* ui_look_ops(ui_template_set_t& (*set)());

// The size part of applying a template to a view: size flags (1 no "width", 2 no "height"), and
// right = left + width, top = bottom + height for the keys given. True when the template gives
// either (the caller then reports changed(1)).
bool ui_template_apply_size(ui_view_t* view, const def_obj_t* t);
// The template value, or the default printf-formatted with the same text when missing.
const char* ui_template_or(const ui_template_set_t& set, i32 look, const char* key, const char* value,
                           const char* fallback_format);
