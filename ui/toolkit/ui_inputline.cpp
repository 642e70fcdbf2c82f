#include "ui/toolkit/ui_inputline.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "module/base/host_table.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_window.h"
#include "tolv/vtext.h"
#include "tolv/pml_clip.h"
#include "ui/toolkit/ui_template.h"

namespace {

const evalue_def_t input_values[] = {
    {"keep_input", "true", ev_bool, 0, sizeof(bool), ev_field<&ui_inputline_t::keep_input>, nullptr, nullptr,
     &input_values[1]},
    {"limit", "0", ev_uint, 0, sizeof(u32), ev_field<&ui_inputline_t::limit>, &ui_mark_ops<ui_mark_input_limit>, nullptr,
     &input_values[2]},
    {"cursor", "_", ev_string, 0, ui_pml_size, ev_field<&ui_inputline_t::cursor_text>, nullptr, nullptr,
     &input_values[3]},
    {"style", "%s", ev_string, 0, ui_pml_size, ev_field<&ui_inputline_t::style>, nullptr, nullptr, ui_view_value_chain},
};

bool word_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Wraps text in the style: the style's "%s" takes "<VERBATIM>text</VERBATIM>".
void styled(char* out, u32 size, const char* style, const char* text)
{
    char inner[ui_edit_size + 32];
    std::snprintf(inner, sizeof inner, "<VERBATIM>%s</VERBATIM>", text);
    ui_format_text(out, size, style, inner);
}

// The style as the layout reads it while the object lives: translated once when PML localises,
// with localisation off meanwhile, so that the text itself is laid out as typed.
class layout_style_t {
public:
    explicit layout_style_t(const char* style) : localise(pml_is_localized())
    {
        text = style;
        if (!localise) return;
        (void)pml_prepare_text(style, localised, sizeof localised);
        text = localised;
        (void)pml_localized(false);
    }
    ~layout_style_t()
    {
        if (localise) (void)pml_localized(true);
    }
    layout_style_t(const layout_style_t&) = delete;
    layout_style_t& operator=(const layout_style_t&) = delete;

    const char* text;   // the style to format with

private:
    bool localise;
    char localised[ui_pml_size];
};

// Lays the text out in the style into the buffer; the lines it takes.
u32 laid_out_lines(pml_buffer_t* into, const char* style, const char* text)
{
    char work[ui_edit_size + 256];
    styled(work, sizeof work, style, text);
    (void)pml_render(work);
    (void)pml_buffer_get(into, false);
    return into->lines;
}

// Cuts the text to its longest prefix that lays out in the style on at most one_line lines,
// found by halving the interval of lengths; the buffer holds the cut text's layout after.
void cut_to_lines(pml_buffer_t* into, const char* style, u32 one_line, char* text)
{
    if (laid_out_lines(into, style, text) <= one_line) return;
    u32 good = 0;
    u32 bad = static_cast<u32>(std::strlen(text));
    while (good + 1 < bad) {
        const u32 mid = (good + bad) / 2;
        const char saved = text[mid];
        text[mid] = '\0';
        const u32 lines = laid_out_lines(into, style, text);
        text[mid] = saved;
        if (lines <= one_line) good = mid;
        else bad = mid;
    }
    text[good] = '\0';
    (void)laid_out_lines(into, style, text);
}

// The lines the style takes with a text that surely fits (its box image and a return before the
// text are lines of their own): a text that keeps to them stays on one line of the view.
u32 one_line_of(pml_buffer_t* into, const char* style)
{
    const u32 lines = laid_out_lines(into, style, "Aa_");
    return lines > 1 ? lines : 1;
}

}  // namespace

const evalue_def_t* ui_inputline_values()
{
    return input_values;
}

ui_inputline_t::ui_inputline_t()
{
    kind |= ui_kind_inputline;
    options |= 0x3;
    eflags |= 14;
    std::strcpy(style, "%s");
    std::strcpy(cursor_text, "_");
    text = short_text;
    capacity = sizeof short_text;
    text[0] = '\0';
}

ui_inputline_t::~ui_inputline_t()
{
    if (text != short_text) host->mem_sys_free(text);
}

const evalue_def_t* ui_inputline_t::get_evalue_root() const
{
    return input_values;
}

u32 ui_inputline_t::length() const
{
    return text ? static_cast<u32>(std::strlen(text)) : 0;
}

bool ui_inputline_t::reserve(u32 n)
{
    if (capacity >= n) return true;
    u32 grown = capacity ? capacity : 32;
    while (grown < n) grown *= 2;
    void* block = host->mem_sys_alloc(grown);
    if (!block) {
        error("cannot realloc buffer to size %u (capped to %u)", n, capacity);
        if (capacity > 0) limit = capacity - 1;
        return false;
    }
    std::memcpy(block, text, capacity);
    if (text != short_text) host->mem_sys_free(text);
    text = static_cast<char*>(block);
    capacity = grown;
    return true;
}

void ui_inputline_t::set_text(const char* new_text, bool keep_cursor)
{
    if (!new_text) new_text = "";
    u32 n = static_cast<u32>(std::strlen(new_text));
    if (limit > 0 && n > limit) n = limit;
    if (!reserve(n + 1) && n + 1 > capacity) n = capacity - 1;
    std::memmove(text, new_text, n);
    text[n] = '\0';
    built[0] = false;
    full = false;
    if (!keep_cursor) cursor_pos = 0;
    if (cursor_pos > n) cursor_pos = n;
}

void ui_inputline_t::clear()
{
    if (text) text[0] = '\0';
    cursor_pos = 0;
    built[0] = false;
    full = false;
}

void ui_inputline_t::set_cursor(u32 n, bool from_end)
{
    const u32 len = length();
    cursor_pos = from_end ? (n > len ? 0 : len - n) : (n < len ? n : len);
}

bool ui_inputline_t::validate(const char* proposed)
{
    ui_act_param_t param{};
    param.text = {proposed, true};
    const bool handled = action(this, ui_act_validate, &param);
    return !(handled && !param.text.accept);
}

void ui_inputline_t::commit()
{
    ui_act_param_t param{};
    param.text = {get_text(), true};
    (void)action(this, ui_act_text_changed, &param);
}

// One key press of the editing table; true when the view used it.
bool ui_inputline_t::edit(const ui_event_t* event)
{
    const bool control = (event->modifiers & ui_mod_control) != 0;
    const u32 len = length();
    char work[ui_edit_size];
    switch (event->key) {
    case ui_key_backspace:
        if (cursor_pos == 0) return true;
        *v_stpncpy(work, get_text(), sizeof work - 1) = '\0';
        std::memmove(work + cursor_pos - 1, work + cursor_pos, std::strlen(work + cursor_pos) + 1);
        if (!validate(work)) return true;
        {
            // set_text keeps the cursor within the shorter text: at the end it has already
            // stepped back, so the step is taken from where the cursor stood.
            const u32 at = cursor_pos;
            set_text(work, true);
            cursor_pos = at - 1;
        }
        commit();
        return true;
    case ui_key_delete:
    case ui_key_pad_delete:
        if (cursor_pos >= len) return true;
        *v_stpncpy(work, get_text(), sizeof work - 1) = '\0';
        std::memmove(work + cursor_pos, work + cursor_pos + 1, std::strlen(work + cursor_pos + 1) + 1);
        if (!validate(work)) return true;
        set_text(work, true);
        commit();
        return true;
    case ui_key_home: cursor_pos = 0; return true;
    case ui_key_end: cursor_pos = len; return true;
    case ui_key_left:
        if (!control) {
            if (cursor_pos > 0) --cursor_pos;
        } else {
            // Back over the run of the class of the character at the cursor, that character
            // included: from inside a word the cursor stops on the blank before it.
            if (cursor_pos >= len && cursor_pos > 0) --cursor_pos;
            const bool cls = word_char(text[cursor_pos]);
            while (cursor_pos > 0 && word_char(text[cursor_pos]) == cls) --cursor_pos;
        }
        return true;
    case ui_key_right:
        if (cursor_pos >= len) return true;
        if (!control) {
            ++cursor_pos;
        } else {
            const bool cls = word_char(text[cursor_pos]);
            while (cursor_pos < len && word_char(text[cursor_pos]) == cls) ++cursor_pos;
        }
        return true;
    case ui_key_insert: insert_mode = !insert_mode; return true;
    default: break;
    }
    if (control && event->key == ui_key_c) {
        ui_clipboard_set(get_text());
        return true;
    }
    if (control && event->key == ui_key_v) {
        (void)ui_clipboard_get(work, sizeof work);
        for (char* p = work; *p; ++p)
            if (!std::isalnum(static_cast<unsigned char>(*p)) && !std::ispunct(static_cast<unsigned char>(*p))) *p = ' ';
        // A paste is a change like a typed character: the text offered, kept and handed on is
        // the one the line shows, cut to the limit and to one line of the view.
        if (limit != 0 && std::strlen(work) > limit) work[limit] = '\0';
        cut_to_line(work);
        if (!validate(work)) return true;
        set_text(work, false);
        commit();
        return true;
    }
    const u32 c = event->character;
    if (c < 32 || c > 255) return false;
    if (limit != 0 && cursor_pos >= limit) return true;
    // A character that would not fit on the line is refused as it is typed, so that the text
    // is always what the line shows, and so is every one typed after it.
    if (full) return true;
    *v_stpncpy(work, get_text(), sizeof work - 2) = '\0';
    if (!insert_mode && cursor_pos < len) {
        work[cursor_pos] = static_cast<char>(c);
        if (!validate(work)) return true;
        if (!fits(work)) {
            full = true;
            return true;
        }
        set_text(work, true);
        ++cursor_pos;
    } else {
        if (limit != 0 && len >= limit) return true;
        if (len + 2 > sizeof work) return true;
        std::memmove(work + cursor_pos + 1, work + cursor_pos, len - cursor_pos + 1);
        work[cursor_pos] = static_cast<char>(c);
        if (!validate(work)) return true;
        if (!fits(work)) {
            full = true;
            return true;
        }
        set_text(work, true);
        if (cursor_pos < length()) ++cursor_pos;
    }
    commit();
    return true;
}

bool ui_inputline_t::handle_event(ui_event_t* event)
{
    bool used = false;
    if (event->type == ui_ev_mouse_down && (event->buttons & ui_mouse_first)) {
        const i32 at = buffers[0].glyph_at(event->x, event->y);
        const u32 len = length();
        cursor_pos = at < 0 ? 0 : (static_cast<u32>(at) < len ? static_cast<u32>(at) : len);
        if (window) window->focus(this);   // a click on the line gives it the keys
        used = true;
    } else if (event->type == ui_ev_key_down || event->type == ui_ev_key_up) {
        // Space is text here: the control callback's activation by Space would accept the line
        // in the middle of typing.
        const u32 ctrl = event->key == ui_key_space ? 0u : ui_get_ctrlcallback()(event);
        if (ctrl & ui_ctrl_activate_up) {
            (void)action(this, ui_act_activate, nullptr);
            used = true;
        } else if (ctrl & ui_ctrl_activate_down) {
            used = true;
        } else if (event->type == ui_ev_key_up) {
            repeating = false;
        } else {
            if (!event->repeat && event != &repeat_event) {
                repeat_event = *event;
                repeat_timer = ui_repeat_delay;
                repeating = true;
            }
            used = edit(event);
        }
    }
    (void)ui_view_t::handle_event(event);
    if (used) redraw();   // the cursor may have moved
    return used;
}

void ui_inputline_t::cut_to_line(char* candidate)
{
    const layout_style_t style_now(style);
    pml_set_bounds(ui_ref_width, ui_ref_height, &rect, pml_bounds_of(options));
    cut_to_lines(&buffers[0], style_now.text, one_line_of(&buffers[0], style_now.text), candidate);
    built[0] = false;   // the buffer holds the probe now
}

bool ui_inputline_t::fits(const char* candidate)
{
    const layout_style_t style_now(style);
    pml_set_bounds(ui_ref_width, ui_ref_height, &rect, pml_bounds_of(options));
    const u32 one_line = one_line_of(&buffers[0], style_now.text);
    const bool fit = laid_out_lines(&buffers[0], style_now.text, candidate) <= one_line;
    built[0] = false;   // the buffer holds the probe now
    return fit;
}

void ui_inputline_t::render()
{
    const layout_style_t style_now(style);
    pml_set_bounds(ui_ref_width, ui_ref_height, &rect, pml_bounds_of(options));
    // A text set from outside may be longer than the line: what is kept is what is shown.
    cut_to_lines(&buffers[0], style_now.text, one_line_of(&buffers[0], style_now.text), text);
    if (cursor_pos > length()) cursor_pos = length();
    (void)pml_render(cursor_text);
    (void)pml_buffer_get(&buffers[1], false);
    buffers[1].offset(-buffers[1].bounds.left, -buffers[1].bounds.bottom);
    (void)laid_out_lines(&buffers[2], style_now.text, "Aa_");
    built[0] = built[1] = built[2] = true;
    shown_state = -2;
    redraw();
}

// The entity flag bit 8 keeps the typed text when the line's window is hidden; a line that does
// not keep its input clears it at init.
i32 ui_inputline_t::init(i32 stage)
{
    const i32 base = ui_view_t::init(stage);
    if (base == 0 && stage == 0 && !keep_input) eflags &= ~8u;
    return base;
}

void ui_inputline_t::handler()
{
    ui_view_t::handler();
    const f32 delta = host->sys_get_lastdelta();
    const bool cursor_was = cursor_visible;
    if (!is_active()) {
        cursor_visible = false;
    } else if (!insert_mode) {
        cursor_visible = true;
    } else {
        blink_timer += delta;
        while (blink_timer >= blink_period) {
            blink_timer -= blink_period;
            cursor_visible = !cursor_visible;
        }
    }
    if (cursor_visible != cursor_was) redraw();
    if (repeating) {
        if (window && window->focus_view == this) {
            repeat_timer -= delta;
            if (repeat_timer < 0.0) {
                (void)edit(&repeat_event);
                repeat_timer = ui_repeat_period;
            }
        } else {
            repeating = false;
        }
    }
    if (!is_visible()) {
        if (shown_state != -1) redraw();
        shown_state = -1;
        return;
    }
    if (!built[0] || !built[1] || !built[2]) render();
    if (value_marks & ui_mark_input_limit) {
        value_marks &= ~ui_mark_input_limit;
        if (capacity < limit + 1) (void)reserve(limit + 1);
    }
}

void ui_inputline_t::changed(u32 bits)
{
    if (bits & (ui_changed_rect | ui_changed_content)) built[0] = built[1] = built[2] = false;
    ui_view_t::changed(bits);
}

void ui_inputline_t::notify(i32 code)
{
    if (code < 0) built[0] = built[1] = built[2] = false;
    ui_view_t::notify(code);
}

void ui_inputline_t::draw_view(ui_draw_list_t* list)
{
    if (!is_visible() || shown_state == -1) return;
    const i32 wl = window ? window->layer : 0;
    list->add_buffer(buffers[0], 0.0f, 0.0f, id, wl);
    if (!cursor_visible) return;
    const pml_quad_t* g = buffers[0].glyph(cursor_pos);
    const pml_quad_t* last = cursor_pos > 0 ? buffers[0].glyph(cursor_pos - 1) : nullptr;
    // The cursor stands at the pen: before a glyph at its pen, after the last at its advance (a
    // glyph's box can reach left of its pen or stop short of its advance).
    const f32 x = g ? g->box.left + g->pen : last ? last->box.left + last->pen + last->advance : rect.left;
    list->add_buffer(buffers[1], x, buffers[2].bounds.bottom, id, wl);
}
