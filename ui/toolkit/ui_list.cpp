/*
 * Keeps a list's items in four parallel arrays and shows those that fit as a grid of reused radio
 * buttons, slot n showing item first_visible + n. Changed values leave bits in value_marks, and
 * handler turns them into a build_items call, which works out the grid, creates missing buttons,
 * styles and shows them and sets the slider's range. Button actions come back through action,
 * which reads the item index from the button's id and reports list-level codes through send. The
 * arrays must stay equally long, since item_pml's count stands for all four; inserting and sorting
 * therefore treat an item as a whole.
 */
#include "ui/toolkit/ui_list.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "tolv/entity_item.h"
#include "tolv/entity_reg.h"

#include <initializer_list>
#include <new>
#include "tolv/vtext.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/ui_button.h"
#include "ui/toolkit/ui_slider.h"
#include "ui/toolkit/ui_template.h"

namespace {

// Each record links to the next by its index, so a record added in the middle means renumbering
// the links after it; the last one joins the view's own chain. The mark a record names decides
// which rebuild handler runs after a change, and fitting names none. The default texts repeat the
// member initialisers in the header and must agree with them.
const evalue_def_t list_values[] = {
    {"item_pml", nullptr, ev_string, ev_array, ui_item_size, ev_field<&ui_list_t::item_pml>,
     &ui_mark_ops<ui_mark_list_items>, nullptr, &list_values[1]},
    {"item_active", nullptr, ev_bool, ev_array, sizeof(bool), ev_field<&ui_list_t::item_active>,
     &ui_mark_ops<ui_mark_list_items>, nullptr, &list_values[2]},
    {"item_text", nullptr, ev_string, ev_array, ui_item_size, ev_field<&ui_list_t::item_text>,
     &ui_mark_ops<ui_mark_list_items>, nullptr, &list_values[3]},
    {"item_data", nullptr, ev_uint, ev_array, sizeof(u32), ev_field<&ui_list_t::item_data>,
     &ui_mark_ops<ui_mark_list_items>, nullptr, &list_values[4]},
    {"multi_column", "false", ev_bool, 0, sizeof(bool), ev_field<&ui_list_t::multi_column>,
     &ui_mark_ops<ui_mark_list_layout>, nullptr, &list_values[5]},
    {"slider_management", "false", ev_bool, 0, sizeof(bool), ev_field<&ui_list_t::slider_management>,
     &ui_mark_ops<ui_mark_list_slider>, nullptr, &list_values[6]},
    {"item_height", "32", ev_float, 0, sizeof(f32), ev_field<&ui_list_t::item_height>,
     &ui_mark_ops<ui_mark_list_layout>, nullptr, &list_values[7]},
    {"item_width", "32", ev_float, 0, sizeof(f32), ev_field<&ui_list_t::item_width>,
     &ui_mark_ops<ui_mark_list_layout>, nullptr, &list_values[8]},
    {"item_gap", "0", ev_float, 0, sizeof(f32), ev_field<&ui_list_t::item_gap>, &ui_mark_ops<ui_mark_list_layout>,
     nullptr, &list_values[9]},
    {"n_pml", "", ev_string, 0, ui_item_size, ev_field<&ui_list_t::n_pml>, &ui_mark_ops<ui_mark_list_items>, nullptr,
     &list_values[10]},
    {"s_pml", "", ev_string, 0, ui_item_size, ev_field<&ui_list_t::s_pml>, &ui_mark_ops<ui_mark_list_items>, nullptr,
     &list_values[11]},
    {"p_pml", "", ev_string, 0, ui_item_size, ev_field<&ui_list_t::p_pml>, &ui_mark_ops<ui_mark_list_items>, nullptr,
     &list_values[12]},
    {"d_pml", "", ev_string, 0, ui_item_size, ev_field<&ui_list_t::d_pml>, &ui_mark_ops<ui_mark_list_items>, nullptr,
     &list_values[13]},
    {"fitting", "false", ev_bool, 0, sizeof(bool), ev_field<&ui_list_t::fitting>, nullptr, nullptr, ui_view_value_chain},
};

// The group that holds a list's item buttons.
class list_group_t : public ui_group_t {};
entity_base_t* group_create(void* place)
{
    // Memory comes from the host only when the caller brings no place for the object;
    // group_destroy must be told which case it was.
    void* memory = place ? place : host->mem_sys_alloc(sizeof(list_group_t));
    return memory ? ::new (memory) list_group_t() : nullptr;
}
void group_destroy(entity_base_t* instance, i32 in_place)
{
    // The destructor runs in both cases, but the block is given back only if it was not the
    // caller's.
    instance->~entity_base_t();
    if (!in_place) host->mem_sys_free(instance);
}
const entity_reg_t group_reg = {"ui.comp.group", 0, 0, nullptr, nullptr, sizeof(list_group_t), &group_create,
                                &group_destroy};

// Inserts one element at index into an array value (append, then shift).
bool array_insert(ui_list_t* list, const char* name, u32 index, const char* text)
{
    const i32 count = list->value_count(name);
    // The append does the conversion from text and any growth, so a failure here leaves the array
    // as it was.
    if (!list->set_value(name, text, -1)) return false;
    const evalue_def_t* def = evalue_find(list->get_evalue_root(), name);
    ev_array_t* array = static_cast<ev_array_t*>(def->field(list));
    // At the end of the array the appended element is already in its place.
    if (index >= static_cast<u32>(count)) return true;
    char* bytes = static_cast<char*>(array->data);
    const u32 size = def->elem_size;
    char held[ui_item_size];
    // Inserting X at 1 into A B C: the append gives A B C X, X is held aside, B and C move up one,
    // and X goes into the gap, giving A X B C. The held buffer is large enough because no list
    // array has elements above ui_item_size.
    std::memcpy(held, bytes + static_cast<size_t>(count) * size, size);
    std::memmove(bytes + static_cast<size_t>(index + 1) * size, bytes + static_cast<size_t>(index) * size,
                 static_cast<size_t>(count - static_cast<i32>(index)) * size);
    std::memcpy(bytes + static_cast<size_t>(index) * size, held, size);
    return true;
}

// Takes the element at index out of an array value, the later ones moving down.
void array_erase(ui_list_t* list, const char* name, u32 index)
{
    const evalue_def_t* def = evalue_find(list->get_evalue_root(), name);
    ev_array_t* array = static_cast<ev_array_t*>(def->field(list));
    // An index past the end is ignored, which also keeps the length of the move below from
    // wrapping.
    if (index >= array->count) return;
    char* bytes = static_cast<char*>(array->data);
    const u32 size = def->elem_size;
    std::memmove(bytes + static_cast<size_t>(index) * size, bytes + static_cast<size_t>(index + 1) * size,
                 static_cast<size_t>(array->count - index - 1) * size);
    // Only the count drops; the block keeps its size. Erasing the last element moves zero bytes.
    --array->count;
}

const ui_list_t* sorting = nullptr;                          // the list a sort runs on
// qsort passes no context to its comparison, so the list and the comparison wait here while a sort
// runs. One sort at a time can use them.
ui_list_t::compare_fn sort_compare = nullptr;
int qsort_compare(const void* a, const void* b)
{
    // The values compared are item indices, not items; the items stay where they are until the
    // order is complete.
    return sort_compare(sorting, *static_cast<const u32*>(a), *static_cast<const u32*>(b));
}

}  // namespace

const evalue_def_t* ui_list_values()
{
    return list_values;
}

ui_list_t::ui_list_t()
{
    kind |= ui_kind_list;
    // The formats have no initialiser in the class, so ending each at its first byte makes them
    // valid empty strings before any value is set.
    n_pml[0] = s_pml[0] = p_pml[0] = d_pml[0] = '\0';
}

ui_list_t::~ui_list_t()
{
    // After destroy has run stage 0 the button count is 0 and this loop does nothing; the array
    // block itself is released only here.
    for (u32 i = 0; i < button_count; ++i) item_ref_reset(&buttons[i]);
    host->mem_sys_free(buttons);
    item_ref_reset(&item_group);
    item_ref_reset(&slider);
}

const evalue_def_t* ui_list_t::get_evalue_root() const
{
    return list_values;
}

const char* ui_list_t::pml_of(u32 i) const
{
    // The result points into the array, so it holds only until the array next changes. An index
    // past the end gives an empty string, never null.
    const char* p = item_pml.at<char>(0);
    return i < item_pml.count ? p + static_cast<size_t>(i) * ui_item_size : "";
}

const char* ui_list_t::text_of(u32 i) const
{
    const char* p = item_text.at<char>(0);
    return i < item_text.count ? p + static_cast<size_t>(i) * ui_item_size : "";
}

i32 ui_list_t::insert_item(const ui_list_item_t* item, u32 index)
{
    const u32 count = item_count();
    // An index past the end appends, so the largest u32 can be used to mean the end.
    if (index > count) index = count;
    char data[16];
    // Array values are set from text, so the word travels as a decimal; the largest, 4294967295,
    // takes 10 digits and fits the 16 bytes.
    std::snprintf(data, sizeof data, "%u", (item->mask & ui_item_data) ? item->data : 0u);
    // Mark-up and text longer than an item holds are cut, so that the four fields go in together.
    char pml[ui_item_size];
    char text[ui_item_size];
    strncpy_term(pml, (item->mask & ui_item_pml) && item->pml ? item->pml : "", sizeof pml);
    strncpy_term(text, (item->mask & ui_item_text) && item->text ? item->text : "", sizeof text);
    const char* names[4] = {"item_pml", "item_active", "item_text", "item_data"};
    // An item whose mask leaves out the active flag goes in active, whatever its active member
    // says.
    const char* values[4] = {pml, !(item->mask & ui_item_active) || item->active ? "true" : "false", text, data};
    for (u32 f = 0; f < 4; ++f) {
        // If the third field fails, f is 2 and the loop below erases item_active and then
        // item_pml, so the arrays are equally long again.
        if (array_insert(this, names[f], index, values[f])) continue;
        // An item is whole or absent: the fields already in go out again.
        while (f > 0) array_erase(this, names[--f], index);
        error("insert_item: cannot insert item %u", index);
        return -1;
    }
    // The selection stays with its item: with item 3 selected, an insert at 1 or at 3 makes it 4,
    // while an insert at 4 leaves it at 3.
    if (selection >= static_cast<i32>(index)) ++selection;
    return static_cast<i32>(index);
}

i32 ui_list_t::insert_item_after(const ui_list_item_t* item, u32 index)
{
    // Adding 1 only below the count keeps the largest u32 from wrapping to 0 and inserting at the
    // front.
    return insert_item(item, index < item_count() ? index + 1 : item_count());
}

bool ui_list_t::get_item(u32 index, ui_list_item_t* out) const
{
    if (index >= item_count()) return false;
    // The mask is input here: the caller sets the bits of the fields it wants, and the others are
    // left untouched. The strings are borrowed from the arrays and must be copied before the list
    // changes.
    if (out->mask & ui_item_pml) out->pml = pml_of(index);
    if (out->mask & ui_item_text) out->text = text_of(index);
    if (out->mask & ui_item_active) out->active = *item_active.at<bool>(index);
    if (out->mask & ui_item_data) out->data = *item_data.at<u32>(index);
    return true;
}

bool ui_list_t::set_item(u32 index, const ui_list_item_t* item)
{
    if (index >= item_count()) return false;
    const i32 i = static_cast<i32>(index);
    if (item->mask & ui_item_pml) (void)set_value("item_pml", item->pml, i);
    if (item->mask & ui_item_active) {
        (void)set_value("item_active", item->active ? "true" : "false", i);
        // Writing the active flag of the selected item drops the selection, whichever value is
        // written, and sends no deselected action.
        if (selection == i) selection = -1;
    }
    if (item->mask & ui_item_text) (void)set_value("item_text", item->text, i);
    // The word is stored straight into the array rather than through set_value, so the items mark
    // is set by hand below.
    if (item->mask & ui_item_data) *item_data.at<u32>(index) = item->data;
    value_marks |= ui_mark_list_items;
    return true;
}

void ui_list_t::clear()
{
    item_pml.clear();
    item_active.clear();
    item_text.clear();
    item_data.clear();
    // With no rows and first_visible at -1 the list counts as having no layout; the next build
    // works both out again.
    rows = 0;
    first_visible = -1;
    selection = -1;
    hover = -1;
    // The buttons are kept for reuse. They are blanked because style_item_button skips a button
    // whose mark-up already reads the same.
    for (u32 i = 0; i < button_count; ++i) blank_item_button(static_cast<ui_button_t*>(ui_view_of(buttons[i])));
    value_marks |= ui_mark_list_items;
}

void ui_list_t::blank_item_button(ui_button_t* button)
{
    for (const char* name : {"n_pml", "s_pml", "p_pml", "d_pml"}) (void)button->set_value(name, "");
}

i32 ui_list_t::find_item(const ui_list_key_t* key, u32 start) const
{
    const u8 f = key->fields;
    for (u32 i = start; i < item_count(); ++i) {
        // One field is compared per search, and mark-up goes before text if both bits are set.
        // String matches are case-sensitive, and with prefix set an empty value matches the first
        // item looked at.
        if (f & ui_item_pml || f & ui_item_text) {
            const char* field = (f & ui_item_pml) ? pml_of(i) : text_of(i);
            const bool match = key->prefix ? std::strncmp(field, key->value, std::strlen(key->value)) == 0
                                           : std::strcmp(field, key->value) == 0;
            if (match) return static_cast<i32>(i);
        } else if (f & ui_item_active) {
            if (*item_active.at<bool>(i) == (strcasecmp(key->value, "true") == 0)) return static_cast<i32>(i);
        } else if (f & ui_item_data) {
            // strtoul gives 0 for a value that is no number, so such a key finds items whose word
            // is 0.
            if (*item_data.at<u32>(i) == static_cast<u32>(std::strtoul(key->value, nullptr, 10))) return static_cast<i32>(i);
        }
    }
    return -1;
}

void ui_list_t::send(i32 code, u32 index)
{
    ui_act_param_t param{};
    const u32* data = item_data.at<u32>(index);
    // The strings in the parameter point into the arrays, so a receiver that keeps them past the
    // call must copy them. The base class's action is then called by name, which passes by the
    // list's own override and its handling of button codes.
    param.item = {pml_of(index), text_of(index), data ? *data : 0u, static_cast<i32>(index)};
    (void)ui_view_t::action(this, code, &param);
}

ui_button_t* ui_list_t::button_at(u32 slot) const
{
    return slot < button_count ? static_cast<ui_button_t*>(ui_view_of(buttons[slot])) : nullptr;
}

c_item_t* ui_list_t::spawn_item_button()
{
    c_item_t* item = ui_button_spawn();
    ui_button_t* b = static_cast<ui_button_t*>(ui_view_of(item));
    // An item without a view is handed back as it is; build_items checks for the view again and
    // stops there.
    if (!b) return item;
    char text[2048];
    const char* formats[4] = {n_pml, s_pml, p_pml, d_pml};
    const char* names[4] = {"n_pml", "s_pml", "p_pml", "d_pml"};
    for (int i = 0; i < 4; ++i) {
        // The formats are filled with an empty text, so a new button has the list's look before an
        // item is styled into it.
        ui_format_text(text, sizeof text, formats[i], "");
        (void)b->set_value(names[i], text);
    }
    return item;
}

void ui_list_t::style_item_button(ui_button_t* button, const char* text)
{
    char styled[2048];
    const char* formats[4] = {n_pml, s_pml, p_pml, d_pml};
    const char* names[4] = {"n_pml", "s_pml", "p_pml", "d_pml"};
    for (int i = 0; i < 4; ++i) {
        ui_format_text(styled, sizeof styled, formats[i], text);
        char current[ui_pml_size];
        // Unchanged mark-up is not set again, which matters because every build styles each
        // visible button. A failed read counts as a difference and the value is set.
        if (button->get_value(names[i], current, sizeof current) >= 0 && std::strcmp(current, styled) == 0) continue;
        (void)button->set_value(names[i], styled);
    }
}

void ui_list_t::place(ui_button_t* button, u32 slot)
{
    // Slots run left to right, then down: with 3 columns, slot 7 is row 2, column 1. A column
    // count of 0, which means that no item fits the width, is taken as 1 to avoid dividing by
    // zero.
    const u32 row = slot / (columns ? columns : 1);
    const u32 column = slot % (columns ? columns : 1);
    ui_rect_t r;
    if (multi_column) {
        r.left = static_cast<f32>(column) * (item_gap + item_width) + rect.left;
        r.right = r.left + item_width;
    } else {
        r.left = rect.left;
        r.right = rect.right;
    }
    // Heights grow upwards, so later rows have smaller values: with items 32 high and no gap, row
    // 2 starts 64 below the list's top.
    r.top = rect.top - static_cast<f32>(row) * (item_gap + item_height);
    r.bottom = r.top - item_height;
    button->rect = r;
    button->area = r;
    button->changed(ui_changed_rect | ui_changed_area);
}

void ui_list_t::build_items(bool relayout)
{
    // Buttons live in a window, so without one there is nothing to build; ui_setup builds again.
    if (!window) return;
    if (!item_group) {
        // The group is kept only once the window holds it: buttons put into a group outside the
        // window would be listed by the window but never taken out with the list.
        c_item_t* made = entity_item_create_reg(&group_reg);
        ui_group_t* g = static_cast<ui_group_t*>(ui_view_of(made));
        if (g) {
            g->rect = rect;
            g->area = rect;
            g->set_name("_list group");
        }
        if (!g || !window->insert_view(made, this, nullptr)) {
            item_ref_reset(&made);
            return;
        }
        item_group = made;
        g->ui_setup();
    }
    ui_group_t* g = static_cast<ui_group_t*>(ui_view_of(item_group));
    const f32 height = rect.height();
    if (item_height <= height) {
        // The gap lies between rows but not after the last: a height of 100 with items of 32 and a
        // gap of 4 gives 68 / 36, cut to 1, plus 1, so 2 rows. A third would need 104.
        rows = static_cast<u32>((height - item_height) / (item_gap + item_height)) + 1;
        if (first_visible == -1) first_visible = 0;
    } else {
        rows = 0;
        first_visible = -1;
    }
    if (!multi_column) {
        columns = 1;
    } else if (item_width <= rect.width()) {
        columns = static_cast<u32>((rect.width() - item_width) / (item_gap + item_width)) + 1;
    } else {
        // Items wider than the list give no columns, and first_visible goes back to -1 even if the
        // rows just set it to 0, so no button is shown.
        columns = 0;
        first_visible = -1;
    }
    const u32 slots = rows * columns;
    // Buttons are added but never removed here; a smaller grid hides the spare ones. One button is
    // made even when no slot fits.
    while (button_count < (slots > 1 ? slots : 1)) {
        if (button_count == button_capacity) {
            const u32 grown = button_capacity ? button_capacity * 2 : 8;
            // The block goes to 8 entries, then doubles. On failure the old block and its capacity
            // stay in use, so the list keeps the buttons it has.
            void* block = buttons ? host->mem_sys_realloc(buttons, grown * sizeof(c_item_t*))
                                  : host->mem_sys_alloc(grown * sizeof(c_item_t*));
            if (!block) {
                error("build_items: no memory for %u buttons", grown);
                return;
            }
            buttons = static_cast<c_item_t**>(block);
            button_capacity = grown;
        }
        c_item_t* item = spawn_item_button();
        ui_button_t* b = static_cast<ui_button_t*>(ui_view_of(item));
        if (!b) return;
        b->button_type = ui_button_radio;
        b->layer = layer;
        b->set_name("_list item");
        if (!window->insert_view(item, g, nullptr)) {
            item_ref_reset(&item);
            return;
        }
        buttons[button_count++] = item;   // the creation reference is the list's
        b->show(false);
        // A new button is placed at once, since the loop below places buttons only when relayout
        // is set.
        place(b, button_count - 1);
    }
    for (u32 n = 0; n < button_count; ++n) {
        ui_button_t* b = button_at(n);
        const u32 index = static_cast<u32>(first_visible) + n;
        // The test of first_visible comes first because index has wrapped when it is -1 and means
        // nothing then.
        if (first_visible >= 0 && n < slots && index < item_count()) {
            if (relayout) place(b, n);
            // The id ties the button to its item, and action and select_item read it back. It
            // changes with every scroll, so a button must not be remembered as standing for an
            // item.
            b->id = ui_list_button_base + index;
            window->reorder_view(b);
            style_item_button(b, pml_of(index));
            // With no selection, -1 wraps the sum to 99999, below every item id, so no button is
            // checked.
            b->checked = b->id == ui_list_button_base + static_cast<u32>(selection);
            b->activate(*item_active.at<bool>(index));
            b->show(true);
        } else {
            b->show(false);
        }
    }
    ui_slider_t* s = dynamic_cast<ui_slider_t*>(ui_view_of(slider));
    if (s) {
        if (rows == 0 || columns == 0 || item_count() <= slots) {
            s->activate(false);
            s->max_value = 1;
            (void)s->set_value(0, false);
        } else {
            s->activate(true);
            // The slider counts rows, not items: 10 items in 3 rows of 2 give (10 - 1 - 4) / 2 =
            // 2, so positions 0 to 2, the last showing items 4 to 9.
            s->max_value = static_cast<i32>((item_count() - 1 - (rows - 1) * columns) / columns);
            (void)s->set_value(first_visible / static_cast<i32>(columns), false);
        }
    }
    // handler compares this with the item count to decide whether the next build must place the
    // buttons again.
    built_count = static_cast<i32>(item_count());
}

bool ui_list_t::scroll_to(u32 index)
{
    if (index >= item_count()) return false;
    if (static_cast<i32>(index) == first_visible) return true;
    i32 relative = -1;
    // The pointer stays over the same slot while the items move under it, so the old item is left
    // first and its slot remembered.
    if (hover >= 0) {
        send(ui_act_item_leave, static_cast<u32>(hover));
        relative = hover - first_visible;
    }
    const u32 slots = rows * columns;
    if (columns > 0 && item_count() > slots) {
        const u32 start = (index / columns) * columns;
        u32 remaining = (item_count() - start + columns - 1) / columns;
        if (remaining > rows) remaining = rows;
        // The view starts at the index's row but is pulled back so that the last page is full.
        // With 10 items, 2 columns and 3 rows, index 9 gives start 8 and 1 row remaining, so
        // first_visible is 8 - 2 * 2 = 4.
        first_visible = static_cast<i32>(start) - static_cast<i32>((rows - remaining) * columns);
    } else {
        first_visible = 0;
    }
    build_items(false);
    if (relative >= 0) {
        hover = relative + first_visible;
        // The item now in the remembered slot is entered, unless the slot has run past the last
        // item.
        if (static_cast<u32>(hover) < item_count()) send(ui_act_item_enter, static_cast<u32>(hover));
    }
    return true;
}

bool ui_list_t::select_item(i32 index, bool notify)
{
    if (index == -1) {
        if (selection >= 0) send(ui_act_item_deselected, static_cast<u32>(selection));
        selection = -1;
        build_items(false);
        return true;
    }
    if (index < 0 || static_cast<u32>(index) >= item_count()) {
        error("select_item: invalid index");
        return false;
    }
    // A waiting layout change is built now rather than in handler, because the visibility test
    // below needs current rows and columns.
    if (value_marks & ui_mark_list_layout) {
        value_marks &= ~ui_mark_list_layout;
        build_items(true);
    }
    if (first_visible == -1) build_items(true);
    if (first_visible < 0 || index < first_visible || index >= first_visible + static_cast<i32>(rows * columns))
        (void)scroll_to(static_cast<u32>(index));
    ui_button_t* target = nullptr;
    // The button is looked up after any scrolling, since builds give out the ids anew; a hidden
    // button may still carry an old id and must not match.
    for (u32 n = 0; n < button_count; ++n)
        if (button_at(n)->id == ui_list_button_base + static_cast<u32>(index) && button_at(n)->shown) target = button_at(n);
    if (target) {
        if (notify) target->press();
        else (void)target->set_checked(true);
    } else if (notify) {
        // With no button to press, the list sends the same pair of actions that action sends for
        // an activated button: the old item deselected, then the new one selected.
        if (selection >= 0) send(ui_act_item_deselected, static_cast<u32>(selection));
        selection = index;
        send(ui_act_item_selected, static_cast<u32>(index));
    }
    selection = index;
    return true;
}

i32 ui_list_t::compare_pml(const ui_list_t* list, u32 a, u32 b)
{
    return strcasecmp(list->pml_of(a), list->pml_of(b));
}

void ui_list_t::sort(compare_fn compare)
{
    const u32 n = item_count();
    // A comparison that itself calls sort returns here, so it cannot overwrite the variables of
    // the sort in progress.
    if (n < 2 || sorting) return;
    u32* order = static_cast<u32*>(host->mem_sys_alloc(n * sizeof(u32) * 2));
    if (!order) {
        error("sort: no memory for %u items", n);
        return;
    }
    for (u32 i = 0; i < n; ++i) order[i] = i;
    sorting = this;
    sort_compare = compare ? compare : &compare_pml;
    // order[i] becomes the old index of the item that belongs at i: mark-up c, a, b gives 1, 2, 0.
    // qsort does not promise to keep equal items in their former order.
    std::qsort(order, n, sizeof(u32), &qsort_compare);
    sorting = nullptr;
    // Whole items move by copying the arrays in the new order.
    const size_t text_bytes = static_cast<size_t>(n) * ui_item_size;
    // All memory is obtained before any item moves, so a failure leaves the list in its old order.
    char* copy = static_cast<char*>(host->mem_sys_alloc(text_bytes * 2 + n * (sizeof(bool) + sizeof(u32))));
    if (!copy) {
        host->mem_sys_free(order);
        error("sort: no memory for %u items", n);
        return;
    }
    std::memcpy(copy, item_pml.data, text_bytes);
    std::memcpy(copy + text_bytes, item_text.data, text_bytes);
    // The words first: behind the texts (whole items of ui_item_size) they stay aligned.
    u32* data = reinterpret_cast<u32*>(copy + text_bytes * 2);
    bool* active = reinterpret_cast<bool*>(copy + text_bytes * 2 + n * sizeof(u32));
    std::memcpy(active, item_active.data, n * sizeof(bool));
    std::memcpy(data, item_data.data, n * sizeof(u32));
    i32 new_selection = -1;
    for (u32 i = 0; i < n; ++i) {
        const u32 from = order[i];
        std::memcpy(static_cast<char*>(item_pml.data) + static_cast<size_t>(i) * ui_item_size,
                    copy + static_cast<size_t>(from) * ui_item_size, ui_item_size);
        std::memcpy(static_cast<char*>(item_text.data) + static_cast<size_t>(i) * ui_item_size,
                    copy + text_bytes + static_cast<size_t>(from) * ui_item_size, ui_item_size);
        static_cast<bool*>(item_active.data)[i] = active[from];
        static_cast<u32*>(item_data.data)[i] = data[from];
        // The selection follows its item: in the c, a, b example a selected item 0 ends up at 2.
        if (static_cast<i32>(from) == selection) new_selection = static_cast<i32>(i);
    }
    host->mem_sys_free(copy);
    host->mem_sys_free(order);
    selection = new_selection;
    value_marks |= ui_mark_list_items;
    // A selected item that was sorted out of view is brought back into it; otherwise the new order
    // is drawn at the next handler call through the mark.
    if (selection >= 0 && (selection < first_visible || selection >= first_visible + static_cast<i32>(rows * columns)))
        (void)scroll_to(static_cast<u32>(selection));
}

void ui_list_t::attach_slider()
{
    ui_view_t* held = ui_view_of(slider);
    // A slider that has left the list's group, or a list without a group, ends the adoption, and a
    // new slider is looked for.
    if (held && (!group || held->group != group)) {
        item_ref_reset(&slider);
        held = nullptr;
    }
    if (!held && group) {
        bool after = false;
        for (u32 i = 0; i < group->child_count; ++i) {
            ui_view_t* v = group->children[i];
            // Only a slider that comes after the list among the group's children is adopted, the
            // first such one, so the order of the children matters.
            if (v == this) after = true;
            else if (after && (v->kind & ui_kind_slider)) {
                slider = v->item;
                host->ci_inc_refs(slider);
                static_cast<ui_slider_t*>(v)->action_on_drag = true;
                // This build gives the adopted slider its range and position.
                build_items(false);
                break;
            }
        }
    }
    ui_view_t* s = ui_view_of(slider);
    if (s && slider_management) {
        // The slider takes the list's height by moving its top; its width is kept.
        s->rect.top = s->rect.bottom + rect.height();
        s->changed(ui_changed_rect);
        const ui_rect_t beside = screen_rect();
        s->move_to(beside.right, beside.top);   // its top-left corner at the list's top-right one
    }
    slider_pending = false;
}

void ui_list_t::handler()
{
    // The slider is attached after the builds below, so its range and place follow the new layout.
    if (value_marks & ui_mark_list_slider) {
        value_marks &= ~ui_mark_list_slider;
        slider_pending = true;
    }
    if (value_marks & ui_mark_list_layout) {
        value_marks &= ~ui_mark_list_layout;
        build_items(true);
    }
    if (value_marks & ui_mark_list_items) {
        value_marks &= ~ui_mark_list_items;
        // Marks are cleared before building, and several changes between two calls cost one build.
        build_items(static_cast<i32>(item_count()) != built_count);
    }
    if (slider_pending) attach_slider();
    // The slider is the list's sibling, so its actions pass the list by: the list follows its
    // value each frame as well.
    ui_slider_t* s = dynamic_cast<ui_slider_t*>(ui_view_of(slider));
    // Positions are compared in rows: with 2 columns and first_visible 4 the slider should read 2,
    // and anything else scrolls the list to it.
    if (s && s->active && columns > 0 && first_visible >= 0 && s->get_value() != first_visible / static_cast<i32>(columns))
        (void)scroll_to(columns * static_cast<u32>(s->get_value() > 0 ? s->get_value() : 0));
    ui_group_t::handler();
}

void ui_list_t::destroy(i32 stage)
{
    if (stage == 0) {
        item_ref_reset(&slider);
        item_ref_reset(&item_group);
        for (u32 i = 0; i < button_count; ++i) item_ref_reset(&buttons[i]);
        // With the count at 0, later loops over the buttons, the destructor's included, no longer
        // touch the released references.
        button_count = 0;
    }
    ui_group_t::destroy(stage);
}

void ui_list_t::ui_setup()
{
    ui_group_t::ui_setup();
    build_items(true);
    attach_slider();
}

bool ui_list_t::action(ui_view_t* source, i32 code, ui_act_param_t* param)
{
    ui_slider_t* s = dynamic_cast<ui_slider_t*>(ui_view_of(slider));
    if ((code == ui_act_scroll_back || code == ui_act_scroll_forward) && s) {
        const i32 v = s->get_value();
        const i32 step = static_cast<i32>(s->tick);
        // Steps are cut at the slider's limits: from 1 with a tick of 3 and a minimum of 0 the
        // value becomes 0, not -2. With a slider attached the code counts as handled even at the
        // limit.
        if (code == ui_act_scroll_back && v != s->min_value) (void)s->set_value(v - step > s->min_value ? v - step : s->min_value, true);
        if (code == ui_act_scroll_forward && v != s->max_value) (void)s->set_value(v + step < s->max_value ? v + step : s->max_value, true);
        return true;
    }
    if (s && source == s && code == ui_act_activate) {
        (void)scroll_to(columns * static_cast<u32>(param ? param->value : 0));
        return true;
    }
    // The id alone is not enough, as a foreign view could carry a number that high; the source
    // must also sit in the list's own button group.
    const bool item_button = source && source->group && source->group->item == item_group && source->id >= ui_list_button_base;
    if (item_button) {
        const u32 index = source->id - ui_list_button_base;
        switch (code) {
        case ui_act_activate:
            if (selection >= 0) send(ui_act_item_deselected, static_cast<u32>(selection));
            // The selection is already the new one when the selected action goes out, but still
            // the old one during the deselected action.
            selection = static_cast<i32>(index);
            send(ui_act_item_selected, index);
            return true;
        case ui_act_enter:
            hover = static_cast<i32>(index);
            send(ui_act_item_enter, index);
            return true;
        case ui_act_leave:
            // The item left is the one in hover, not the button's, as scroll_to may have changed
            // both since the pointer came in.
            if (hover >= 0 && static_cast<u32>(hover) < item_count()) send(ui_act_item_leave, static_cast<u32>(hover));
            hover = -1;
            return true;
        case ui_act_click:
            // Clicks without the first mouse button are taken too, but send nothing.
            if (param && (param->mouse.buttons & ui_mouse_first)) send(ui_act_item_click, index);
            return true;
        case ui_act_mouse_down:
        case ui_act_mouse_up:
        case ui_act_mouse_move:
            // The item index is written into the parameter, and the action goes on with the list
            // as its source, so a receiver need not know the buttons.
            if (param) param->mouse.index = static_cast<i32>(index);
            return ui_view_t::action(this, code, param);
        case ui_act_key_down:
        case ui_act_key_up: return ui_view_t::action(this, code, param);
        default: return false;
        }
    }
    if (code == ui_act_mouse_move) return false;
    return ui_view_t::action(source, code, param);
}

void ui_list_t::changed(u32 bits)
{
    if (bits & ui_changed_content) build_items(false);
    if (bits & ui_changed_rect) {
        // A new rectangle can change the number of rows and columns as well as the places, so the
        // buttons are laid out again.
        build_items(true);
        slider_pending = slider_management;
    }
    if (bits & ui_changed_children) slider_pending = true;
    if ((bits & ui_changed_layer) && window)
        for (u32 i = 0; i < button_count; ++i) window->layer_change(button_at(i), layer);
    ui_group_t::changed(bits);
}

bool ui_list_t::public_component(const ui_view_t* child) const
{
    // Only the group holding the item buttons is reported as not public; null and other children
    // give true.
    return !child || child->item != item_group;
}
