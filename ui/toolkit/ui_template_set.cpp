/*
 * Keeps the templates of a definition file ready for the components that use them. Loading counts
 * the "template" objects and copies their names into one array; it runs with the first counted
 * instance or the first name look-up, whichever comes first. A component's look, given as a number
 * or a name, becomes an index into the set, and index, key and the component's value together
 * yield the finished text. Finished texts share one static buffer, so a caller has to use or copy
 * one before asking for the next.
 */
#include "ui/toolkit/ui_template_set.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/base/host_table.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/evalue.h"
#include "tolv/ui_view.h"
#include "tolv/vfs.h"
#include "tolv/vtext.h"
#include "ui/toolkit/ui_common_base.h"
#include "ui/toolkit/ui_template.h"

namespace {

char value_buffer[ui_template_size];   // get_template_value's result

// The n-th object named "template" of the file, in file order.
const def_obj_t* nth_template(const def_pool_t* pool, i32 n)
{
    for (i32 i = 0; pool && i < pool->count(); ++i) {
        const def_obj_t* object = pool->get(i);
        // The name is tested first, so n drops only on a match: with n = 1 the first template
        // makes it 0 and the second is returned. A negative n finds nothing.
        if (strcasecmp(object->get_name(), "template") == 0 && n-- == 0) return object;
    }
    return nullptr;
}

// A `look` text: a number, or a name looked up in the set.
template <ui_template_set_t& (*set)()>
bool look_set(entity_base_t* entity, const evalue_def_t* def, i32 index, const char* text)
{
    if (!text || index != -1) return false;
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    // Only text that is a number to its last character counts as an index: "12" is index 12, "12a"
    // is looked up as a name. An unknown name leaves the field and the mark as they were.
    if (end == text || *end) {
        number = set().find(text);
        if (number < 0) return false;
    }
    *static_cast<i32*>(def->field(entity)) = static_cast<i32>(number);
    static_cast<ui_view_t*>(entity)->value_marks |= ui_mark_look;
    return true;
}

template <ui_template_set_t& (*set)()> constexpr evalue_ops_t look_ops = {&look_set<set>, &me_get};

}  // namespace

void ui_template_set_t::load()
{
    if (loaded) return;
    // Set before the file is read, so that a missing file is not tried again at each look-up;
    // release() clears it.
    loaded = true;
    vfs_stat_t st{};
    if (host->vfs_stat && host->vfs_stat(path, &st) == 0) pool = def_pool_load(path);
    if (!pool) return;
    while (nth_template(pool, count)) ++count;
    if (count == 0) return;
    names = static_cast<char(*)[ui_template_name_size]>(host->mem_sys_alloc(static_cast<size_t>(count) * ui_template_name_size));
    if (!names) {
        host->error("[ui_template_set_t] no memory for the %d templates of %s", count, path);
        // With count at 0, get and find stop before they reach the names that could not be
        // allocated.
        count = 0;
        return;
    }
    for (i32 i = 0; i < count; ++i) {
        const char* name = nth_template(pool, i)->get_dvalue("name", "");
        *v_stpncpy(names[i], name, ui_template_name_size - 1) = '\0';
    }
}

void ui_template_set_t::release()
{
    delete pool;
    pool = nullptr;
    if (names) host->mem_sys_free(names);
    names = nullptr;
    count = 0;
    loaded = false;
}

void ui_template_set_t::instance_up()
{
    if (live++ == 0) load();
}

void ui_template_set_t::instance_down()
{
    // The first test keeps a surplus call from taking live below zero, which would make the next
    // instance_up skip the load.
    if (live > 0 && --live == 0) release();
}

void ui_template_set_t::count_in(bool* counted)
{
    if (*counted) return;
    *counted = true;
    instance_up();
}

void ui_template_set_t::count_out(bool* counted)
{
    if (!*counted) return;
    *counted = false;
    instance_down();
}

void ui_template_set_t::release_unused()
{
    if (live == 0 && loaded) release();
}

evalue_def_t ui_hidden_value(const evalue_def_t* chain, const char* name, const evalue_def_t* next)
{
    // The record is copied, so the one in chain keeps its own flags and its own successor.
    evalue_def_t copy = *evalue_find(chain, name);
    copy.flags |= ev_hidden;
    copy.next = next;
    return copy;
}

void ui_set_look(ui_view_t* view, i32 look)
{
    // The index travels as text because set_value takes text; 16 characters hold even
    // "-2147483648" with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", look);
    (void)view->set_value("look", text);
}

const def_obj_t* ui_template_set_t::get(i32 index) const
{
    return index >= 0 && index < count ? nth_template(pool, index) : nullptr;
}

i32 ui_template_set_t::find(const char* name)
{
    // A look-up may come before any instance is counted; the set is then loaded with live at 0,
    // the case release_unused handles.
    load();
    for (i32 i = 0; i < count; ++i)
        if (strcasecmp(names[i], name) == 0) return i;
    return -1;
}

// For the text "%0: %1" the value "Ammo|30" gives "Ammo: 30", an empty value gives ": ", and null
// keeps the placeholders. The value must not point to an earlier result, since the buffer is
// rewritten while it is still being read.
const char* ui_template_set_t::get_template_value(i32 index, const char* key, const char* value) const
{
    const def_obj_t* t = get(index);
    const char* text = t ? t->get_value(key) : nullptr;
    if (!text) return nullptr;
    if (!value) {
        *v_stpncpy(value_buffer, text, sizeof value_buffer - 1) = '\0';
        return value_buffer;
    }
    char source[ui_template_size];
    *v_stpncpy(source, text, sizeof source - 1) = '\0';
    ui_template_fill(source, value, value_buffer, sizeof value_buffer);
    return value_buffer;
}

// Each set is constructed at the first call of its function; that alone reads no file.
#define TEMPLATE_SET(fn, file)                  \
    ui_template_set_t& fn()                     \
    {                                           \
        static ui_template_set_t set(file);     \
        return set;                             \
    }
TEMPLATE_SET(ui_templates_button, "/defs/ui/btn.def")
TEMPLATE_SET(ui_templates_text, "/defs/ui/txt.def")
TEMPLATE_SET(ui_templates_slider, "/defs/ui/sld.def")
TEMPLATE_SET(ui_templates_frame, "/defs/ui/frm.def")
TEMPLATE_SET(ui_templates_inputline, "/defs/ui/inp.def")
#undef TEMPLATE_SET

// A list's or drop-down's look names a button template, and its buttons count in the button
// set: one loaded file serves the three classes.
ui_template_set_t& ui_templates_list()
{
    return ui_templates_button();
}

ui_template_set_t& ui_templates_dropdown()
{
    return ui_templates_button();
}

// The handlers are templates over the accessor function, so a pointer known at run time has to be
// matched to its instantiation here. A new set needs its own line, or it gets the input line's
// handlers.
const evalue_ops_t* ui_look_ops(ui_template_set_t& (*set)())
{
    if (set == &ui_templates_button) return &look_ops<ui_templates_button>;
    if (set == &ui_templates_text) return &look_ops<ui_templates_text>;
    if (set == &ui_templates_slider) return &look_ops<ui_templates_slider>;
    if (set == &ui_templates_frame) return &look_ops<ui_templates_frame>;
    if (set == &ui_templates_list) return &look_ops<ui_templates_list>;
    if (set == &ui_templates_dropdown) return &look_ops<ui_templates_dropdown>;
    return &look_ops<ui_templates_inputline>;
}

bool ui_template_apply_size(ui_view_t* view, const def_obj_t* t)
{
    const char* width = t ? t->get_value("width") : nullptr;
    const char* height = t ? t->get_value("height") : nullptr;
    // With "width" 120 and no "height" the flags become 2, right becomes left + 120 and top stays;
    // a null template gives 3 and leaves the rectangle alone.
    view->size_flags = static_cast<u8>((width ? 0 : 1) | (height ? 0 : 2));
    if (width) view->rect.right = view->rect.left + std::strtof(width, nullptr);
    if (height) view->rect.top = view->rect.bottom + std::strtof(height, nullptr);
    return width || height;
}

const char* ui_template_or(const ui_template_set_t& set, i32 look, const char* key, const char* value,
                           const char* fallback_format)
{
    const char* found = set.get_template_value(look, key, value);
    if (found) return found;
    // The fallback gets the whole value as its single string argument, separators included: "A|B"
    // is not split here as it is in a template.
    std::snprintf(value_buffer, sizeof value_buffer, fallback_format, value ? value : "");
    return value_buffer;
}
