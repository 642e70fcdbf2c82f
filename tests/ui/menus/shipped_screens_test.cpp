// Every screen of the game on the data the build ships, at 800 x 600 as a new player sees it:
// the front end's menus and their sub-screens, every help page, the options tabs, the message
// and input boxes, the options confirmation and the loading screen, and, in a hunt on the demo
// valley, the HUD on foot, with every weapon and in the scope, the score, mini score, pause and
// map windows and the console, and the mini score of a mini game's run, and the HUD and score
// labels of a mini game as it is played. After each screen's frames, every shown
// text, button, frame and input line of every shown window is read back from its rendered
// mark-up: no text holds a "|" (a templated value drawn raw), a material path, an "@@" or a bare
// localisation key, and no glyph lies outside its view's rectangle or is cut off by its view's
// clip or by a portal's scissor; a list's rows keep their glyphs and pictures inside the list; and
// in the frame as drawn no two views' texts lie over each other, unless an opaque picture drawn
// between them hides the lower one, and no text lies under another view's translucent box of its
// layer; a list's scroll bar stands for the rows the list shows.
#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <set>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/eanimalhdl.h"
#include "editor/emainhdl.h"
#include "editor/animal_vocabulary.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "testkit/screen_kit.h"
#include "rules/rules.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/ui/menus/modes/mode_player.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"
#include "tolv/vfs.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr f32 glyph_slack = 1.0f;   // reference units a glyph may pass its view's edge by

// A word that reads as a localisation key: lower case letters and digits with an underscore.
bool bare_key(const std::string& word)
{
    if (word.size() < 3 || !std::islower(static_cast<unsigned char>(word[0])) || word.find('_') == std::string::npos) return false;
    for (char c : word)
        if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// The glyphs a view of the message box shows (a text's, or a button's in its shown state), its
// wrapped lines joined by one blank.
std::string box_words(u32 view_id)
{
    const ui_window_t* box = ui_window_of(ui_wget("modal", "messagebox"));
    const ui_view_t* view = box ? box->find_view(view_id) : nullptr;
    const pml_buffer_t* buffer = nullptr;
    if (const auto* text = dynamic_cast<const ui_text_t*>(view)) buffer = &text->buffer;
    else if (const auto* button = dynamic_cast<const ui_button_t*>(view); button && button->shown_state >= 0 && button->shown_state < 5)
        buffer = &button->buffers[button->shown_state];
    if (!buffer) return "<no view " + std::to_string(view_id) + ">";
    char drawn[1024] = {};
    (void)buffer->text(drawn, sizeof drawn);
    std::string words;
    for (const char* c = drawn; *c; ++c) {
        const char put = *c == '\n' ? ' ' : *c;
        if (put == ' ' && (words.empty() || words.back() == ' ')) continue;
        words += put;
    }
    while (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

// Where the text spells a file's path ("/materials/ui/icon/map.mat", "/missions/a.def"): a word
// from a "/" that holds another "/" or ends in a file's extension; npos when it spells none.
size_t path_in(const std::string& shown)
{
    for (size_t at = shown.find('/'); at != std::string::npos; at = shown.find('/', at + 1)) {
        if (at > 0 && !std::isspace(static_cast<unsigned char>(shown[at - 1])) && shown[at - 1] != '|') continue;
        size_t end = at + 1;
        while (end < shown.size() && !std::isspace(static_cast<unsigned char>(shown[end])) && shown[end] != '|') ++end;
        const std::string word = shown.substr(at, end - at);
        const size_t dot = word.rfind('.');
        const bool extension = dot != std::string::npos && dot + 1 < word.size() && word.size() - dot <= 4 &&
                               std::isalpha(static_cast<unsigned char>(word[dot + 1]));
        if (word.find('/', 1) != std::string::npos || extension) return at;
    }
    return std::string::npos;
}

// What is wrong with one rendered buffer of a view: its text (when read_text) and its glyphs
// (with images, its pictures too) outside the view's rectangle. A typed text (an input line's:
// an object's name, "script_point00") is the player's own and no localisation key however it reads.
// A file's path shows only where a view is to show one (labelled), and then after its label, a
// word ending in ":".
void check_buffer(const std::string& where, const ui_view_t* view, const pml_buffer_t& buffer, bool read_text,
                  std::vector<std::string>* faults, bool images = false, bool typed = false, bool labelled = false)
{
    char text[2048] = {};
    (void)buffer.text(text, sizeof text);
    const std::string shown = text;
    if (read_text) {
        for (const char* bad : {"|", "@@"})
            if (shown.find(bad) != std::string::npos) faults->push_back(where + " shows \"" + shown + "\"");
        const size_t path = path_in(shown);
        if (path != std::string::npos) {
            const size_t colon = shown.rfind(':', path);
            const bool after_label = labelled && colon != std::string::npos && colon > 0 &&
                                     std::isalpha(static_cast<unsigned char>(shown[colon - 1]));
            if (!after_label) faults->push_back(where + " spells a file's path in \"" + shown + "\"");
        }
        // Words apart by blanks, their punctuation trimmed; a file name ("/missions/a_b.def")
        // is no key.
        std::string word;
        for (size_t i = 0; i <= shown.size(); ++i) {
            const char c = i < shown.size() ? shown[i] : ' ';
            if (!std::isspace(static_cast<unsigned char>(c))) {
                word += c;
                continue;
            }
            while (!word.empty() && std::ispunct(static_cast<unsigned char>(word.back())) && word.back() != '_') word.pop_back();
            while (!word.empty() && std::ispunct(static_cast<unsigned char>(word.front())) && word.front() != '_') word.erase(0, 1);
            if (!typed && bare_key(word)) faults->push_back(where + " shows the key \"" + word + "\" in \"" + shown + "\"");
            word.clear();
        }
    }
    ui_rect_t box = view->rect;
    if (box.left > box.right) std::swap(box.left, box.right);
    if (box.bottom > box.top) std::swap(box.bottom, box.top);
    if (read_text) {
        // A view's clip hides or cuts the glyphs that pass its rectangle: the player reads a cut text.
        u32 hidden = 0, glyphs = 0;
        for (u32 i = 0; i < buffer.count; ++i) {
            if (buffer.quads[i].glyph <= ' ') continue;
            ++glyphs;
            if (buffer.quads[i].hidden || (buffer.quads[i].flags & pml_cut_edges)) ++hidden;
        }
        if (hidden > 0)
            faults->push_back(where + ": \"" + shown + "\" is cut by its clip (" + std::to_string(hidden) + " of " +
                              std::to_string(glyphs) + " glyphs hidden or cut)");
    }
    for (u32 i = 0; i < buffer.count; ++i) {
        const pml_quad_t& q = buffer.quads[i];
        if (q.hidden || q.glyph == ' ' || (q.glyph < 0 && !images)) continue;
        if (q.box.left < box.left - glyph_slack || q.box.right > box.right + glyph_slack ||
            q.box.top > box.top + glyph_slack || q.box.bottom < box.bottom - glyph_slack) {
            char sizes[96];
            std::snprintf(sizes, sizeof sizes, " (view %.0f x %.0f, text %.0f x %.0f))", box.right - box.left, box.top - box.bottom,
                          buffer.bounds.right - buffer.bounds.left, buffer.bounds.top - buffer.bounds.bottom);
            faults->push_back(where + ": \"" + shown + "\"" + (q.glyph < 0 ? "'s picture" : "") + " passes the view's rectangle" + sizes);
            return;
        }
    }
}

// A value written as plain text ("<", "Back") shows at least one glyph: a text the mark-up
// reads as an unfinished tag draws nothing. Values of parts or pictures ("|", paths) and
// mark-up ("<color ...>") are the looks' and the writers' to show.
void check_shows_its_value(const std::string& where, const ui_view_t* view, const pml_buffer_t& buffer,
                           std::vector<std::string>* faults)
{
    char value[512] = {};
    if (view->get_value("value", value, sizeof value) < 0 || std::strpbrk(value, "|/>")) return;
    bool visible = false;
    for (const char* c = value; *c && !visible; ++c) visible = std::isgraph(static_cast<unsigned char>(*c)) != 0;
    if (!visible) return;
    for (u32 i = 0; i < buffer.count; ++i)
        if (!buffer.quads[i].hidden && buffer.quads[i].glyph > ' ') return;
    char shown[512] = {};
    (void)buffer.text(shown, sizeof shown);
    faults->push_back(where + ": the value \"" + value + "\" shows no glyph (\"" + shown + "\", " +
                      std::to_string(buffer.count) + " quads)");
}

// A list's shown rows keep their glyphs and pictures inside their own rectangles and inside the
// list's, so that no row is cut at the list's edge or drawn over its neighbour.
void check_rows(const std::string& where, const ui_list_t* list, std::vector<std::string>* faults)
{
    for (u32 slot = 0; slot < list->button_count; ++slot) {
        const ui_button_t* row = list->button_at(slot);
        if (!row || !row->is_visible() || row->shown_state < 0 || row->shown_state >= 5) continue;
        const std::string at = where + " row " + std::to_string(slot);
        check_buffer(at, list, row->buffers[row->shown_state], false, faults, true);
        check_buffer(at, row, row->buffers[row->shown_state], false, faults, true);
    }
}

// A portal draws its child window through its own rectangle and leaves out every glyph that
// passes it: a line of the child's text with glyphs on both sides of an edge, or a glyph across
// it, is cut.
void check_scissor(const std::string& where, const ui_rect_t& scissor, const pml_buffer_t& buffer, std::vector<std::string>* faults)
{
    constexpr f32 slack = 1.0f;   // what the scissor itself lets pass
    std::set<u32> inside, outside;
    bool across = false;
    for (u32 i = 0; i < buffer.count; ++i) {
        const pml_quad_t& q = buffer.quads[i];
        if (q.hidden || q.glyph <= ' ') continue;
        const ui_rect_t& b = q.box;
        const bool in = b.left >= scissor.left - slack && b.right <= scissor.right + slack && b.top <= scissor.top + slack &&
                        b.bottom >= scissor.bottom - slack;
        const bool apart = b.right <= scissor.left || b.left >= scissor.right || b.top <= scissor.bottom || b.bottom >= scissor.top;
        (in ? inside : outside).insert(q.line);
        if (!in && !apart) across = true;
    }
    bool split = false;
    for (u32 line : outside) split = split || inside.count(line) > 0;
    if (!split && !across) return;
    char text[2048] = {};
    (void)buffer.text(text, sizeof text);
    faults->push_back(where + ": \"" + text + "\" is cut by its portal's scissor");
}

// The rectangle a portal of the window's host draws the window through; false for a window that
// no portal hosts.
bool portal_scissor(const ui_window_t* window, ui_rect_t* out)
{
    const ui_window_t* host_window = window->host_window;
    if (!host_window) return false;
    for (u32 v = 0; v < host_window->view_count; ++v) {
        const auto* portal = dynamic_cast<const ui_portal_t*>(host_window->views[v].view);
        if (!portal || portal->get_child() != window) continue;
        ui_rect_t box = portal->rect;
        if (box.left > box.right) std::swap(box.left, box.right);
        if (box.bottom > box.top) std::swap(box.bottom, box.top);
        *out = box;
        return true;
    }
    return false;
}

// Two boxes that share more than a sliver.
bool boxes_overlap(const ui_rect_t& a, const ui_rect_t& b)
{
    constexpr f32 sliver = 1.0f;   // reference units: glyphs of neighbouring lines may touch
    return std::min(a.right, b.right) - std::max(a.left, b.left) > sliver &&
           std::min(a.top, b.top) - std::max(a.bottom, b.bottom) > sliver;
}

// The texts of two views drawn over each other in the last frame the host drew, each pair of
// views once; a text under an opaque picture drawn after it is hidden, not overlapped, and one
// under another view's translucent box is covered.
void overlap_faults(const std::string& screen, std::vector<std::string>* faults)
{
    const i32 count = host_gfx_ui_count();
    // Runs of consecutive quads of one view in one layer: a view's own lines may touch.
    std::vector<i32> run(static_cast<size_t>(count));
    std::vector<i32> glyphs;
    i32 runs = -1;
    u32 last_view = UINT_MAX;
    i32 last_layer = INT_MIN;
    for (i32 i = 0; i < count; ++i) {
        const ui_draw_item_t* item = host_gfx_ui_item(i);
        if (item->view_id != last_view || item->window_layer != last_layer) ++runs;
        last_view = item->view_id;
        last_layer = item->window_layer;
        run[static_cast<size_t>(i)] = runs;
        if (item->quad.glyph > ' ' && !item->quad.hidden) glyphs.push_back(i);
    }
    std::set<std::pair<i32, i32>> reported;
    for (size_t a = 0; a < glyphs.size(); ++a) {
        const ui_draw_item_t* lower = host_gfx_ui_item(glyphs[a]);
        for (size_t b = a + 1; b < glyphs.size(); ++b) {
            const ui_draw_item_t* upper = host_gfx_ui_item(glyphs[b]);
            const i32 ra = run[static_cast<size_t>(glyphs[a])], rb = run[static_cast<size_t>(glyphs[b])];
            if (ra == rb || (lower->view_id == upper->view_id && lower->window_layer == upper->window_layer)) continue;
            if (!boxes_overlap(lower->quad.box, upper->quad.box) || reported.count({ra, rb})) continue;
            // The lower glyph's corners and middle each under an opaque picture drawn between the
            // two (a panel's inside is drawn in tiles).
            const ui_rect_t& g = lower->quad.box;
            const f32 points[5][2] = {{g.left + 0.5f, g.top - 0.5f}, {g.right - 0.5f, g.top - 0.5f}, {g.left + 0.5f, g.bottom + 0.5f},
                                      {g.right - 0.5f, g.bottom + 0.5f}, {(g.left + g.right) / 2, (g.top + g.bottom) / 2}};
            bool hidden = true;
            for (const auto& point : points) {
                bool under = false;
                for (i32 k = glyphs[a] + 1; k < glyphs[b] && !under; ++k) {
                    const ui_draw_item_t* cover = host_gfx_ui_item(k);
                    const ui_rect_t& c = cover->quad.box;
                    under = cover->src && cover->quad.glyph < 0 && (cover->quad.color >> 24) == 0xff && c.left <= point[0] &&
                            c.right >= point[0] && c.bottom <= point[1] && c.top >= point[1];
                }
                hidden = hidden && under;
            }
            if (hidden) continue;
            reported.insert({ra, rb});
            char one[512] = {}, two[512] = {};
            (void)host_gfx_ui_text(lower->view_id, one, sizeof one);
            (void)host_gfx_ui_text(upper->view_id, two, sizeof two);
            char at[64];
            std::snprintf(at, sizeof at, " at (%.0f, %.0f)", static_cast<double>(upper->quad.box.left), static_cast<double>(upper->quad.box.top));
            faults->push_back(screen + ": view " + std::to_string(lower->view_id) + " (layer " + std::to_string(lower->window_layer) +
                              ") \"" + one + "\" and view " + std::to_string(upper->view_id) + " (layer " +
                              std::to_string(upper->window_layer) + ") \"" + two + "\" overlap" + at);
        }
    }
    // A text under another view's translucent box drawn after it in the same layer: the box greys
    // the text over (a clock's box lying over a score). An opaque one hides it, as above.
    for (size_t a = 0; a < glyphs.size(); ++a) {
        const ui_draw_item_t* lower = host_gfx_ui_item(glyphs[a]);
        for (i32 k = glyphs[a] + 1; k < count; ++k) {
            const ui_draw_item_t* cover = host_gfx_ui_item(k);
            const i32 ra = run[static_cast<size_t>(glyphs[a])], rk = run[static_cast<size_t>(k)];
            if (cover->quad.glyph >= 0 || cover->quad.hidden || (cover->quad.color >> 24) == 0xff || (cover->quad.color >> 24) == 0) continue;
            // Only a box of the text's own layer: a window above lies over the whole screen below.
            if (ra == rk || lower->window_layer != cover->window_layer || lower->view_id == cover->view_id) continue;
            if (!boxes_overlap(lower->quad.box, cover->quad.box) || reported.count({ra, rk})) continue;
            reported.insert({ra, rk});
            char one[512] = {};
            (void)host_gfx_ui_text(lower->view_id, one, sizeof one);
            faults->push_back(screen + ": view " + std::to_string(lower->view_id) + " (layer " + std::to_string(lower->window_layer) +
                              ") \"" + one + "\" lies under the box of view " + std::to_string(cover->view_id) + " (layer " +
                              std::to_string(cover->window_layer) + ")");
        }
    }
}

// The faults of every shown view of every shown window, and of the texts as the last frame drew
// them.
std::vector<std::string> shown_faults(const char* screen)
{
    std::vector<std::string> faults;
    overlap_faults(screen, &faults);
    for (i32 w = 0; w < ui_window_count(); ++w) {
        const ui_window_t* window = ui_window_of(ui_window_at(w));
        bool shown = window != nullptr;
        for (const ui_window_t* at = window; at && shown; at = at->host_window) shown = at->visible;   // a portal's child with its host
        if (!shown) continue;
        ui_rect_t scissor{};
        const bool in_portal = portal_scissor(window, &scissor);
        for (u32 v = 0; v < window->view_count; ++v) {
            const ui_view_t* view = window->views[v].view;
            if (!view || !view->is_visible()) continue;
            const std::string where = std::string(screen) + ": " + window->group + "/" + window->name + " view " + std::to_string(view->id);
            if (in_portal) {
                if (const auto* text = dynamic_cast<const ui_text_t*>(view)) check_scissor(where, scissor, text->buffer, &faults);
                else if (const auto* button = dynamic_cast<const ui_button_t*>(view); button && button->shown_state >= 0 && button->shown_state < 5)
                    check_scissor(where, scissor, button->buffers[button->shown_state], &faults);
            }
            if (const auto* text = dynamic_cast<const ui_text_t*>(view)) {
                // The missions screen shows the chosen mission's file, after its label.
                const bool file_view = std::strcmp(window->name, "user_missions") == 0 && view->id == missions_path_view;
                check_buffer(where, view, text->buffer, true, &faults, false, false, file_view);
                check_shows_its_value(where, view, text->buffer, &faults);
            } else if (const auto* button = dynamic_cast<const ui_button_t*>(view)) {
                if (button->shown_state >= 0 && button->shown_state < 5) {
                    check_buffer(where, view, button->buffers[button->shown_state], true, &faults);
                    check_shows_its_value(where, view, button->buffers[button->shown_state], &faults);
                }
            } else if (const auto* frame = dynamic_cast<const ui_border_t*>(view)) {
                check_buffer(where, view, frame->frame, true, &faults);
            } else if (const auto* line = dynamic_cast<const ui_inputline_t*>(view)) {
                check_buffer(where, view, line->buffers[0], true, &faults, false, true);
            } else if (const auto* list = dynamic_cast<const ui_list_t*>(view)) {
                check_rows(where, list, &faults);
                // A list that holds items shows as many of them as it has rows for, each row drawn.
                u32 shown_rows = 0;
                for (u32 slot = 0; slot < list->button_count; ++slot) {
                    const ui_button_t* row = list->button_at(slot);
                    if (!row || !row->is_visible()) continue;
                    ++shown_rows;
                    const i32 state = row->shown_state >= 0 && row->shown_state < 5 ? row->shown_state : 0;
                    if (row->buffers[state].count == 0)
                        faults.push_back(where + " row " + std::to_string(slot) + " draws nothing of its item");
                }
                const u32 room = list->rows * list->columns;
                const u32 expected = list->item_count() < room ? list->item_count() : room;
                if (shown_rows != expected)
                    faults.push_back(where + ": the list shows " + std::to_string(shown_rows) + " of its " +
                                     std::to_string(list->item_count()) + " items in " + std::to_string(room) + " rows");
                // A scroll bar's knob stands for the first row in view, its far end for the last page.
                const auto* bar = dynamic_cast<const ui_slider_t*>(ui_view_of(list->slider));
                if (bar && bar->active && list->columns > 0 && list->first_visible >= 0) {
                    const i32 first_row = list->first_visible / static_cast<i32>(list->columns);
                    const i32 rows = static_cast<i32>((list->item_count() + list->columns - 1) / list->columns);
                    const i32 last_page = rows - static_cast<i32>(list->rows);
                    if (bar->get_value() != first_row || bar->max_value != last_page)
                        faults.push_back(where + ": the scroll bar holds " + std::to_string(bar->get_value()) + " of " +
                                         std::to_string(bar->max_value) + " while the list shows from row " +
                                         std::to_string(first_row) + " of " + std::to_string(last_page));
                }
            } else if (const auto* slider = dynamic_cast<const ui_slider_t*>(view); slider && slider->laid_out) {
                // A value outside the slider's own range: something else set its ends (a list
                // that took it for its scroll bar).
                const i32 value = slider->get_value();
                if (value < std::min(slider->min_value, slider->max_value) || value > std::max(slider->min_value, slider->max_value))
                    faults.push_back(where + ": the slider holds " + std::to_string(value) + " outside its range " +
                                     std::to_string(slider->min_value) + " .. " + std::to_string(slider->max_value));
                // The knob is drawn where its position puts it along the track, and stays on it.
                const ui_rect_t knob = slider->knob_at(slider->position);
                const ui_rect_t& track = slider->track_rect;
                if (knob.left < track.left - glyph_slack || knob.right > track.right + glyph_slack ||
                    knob.top > track.top + glyph_slack || knob.bottom < track.bottom - glyph_slack) {
                    char at[160];
                    std::snprintf(at, sizeof at, ": the knob (%.0f .. %.0f) leaves its track (%.0f .. %.0f) at value %d",
                                  static_cast<double>(knob.left), static_cast<double>(knob.right), static_cast<double>(track.left),
                                  static_cast<double>(track.right), slider->get_value());
                    faults.push_back(where + at);
                }
            }
        }
    }
    return faults;
}

std::string listed(const std::vector<std::string>& faults)
{
    std::string out;
    for (const std::string& f : faults) out += "\n  " + f;
    return out;
}

// Every public weapon of the equipment under every public scope: each is called with the weapon,
// the scope and a copy of the weapon that mounts the scope (the callee's to keep or delete);
// false when a copy cannot be made.
template <typename each_t>
bool each_weapon_under_each_scope(const def_pool_t* records, const each_t& each)
{
    for (i32 i = 0; i < records->count(); ++i) {
        const def_obj_t* weapon = records->get(i);
        if (!weapon->based_on("weapon_base") || !weapon->get_bool("public", false)) continue;
        for (i32 k = 0; k < records->count(); ++k) {
            const def_obj_t* scope = records->get(k);
            if (!scope->based_on("weapon_scope") || !scope->get_bool("public", false)) continue;
            def_obj_t* held = def_pool_t::new_object(weapon->get_name());
            if (!held || !held->clone(weapon) || !held->set_value("scope", scope->get_name())) {
                delete held;
                return false;
            }
            each(weapon, scope, held);
        }
    }
    return true;
}

// The check itself, on texts laid out into a view 400 wide and 16 high at (0, 0): each raw value
// is reported, and so is a glyph below the view; a plain text and a file name pass.
class shipped_screens_check_t : public host_fixture_t {};

TEST_F(shipped_screens_check_t, a_raw_value_or_a_glyph_outside_is_reported)
{
    ui_view_t view;
    view.rect = {0, 400, 16, 0};
    struct row_t { const char* name; const char* pml; size_t faults; };
    const row_t rows[] = {
        {"plain", "Deer", 0},
        {"file_name", "/missions/demo_stag.def", 1},
        {"labelled_file_name", "Mission file: /missions/demo_stag.def", 0},
        {"fraction", "3/4 of the way", 0},
        {"parts", "a|b", 1},
        {"material", "/materials/x.mat", 1},
        {"dragged_item", "/materials/m.mat|/materials/m.mat", 2},   // its parts and its path
        {"untranslated", "@@g_x@@", 2},   // and its key
        {"bare_key", "g_lc_headshot!", 1},
        {"below_the_view", "a<br>b", 1},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        pml_set_bounds(ui_ref_width, ui_ref_height, &view.rect, 0);
        ASSERT_TRUE(pml_render(r.pml));
        pml_buffer_t buffer;
        ASSERT_TRUE(pml_buffer_get(&buffer, false));
        std::vector<std::string> faults;
        check_buffer(r.name, &view, buffer, true, &faults, false, false, std::strncmp(r.name, "labelled", 8) == 0);
        EXPECT_EQ(faults.size(), r.faults) << listed(faults);
    }
}

class shipped_screens_t : public game_client_test_t {
protected:
    game_bridge_t* w_bridge() { return world() ? world()->bridge : nullptr; }
    // Opens a window as its screen opens it, runs the frames that fill it and checks every
    // shown window; then takes the window away again.
    void check_window(const char* screen, const char* group, const char* name, i32 layer, const char* layout,
                      std::vector<std::string>* faults, bool keep = false)
    {
        game_world_proc* w = world();
        ASSERT_TRUE(w && w->bridge) << screen;
        check_opened(screen, faults, keep, [&] {
            // A window the screens opened before is shown again as they would show it.
            c_item_t* item = ui_wget(group, name);
            if (!item) item = w->bridge->insert_window(group, name, layer, layout);
            EXPECT_NE(item, nullptr) << screen;
            if (item) (void)ui_wshow(item, 0);
        });
    }
    // Opens what open opens, runs the frames that fill it and checks every shown window; then
    // takes away the windows it opened unless kept.
    template <typename open_t>
    void check_opened(const char* screen, std::vector<std::string>* faults, bool keep, const open_t& open)
    {
        std::vector<c_item_t*> before;
        for (i32 i = 0; i < ui_window_count(); ++i)
            if (ui_window_of(ui_window_at(i))->visible) before.push_back(ui_window_at(i));
        open();
        run_frames(3);
        for (const std::string& f : shown_faults(screen)) faults->push_back(f);
        if (keep) return;
        // The screen goes with the windows it opened (a notice, a portal's child).
        for (i32 i = 0; i < ui_window_count(); ++i) {
            c_item_t* at = ui_window_at(i);
            if (ui_window_of(at)->visible && std::find(before.begin(), before.end(), at) == before.end()) (void)ui_whide(at);
        }
        run_frames(1);
    }
    // Opens a score window as the HUD opens it (the full one of the game type, or the mini
    // score), over the hidden play view, checks the screens and closes it again.
    void check_score(const char* screen, bool full, std::vector<std::string>* faults)
    {
        ghudhdl_t* hud = ghudhdl_of(w_bridge());
        ASSERT_NE(hud, nullptr) << screen;
        hud->open_score(full, true);
        run_frames(3);
        c_item_t* item = ui_wget("game_dlg", full ? "score" : "mini_score");
        ASSERT_TRUE(item && ui_window_of(item)->visible) << screen;
        for (const std::string& f : shown_faults(screen)) faults->push_back(f);
        hud->close_score(item);
        w_bridge()->remove_window(item);   // the next game type's layout is a window of the same name
        run_frames(1);
    }
    // Presses a view of a shown window and checks the screens shown then.
    void check_press(const char* screen, const char* group, const char* name, u32 view, std::vector<std::string>* faults)
    {
        ui_window_t* window = ui_window_of(ui_wget(group, name));
        ASSERT_NE(window, nullptr) << screen;
        EXPECT_TRUE(screen_activate(window, view)) << screen;
        run_frames(3);
        for (const std::string& f : shown_faults(screen)) faults->push_back(f);
    }
};

struct screen_row_t {
    const char* screen;
    const char* group;
    const char* name;
    i32 layer;
    const char* layout;
};

const screen_row_t front_end_screens[] = {
    {"challenges", "menu", "challenges", 0, "/ui/mchallenges.esc"},
    {"free hunt", "menu", "free_hunt", 0, "/ui/mfreehunt.esc"},
    {"mini games", "menu", "minigames", 0, "/ui/mminigames.esc"},
    {"tournaments", "menu", "tournaments", 0, "/ui/mtournaments.esc"},
    {"hunter", "menu", "hunter", 0, "/ui/mhunter.esc"},
    {"new hunter", "menu", "new_hunter", 0, "/ui/mnewhunter.esc"},
    {"help", "menu", "help", 0, "/ui/mhelp.esc"},
    {"weapon catalogue", "menu", "weapon", 0, "/ui/mweapon.esc"},
    {"map database", "menu", "mapdb", 0, "/ui/mmapdb.esc"},
    {"animal database", "menu", "animaldb", 0, "/ui/manimaldb.esc"},
    {"trophy room", "menu", "troom", 0, "/ui/mtroom.esc"},
    {"weapons", "menu", "eq_weapons", 0, "/ui/meq_weapons.esc"},
    {"items", "menu", "eq_items", 0, "/ui/meq_items.esc"},
    {"camouflage", "menu", "eq_camos", 0, "/ui/meq_camos.esc"},
    {"credits", "menu", "credits", 2, "/ui/mcredits.esc"},
    {"information", "menu", "info", 0, "/ui/minfo.esc"},
    {"teaser", "menu", "teaser", 0, "/ui/mteaser.esc"},
};

TEST_F(shipped_screens_t, the_front_end_screens_show_no_raw_value_and_keep_their_glyphs_inside)
{
    boot_shipped_front_end();
    exec("set m_sensitivity 2.5");   // above the controls tab's range: its slider holds its last step
    std::vector<std::string> faults;
    for (const std::string& f : shown_faults("main menu")) faults.push_back(f);
    for (const screen_row_t& row : front_end_screens) check_window(row.screen, row.group, row.name, row.layer, row.layout, &faults);
    check_window("options", "menu", "options", 0, "/ui/moptions.esc", &faults, true);
    for (i32 tab = 0; tab < moptions_tab_count; ++tab) check_press("options tab", "menu", "options", moptions_tab_view + static_cast<u32>(tab), &faults);
    // The credits, a second after they open, show their last lines coming down from the top.
    {
        c_item_t* credits = ui_wget("menu", "credits");
        ASSERT_NE(credits, nullptr);
        (void)ui_wshow(credits, 0);
        run_frames(60);
        i32 shown = 0;
        for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
            const ui_draw_item_t* item = host_gfx_ui_item(i);
            if (item->view_id == 10 && item->window_layer == 2 && item->quad.glyph > ' ' && item->quad.box.bottom >= 0.0f &&
                item->quad.box.top <= ui_ref_height)
                ++shown;
        }
        EXPECT_GT(shown, 0) << "the credits show no text a second after they open";
        // Each line stands in the middle of the screen ("Thank you for playing" among them).
        std::map<u32, std::pair<f32, f32>> lines;   // line -> its glyphs' left and right
        for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
            const ui_draw_item_t* item = host_gfx_ui_item(i);
            if (item->view_id != 10 || item->window_layer != 2 || item->quad.glyph <= ' ') continue;
            auto [at, made] = lines.try_emplace(item->quad.line, item->quad.box.left, item->quad.box.right);
            at->second.first = std::min(at->second.first, item->quad.box.left);
            at->second.second = std::max(at->second.second, item->quad.box.right);
        }
        for (const auto& [line, ends] : lines)
            EXPECT_NEAR((ends.first + ends.second) * 0.5f, ui_ref_width * 0.5f, 8.0f) << "credits line " << line;
        (void)ui_whide(credits);
    }
    // Each mini game as its button shows it: its results, its weapon and what it says of it.
    check_window("mini games", "menu", "minigames", 0, "/ui/mminigames.esc", &faults, true);
    const char* const games[] = {"archery range", "squirrel bash", "mad hunt", "eagle flak", "deer drive"};
    const u32 game_buttons[] = {10, 20, 30, 31, 32};
    for (u32 g = 0; g < std::size(games); ++g) check_press(games[g], "menu", "minigames", game_buttons[g], &faults);
    (void)ui_whide(ui_wget("menu", "minigames"));
    // Every help page in its portal, as its button shows it; the second, "Hunting", as drawn.
    // (The screen made anew: the loop above took away its portal's child without the portal.)
    (void)w_bridge()->remove_window(ui_wget("menu", "help"));
    check_window("help", "menu", "help", 0, "/ui/mhelp.esc", &faults, true);
    const char* const pages[] = {"help page 1", "help page 2", "help page 3", "help page 4"};
    for (u32 page = 0; page < std::size(pages); ++page) {
        check_press(pages[page], "menu", "help", mhelp_first_page_view + page, &faults);
        if (page != 1) continue;
        char drawn[4096] = {};
        (void)host_gfx_ui_text(mhelp_text_view, drawn, sizeof drawn);
        EXPECT_NE(std::string(drawn).find("The map, one of your items"), std::string::npos) << "[" << drawn << "]";
    }
    (void)ui_whide(ui_wget("menu", "help"));
    // The controls tab is the last one shown: its question for a binding's key over it.
    check_window("key capture over the controls", "options_dlg", "informer", 2, "/ui/minformer.esc", &faults);
    (void)ui_whide(ui_wget("menu", "options"));
    // The notice and the chooser that lie over the missions screen.
    check_window("missions", "menu", "user_missions", 0, "/ui/mmissions.esc", &faults, true);
    check_window("editor notice over the missions", "modal", "editor_warning", 2, "/ui/muserwarn.esc", &faults);
    (void)ui_whide(ui_wget("modal", "editor_warning"));   // a fresh profile's screen showed it itself
    run_frames(1);
    check_window("mission chooser over the missions", "menu_dialog", "edit_select", 2, "/ui/eselect.esc", &faults);
    // The boxes a player meets: the question at the day's end, the editor's password, the
    // confirmation of a new video mode, and the loading screen while a level loads.
    check_opened("message box", &faults, false,
                 [] { game_messagebox("@@g_lc_huntovercaption@@", "@@g_lc_huntoverquestion@@", 4, 1, 0); });
    (void)game_messagebox_result();
    check_opened("input box", &faults, false, [] { game_inputbox("@@e_ma_passwordcaption@@", "", 1, 0, 1); });
    (void)game_inputbox_result();
    check_window("options confirmation", "options_dlg", "confirm", 1, "/ui/mconfirm.esc", &faults);
    {
        // The loading screen as the level start's turn shows it, half way round: its text and its
        // bar, drawn at once.
        ASSERT_NE(game_show_splash(true), nullptr);
        game_splash_text("@@sp_loading7@@</align><ret><align hstyle=left vstyle=top><img src=/materials/ui/white.mat "
                         "yscale=stretch width=502 color=@@rgb_main@@>",
                         true);
        char shown[256] = {};
        (void)host_gfx_ui_text(100, shown, sizeof shown);
        EXPECT_NE(std::string(shown).find("Entering the hunt..."), std::string::npos) << shown;
        for (const std::string& f : shown_faults("loading screen")) faults.push_back(f);
        game_hide_splash();
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

TEST_F(shipped_screens_t, the_hunt_screens_show_no_raw_value_and_keep_their_glyphs_inside)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    run_frames(3);
    std::vector<std::string> faults;
    for (const std::string& f : shown_faults("HUD on foot")) faults.push_back(f);
    check_window("HUD in the scope", "game", "scope", 2, "/ui/weapons/scope.esc", &faults);
    check_window("HUD over the iron sights", "game", "irons", 2, "/ui/weapons/irons.esc", &faults);
    check_window("HUD over the bow's sights", "game", "bow_irons", 2, "/ui/weapons/bow_irons.esc", &faults);
    // The weapon line with each rifle and bow in hand under each scope, its magazine full: the
    // name, the scope and every round inside the line.
    {
        ghudhdl_t* hud = ghudhdl_of(w_bridge());
        ASSERT_NE(hud, nullptr);
        res_lock_t equipment("/defs/equipment.def", 0xa00);
        const def_pool_t* records = equipment.get<def_pool_t>();
        ASSERT_NE(records, nullptr);
        u32 lines = 0;
        ASSERT_TRUE(each_weapon_under_each_scope(records, [&](const def_obj_t* weapon, const def_obj_t* scope, def_obj_t* held) {
            hud->set_weapon(held);
            const char* glyph = weapon->get_dvalue("ammo_char", "");
            hud->set_ammo(glyph[0], static_cast<u32>(weapon->get_int("ammo_count", 1)));
            delete held;
            run_frames(1);
            const std::string screen = std::string("HUD with ") + weapon->get_name() + " under " + scope->get_name();
            for (const std::string& f : shown_faults(screen.c_str())) faults.push_back(f);
            ++lines;
        }));
        EXPECT_GE(lines, 6u) << "three weapons under two scopes";
        hud->set_weapon(nullptr);
    }
    check_score("score", true, &faults);
    check_score("mini score", false, &faults);
    check_window("pause", "game_dlg", "pause", 1, "/ui/gpause.esc", &faults);
    check_window("area map", "game_dlg", "map", 1, "/ui/gmap.esc", &faults);
    check_window("console", "system_02", "console", 9, "/ui/system/console.esc", &faults);
    check_window("mini console", "system_03", "minicon", 44, "/ui/system/minicon.esc", &faults);
    check_window("binoculars", "game", "binoculars", 2, "/ui/equipment/binoculars.esc", &faults);
    exec("ui s bugreport:game");
    run_frames(3);
    for (const std::string& f : shown_faults("bug report")) faults.push_back(f);
    exec("ui h bugreport:game");
    exec("g_sun");   // the sun colours' editor, over the hunt
    run_frames(3);
    EXPECT_TRUE(ui_window_of(ui_wget("editor", "sun_colors")) && ui_window_of(ui_wget("editor", "sun_colors"))->visible);
    for (const std::string& f : shown_faults("sun colours")) faults.push_back(f);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

// The demo mission as it is played: the HUD with the mission's clock, and its score window in
// the mission's and in the tournament's form, filled by the level from the run.
TEST_F(shipped_screens_t, the_mission_screens_show_no_raw_value_and_keep_their_glyphs_inside)
{
    game_world_proc* w = enter_shipped_demo("start /missions/demo_stag.def");
    ASSERT_NE(w, nullptr);
    run_frames(40);
    std::vector<std::string> faults;
    for (const std::string& f : shown_faults("mission HUD")) faults.push_back(f);
    ghudhdl_t* hud = ghudhdl_of(w->bridge);
    ASSERT_NE(hud, nullptr);
    hud->update_level_views(ghud_goal_code);   // the goal list, as its key shows it
    run_frames(3);
    for (const std::string& f : shown_faults("mission goals")) faults.push_back(f);
    hud->update_level_views(-1);
    // The shipped mission tells the player what to do.
    hud->open_score(true, true);
    run_frames(3);
    char briefing[512] = {};
    (void)host_gfx_ui_text(260, briefing, sizeof briefing);
    EXPECT_GT(std::strlen(briefing), 20u) << briefing;
    EXPECT_EQ(std::string(briefing).find("not available"), std::string::npos) << briefing;
    hud->close_score(ui_wget("game_dlg", "score"));
    run_frames(1);
    check_score("mission score", true, &faults);
    // The same run in the tournament's score window.
    def_obj_t* context = game_get_context();
    ASSERT_TRUE(context->set_int("game_type", 4));
    check_score("tournament score", true, &faults);
    ASSERT_TRUE(context->set_int("game_type", 3));

    // The clock set past 21:00 as a player sets it: the day's end asks the question its buttons
    // answer, Yes to hunt the day again and No to see the score, read as the box draws it; No
    // opens the full score window.
    exec("g_set_time 21.02");
    for (int i = 0; i < 10 && !screen_box_open("messagebox"); ++i) run_frames(1);
    ASSERT_TRUE(screen_box_open("messagebox"));
    run_frames(2);
    for (const std::string& f : shown_faults("the day's end")) faults.push_back(f);
    EXPECT_EQ(box_words(msgbox_caption_view), "The day is over");
    EXPECT_EQ(box_words(msgbox_text_view),
              "Hunt this day again from the start? No shows your score.");
    EXPECT_EQ(box_words(msgbox_first_view), "Yes");
    EXPECT_EQ(box_words(msgbox_second_view), "No");
    ASSERT_TRUE(screen_answer_box("messagebox", msgbox_second_view));
    run_frames(3);
    EXPECT_FALSE(screen_box_open("messagebox"));
    const c_item_t* score = ui_wget("game_dlg", "score");
    EXPECT_TRUE(score && ui_window_of(score)->visible) << "No shows the score";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

// The shown demo valley: the demo camera's display.
TEST_F(shipped_screens_t, the_demo_display_shows_no_raw_value_and_keeps_its_glyphs_inside)
{
    game_world_proc* w = enter_shipped_demo("map demo_show");
    ASSERT_NE(w, nullptr);
    run_frames(10);
    ASSERT_TRUE(window_shown("game", "hud"));
    std::vector<std::string> faults = shown_faults("demo display");
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

// The mini score in its mini game's form: the archery range started from its screen, a run of
// 40 points with 3 hits of 4 arrows, whose row leads the best five highlighted, with the
// hunter's name and the bow.
TEST_F(shipped_screens_t, the_mini_games_score_shows_no_raw_value_and_keeps_its_glyphs_inside)
{
    boot_shipped_front_end();
    click_view("menu", "main", mmain_minigames_button);
    click_view("menu", "minigames", minigames_start_view);
    for (int i = 0; i < 60 && !(world() && world()->bridge && world()->bridge->scene_ready); ++i) run_frames(1);
    game_world_proc* w = world();
    ASSERT_TRUE(w && w->bridge && w->bridge->scene_ready);
    c_item_t* item = w->bridge->get(slot_level_ctrl);
    auto* level = item ? dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    ASSERT_NE(level, nullptr);
    game_get_score_profile()->clear(game_get_context()->get_int("minigame_type", 0));
    level->score = 40;
    level->shots = 4;
    level->hits = 3.0f;
    level->minigame_level = 1;
    std::vector<std::string> faults;
    run_frames(3);
    for (const std::string& f : shown_faults("HUD of the archery range")) faults.push_back(f);
    ghudhdl_t* hud = ghudhdl_of(w->bridge);
    ASSERT_NE(hud, nullptr);
    hud->open_score(false, true);
    run_frames(3);
    for (const std::string& f : shown_faults("mini score of the archery range")) faults.push_back(f);
    const ui_window_t* score = ui_window_of(ui_wget("game_dlg", "mini_score"));
    const auto* list = score ? dynamic_cast<const ui_list_t*>(score->find_view(10)) : nullptr;   // the best five
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->item_count(), 5u);
    ui_list_item_t row;
    row.mask = ui_item_pml;
    ASSERT_TRUE(list->get_item(0, &row));
    const std::string first = row.pml;
    EXPECT_NE(first.find(">1.|"), std::string::npos) << first;   // after the highlight's colour
    EXPECT_NE(first.find("|1|40|75|"), std::string::npos) << first;
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

// The gear summaries of the screens that list the hunter's weapons, with each weapon the
// equipment offers under each scope in the hunter's gear, as the equipment screens leave it: the
// weapon's name and its scope both show whole in the summary's row (none cut by its row or its
// list, nothing over another view).
TEST_F(shipped_screens_t, the_gear_summaries_show_every_weapon_under_every_scope_whole)
{
    boot_shipped_front_end();
    pprofile_t* profile = game_get_profile();
    ASSERT_NE(profile, nullptr);
    res_lock_t equipment("/defs/equipment.def", 0xa00);
    const def_pool_t* records = equipment.get<def_pool_t>();
    ASSERT_NE(records, nullptr);
    const screen_row_t summaries[] = {
        {"missions", "menu", "user_missions", 0, "/ui/mmissions.esc"},
        {"challenges", "menu", "challenges", 0, "/ui/mchallenges.esc"},
        {"free hunt", "menu", "free_hunt", 0, "/ui/mfreehunt.esc"},
        {"tournaments", "menu", "tournaments", 0, "/ui/mtournaments.esc"},
    };
    std::vector<std::string> faults;
    u32 rows = 0;
    ASSERT_TRUE(each_weapon_under_each_scope(records, [&](const def_obj_t* weapon, const def_obj_t* scope, def_obj_t* held) {
        for (const screen_row_t& summary : summaries) {
            const std::string screen = std::string(summary.screen) + " with " + weapon->get_name() + " under " + scope->get_name();
            check_opened(screen.c_str(), &faults, false, [&] {
                c_item_t* item = ui_wget(summary.group, summary.name);
                if (!item) item = w_bridge()->insert_window(summary.group, summary.name, summary.layer, summary.layout);
                ASSERT_NE(item, nullptr) << screen;
                (void)ui_wshow(item, 0);
                run_frames(2);   // the screen's own fill on showing
                profile->gear.clear();
                def_obj_t* carried = def_pool_t::new_object(held->get_name());
                ASSERT_TRUE(carried && carried->clone(held));
                ASSERT_TRUE(profile->gear.add_object(carried));
                mmissionshdl_t::show_gear_summary(item);   // as on coming back from the equipment screens
                const auto* list = dynamic_cast<const ui_list_t*>(ui_window_of(item)->find_view(summary_weapons_view));
                ASSERT_NE(list, nullptr) << screen;
                ui_list_item_t row;
                row.mask = ui_item_pml;
                ASSERT_TRUE(list->get_item(0, &row)) << screen;
                const std::string pml = row.pml;
                EXPECT_NE(pml.find(weapon->get_dvalue("short", "?")), std::string::npos) << screen << ": " << pml;
                EXPECT_NE(pml.find(scope->get_dvalue("short", "?")), std::string::npos) << screen << ": " << pml;
                ++rows;
            });
        }
        delete held;
    }));
    profile->gear.clear();
    EXPECT_EQ(rows, 24u) << "three weapons under two scopes on four screens";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

// What keeps a list's items from being seen at once: an item beyond the rows and columns in view,
// or one whose row is hidden, lies outside the list or draws nothing; and the faults of its rows'
// glyphs and pictures.
std::vector<std::string> items_out_of_view(const std::string& where, const ui_list_t* list)
{
    std::vector<std::string> faults;
    const u32 room = list->rows * list->columns;
    ui_rect_t box = list->rect;
    if (box.left > box.right) std::swap(box.left, box.right);
    if (box.bottom > box.top) std::swap(box.bottom, box.top);
    for (u32 i = 0; i < list->item_count(); ++i) {
        const std::string at = where + " item " + std::to_string(i);
        const i32 slot = static_cast<i32>(i) - list->first_visible;
        const ui_button_t* row = list->first_visible >= 0 && slot >= 0 && static_cast<u32>(slot) < room
                                     ? list->button_at(static_cast<u32>(slot)) : nullptr;
        if (!row || !row->is_visible()) {
            faults.push_back(at + " is out of view: the list shows " + std::to_string(list->rows) + " x " +
                             std::to_string(list->columns) + " of its " + std::to_string(list->item_count()) + " items");
            continue;
        }
        const ui_rect_t& r = row->rect;
        if (std::min(r.left, r.right) < box.left - glyph_slack || std::max(r.left, r.right) > box.right + glyph_slack ||
            std::max(r.top, r.bottom) > box.top + glyph_slack || std::min(r.top, r.bottom) < box.bottom - glyph_slack)
            faults.push_back(at + "'s row lies outside the list");
        const i32 state = row->shown_state >= 0 && row->shown_state < 5 ? row->shown_state : 0;
        if (row->buffers[state].count == 0) faults.push_back(at + "'s row draws nothing");
    }
    check_rows(where, list, &faults);
    return faults;
}

// Puts two zeroed weapons of the equipment into the hunter's gear, so that the sniper bonus shows
// both zero ranges (its widest text, two numbers over "yds"); false when the equipment has not two.
bool carry_two_zeroed_weapons()
{
    pprofile_t* profile = game_get_profile();
    res_lock_t equipment("/defs/equipment.def", 0xa00);
    const def_pool_t* records = equipment.get<def_pool_t>();
    if (!profile || !records) return false;
    profile->gear.clear();
    for (i32 i = 0; i < records->count() && profile->gear.count() < 2; ++i) {
        const def_obj_t* weapon = records->get(i);
        if (!weapon->based_on("weapon_base") || weapon->get_int("zero_range", 0) <= 0) continue;
        def_obj_t* carried = def_pool_t::new_object(weapon->get_name());
        if (!carried || !carried->clone(weapon) || !profile->gear.add_object(carried)) {
            delete carried;
            return false;
        }
    }
    return profile->gear.count() == 2;
}

// A mission with every bonus a mission can switch on (the nine of its goals, the time limit at
// its widest, its checkpoints and a tagged animal: eleven) and the three goal slots given.
bool read_every_bonus_mission(def_pool_t* mission, const char* slot0, const char* slot1, const char* slot2)
{
    char text[1024];
    std::snprintf(text, sizeof text,
                  "general { area = \"demo_hunt\" time = 7 briefing = \"Every bonus.\" author = \"Tarnwold\" }\n"
                  "goals { slot0 = \"%s\" slot1 = \"%s\" slot2 = \"%s\"\n"
                  "  bonus_sniper = true bonus_stealth = true bonus_sharpshooter = true\n"
                  "  bonus_timelimit = true bonus_timelimit_param = 3599 bonus_vitalhit = true\n"
                  "  bonus_vitalhead = true bonus_vitalheart = true bonus_vitallungs = true\n"
                  "  bonus_vitalspine = true }\n"
                  "checkpoints { edge { } }\n"
                  "animals { stag { bonus_tag = true } }\n",
                  slot0, slot1, slot2);
    return mission->read_from(text, -1, "every_bonus.def");
}

const std::vector<std::string> demo_mission_bonuses = {"@@bn_stealth@@", "@@bn_timelimit@@", "@@bn_vitalheart@@",
                                                       "@@bn_checkpoint@@"};

// The faults of a screen's summary lists: the bonuses it holds are those expected and the
// species rows as many, and every one of them in view, inside its list and drawn whole.
std::vector<std::string> summary_list_faults(const std::string& where, ui_window_t* screen,
                                             const std::vector<std::string>& bonuses, u32 species)
{
    std::vector<std::string> faults;
    const auto* bonus_list = dynamic_cast<const ui_list_t*>(screen->find_view(summary_bonus_view));
    const auto* species_list = dynamic_cast<const ui_list_t*>(screen->find_view(summary_species_view));
    if (!bonus_list || !species_list) return {where + ": no bonus or species list"};
    const std::vector<std::string> held = screen_rows(screen, summary_bonus_view);
    if (held != bonuses) {
        std::string names;
        for (const std::string& b : held) names += " " + b;
        faults.push_back(where + ": the bonus list holds" + names);
    }
    if (species_list->item_count() != species)
        faults.push_back(where + ": the species list holds " + std::to_string(species_list->item_count()) + " rows, not " +
                         std::to_string(species));
    for (const std::string& f : items_out_of_view(where + "'s bonuses", bonus_list)) faults.push_back(f);
    for (const std::string& f : items_out_of_view(where + "'s species", species_list)) faults.push_back(f);
    return faults;
}

// Every bonus, in the order the summary lists them: the goals' nine, then the checkpoints and
// the tagged animal.
const std::vector<std::string> every_bonus = {
    "@@bn_sniper@@",     "@@bn_stealth@@",    "@@bn_sharpshooter@@", "@@bn_timelimit@@",
    "@@bn_vitalhit@@",   "@@bn_vitalhead@@",  "@@bn_vitalheart@@",   "@@bn_vitallungs@@",
    "@@bn_vitalspine@@", "@@bn_checkpoint@@", "@@bn_animal@@",
};

// The screens that show a mission's summary before the hunt, each opened from the main menu with
// the file it chooses first: the missions screen's demo mission ("Stag and doe": the deer, and
// the stealth, time limit and heart bonuses and its checkpoints), the challenges screen's first
// challenge ("Stag at dawn": the deer and stealth) and the tournaments screen's first tournament
// ("Valley stag cup": the deer and no bonus).
struct summary_screen_t {
    const char* name;                   // window of the group "menu"
    u32 button;                         // of the main menu
    const char* briefing;               // how the briefing of the file chosen first begins
    std::vector<std::string> bonuses;   // of that file
    u32 species;                        // its species slots
};
const summary_screen_t summary_screens[] = {
    {"user_missions", mmain_missions_button, "A stag and a doe graze in the meadow", demo_mission_bonuses, 1},
    {"challenges", mmain_challenges_button, "A stag and a doe graze north-west", {"@@bn_stealth@@"}, 1},
    {"tournaments", mmain_tournaments_button, "The stag of the valley", {}, 1},
};

// Each summary screen as shipped, opened from the main menu: every species slot and every bonus
// of the chosen file is in view at once, its row inside its list and drawn whole; then the same
// with a mission of every bonus (the sniper's carrying two zero ranges) and all three slots in
// the screen's summary.
class shipped_summary_lists_t : public shipped_screens_t {};

TEST_F(shipped_summary_lists_t, every_species_slot_and_bonus_of_the_chosen_mission_is_in_view)
{
    boot_shipped_front_end();
    res_lock_t game("/defs/game.def", 0xa00);
    ASSERT_NE(game.get<def_pool_t>(), nullptr);
    ASSERT_TRUE(carry_two_zeroed_weapons());
    def_pool_t mission;
    ASSERT_TRUE(read_every_bonus_mission(&mission, "deer", "*", "deer"));
    std::vector<std::string> faults;
    for (const summary_screen_t& row : summary_screens) {
        SCOPED_TRACE(row.name);
        click_view("menu", "main", row.button);
        ASSERT_TRUE(window_shown("menu", row.name));
        (void)ui_whide(ui_wget("modal", "editor_warning"));   // a fresh profile's first visit shows it
        run_frames(45);   // the screen comes in
        c_item_t* item = ui_wget("menu", row.name);
        ui_window_t* screen = ui_window_of(item);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen_value(screen, summary_briefing_view).rfind(row.briefing, 0), 0u) << screen_value(screen, summary_briefing_view);
        for (const std::string& f : summary_list_faults(row.name, screen, row.bonuses, row.species)) faults.push_back(f);
        // The gear the screen's choice left is the hunter's again, with the two zeroed weapons.
        ASSERT_TRUE(carry_two_zeroed_weapons());
        mmissionshdl_t::show_summary(item, game.get<def_pool_t>(), &mission);
        run_frames(2);
        const std::string every = std::string(row.name) + " with every bonus";
        for (const std::string& f : summary_list_faults(every, screen, every_bonus, 3)) faults.push_back(f);
        for (const std::string& f : shown_faults(every.c_str())) faults.push_back(f);
        click_view("menu", row.name, 1);   // back
        ASSERT_TRUE(window_shown("menu", "main")) << hunt_driver_t::shown_windows();
    }
    game_get_profile()->gear.clear();
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

// The score window of a mission, of a tournament and of a free hunt, each started from its
// screen and left through the HUD's menu ("Leave the hunt"): every bonus and species row of the
// file played is in view, its row inside its list and drawn whole; then, back in the hunt and
// left again, the same with a mission of every bonus (the sniper's carrying two zero ranges) and
// three open slots as the one played (the window's summary reads no species definitions: only
// open slots show), and the level's award of every bonus row in the window's own bonus rows. A
// free hunt's window shows no mission, only the awards.
struct score_screen_t {
    const char* name;                   // the mode's screen, window of the group "menu"
    u32 button;                         // of the main menu
    u32 start, back;                    // the screen's buttons
    bool summary;                       // the window shows the mission played
    std::vector<std::string> bonuses;   // of the file the screen chooses first
};
const score_screen_t score_screens[] = {
    {"user_missions", mmain_missions_button, missions_start_view, 1, true, demo_mission_bonuses},
    {"tournaments", mmain_tournaments_button, tournaments_start_view, 1, true, {}},
    {"free_hunt", mmain_free_hunt_button, freehunt_start_view, freehunt_back_view, false, {}},
};
class shipped_score_summary_lists_t : public mode_player_t {
protected:
    // Escape, then "Leave the hunt" on the HUD's menu: the score window, or null.
    ui_window_t* leave_hunt()
    {
        run_frames(30);
        tap(key_escape);
        const ghudhdl_t* hud = ghudhdl_of(bridge());
        for (int i = 0; i < 30 && !(hud && hud->menu_open); ++i) run_frames(1);
        run_frames(5);
        if (!click("game", "hud", ghud_exit_button) || !wait_window("game_dlg", "score", 60)) return nullptr;
        run_frames(3);
        return shown("game_dlg", "score");
    }
    // Every row of the level awards: the first animal fills the first goal slot and earns each
    // row counted by animal, and the goals are met within the time limit. put_back gives the
    // level what it held.
    void award_every_row(level_ctrl_t* level)
    {
        std::copy(std::begin(level->bonus_rows), std::end(level->bonus_rows), rows);
        std::copy(std::begin(level->bonus_awards), std::end(level->bonus_awards), awards);
        first_slot = level->goal_slots[0];
        accomplished = level->goals_accomplished;
        earned.assign(static_cast<size_t>(level->animal_count) * level_goal_row_count, 0);
        for (i32 r = 0; r < level_goal_row_count; ++r) {
            const bool per_level = r == goal_row_sharpshooter || r == goal_row_timelimit || r == goal_row_checkpoint;
            level->bonus_rows[r].kind = per_level ? bonus_per_level : bonus_per_animal;
            level->bonus_awards[r] = &earned[static_cast<size_t>(r * level->animal_count)];
            level->bonus_awards[r][0] = 25;
        }
        level->goal_slots[0].filled_by = 0;
        level->goals_accomplished = 1;
    }
    void put_back(level_ctrl_t* level)
    {
        std::copy(std::begin(rows), std::end(rows), level->bonus_rows);
        std::copy(std::begin(awards), std::end(awards), level->bonus_awards);
        level->goal_slots[0] = first_slot;
        level->goals_accomplished = accomplished;
    }
    bonus_row_t rows[level_goal_row_count];
    u8* awards[level_goal_row_count] = {};
    goal_slot_t first_slot;
    u8 accomplished = 0;
    std::vector<u8> earned;   // the level's award bytes while it awards every row
};

TEST_F(shipped_score_summary_lists_t, every_species_slot_and_bonus_of_the_mission_played_is_in_view)
{
    def_pool_t mission;
    ASSERT_TRUE(read_every_bonus_mission(&mission, "*", "*", "*"));
    ASSERT_TRUE(boot_to_main_menu());
    std::vector<std::string> faults;
    for (const score_screen_t& row : score_screens) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(click("menu", "main", row.button));
        ASSERT_TRUE(wait_window("menu", row.name, 60));
        if (wait_window("modal", "editor_warning", 10)) {
            ASSERT_TRUE(click("modal", "editor_warning", userwarn_close_view));
        }
        ASSERT_TRUE(click("menu", row.name, row.start));
        ASSERT_TRUE(wait_play(600));
        ui_window_t* score = leave_hunt();
        ASSERT_NE(score, nullptr) << hunt_driver_t::shown_windows();
        const std::string played = std::string(row.name) + " score";
        if (row.summary) {
            for (const std::string& f : summary_list_faults(played, score, row.bonuses, 0)) faults.push_back(f);
        }

        // Back in the hunt, the mission played is one of every bonus, and the level awards them all.
        def_obj_t* last = game_get_context()->find("last_mission", -1, true);
        ASSERT_NE(last, nullptr);
        last->clear();
        ASSERT_EQ(mission.list_to(last), mission.count());
        ASSERT_TRUE(carry_two_zeroed_weapons());
        level_ctrl_t* level = slot<level_ctrl_t>(slot_level_ctrl);
        ASSERT_TRUE(level && level->animal_count > 0);
        award_every_row(level);
        ASSERT_TRUE(click("game_dlg", "score", gscore_back_view));
        ASSERT_TRUE(shown("game_dlg", "score") == nullptr);
        score = leave_hunt();
        ASSERT_NE(score, nullptr) << hunt_driver_t::shown_windows();
        const std::string every = std::string(row.name) + " score with every bonus";
        if (row.summary) {
            for (const std::string& f : summary_list_faults(every, score, every_bonus, 3)) faults.push_back(f);
        }
        const auto* awarded = dynamic_cast<const ui_list_t*>(score->find_view(gscore_list_view));
        ASSERT_NE(awarded, nullptr);
        EXPECT_EQ(awarded->item_count(), 11u);
        for (const std::string& f : items_out_of_view(every + "'s awards", awarded)) faults.push_back(f);
        for (const std::string& f : shown_faults(every.c_str())) faults.push_back(f);
        put_back(level);

        // Out of the world, back to the mode's screen and from there to the main menu.
        ASSERT_TRUE(click("game_dlg", "score", gscore_continue_view));
        ASSERT_TRUE(wait_window("menu", row.name, 600));
        ASSERT_TRUE(click("menu", row.name, row.back));
        ASSERT_TRUE(wait_window("menu", "main", 60));
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

// The HUD of a mini game as a run leaves it, nothing written into it: the archery range started
// from its screen, arrows loosed at the target's gold until two have scored, each hit's floating
// score label over the range, and the run's score, hits and clock as the level shows them.
class shipped_played_screens_t : public mode_player_t {};

TEST_F(shipped_played_screens_t, a_played_mini_games_hud_and_its_score_labels_show_no_raw_value_and_keep_apart)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_minigames_button));
    ASSERT_TRUE(click("menu", "minigames", 10));   // the archery range
    ASSERT_TRUE(click("menu", "minigames", minigames_start_view));
    ASSERT_TRUE(wait_play(600));
    auto* game = dynamic_cast<mini_game_t*>(slot<test_range_t>(slot_test_range));
    auto* level = slot<level_ctrl_t>(slot_level_ctrl);
    ASSERT_TRUE(game && level);
    ASSERT_TRUE(raise_weapon());
    const auto gold = [&](vec3* at) { return archery_gold(at); };
    std::vector<std::string> faults;
    u32 labels = 0;
    for (int shot = 0; shot < 8 && level->hits < 2.0f; ++shot) {
        vec3 mark;
        for (int i = 0; i < 600 && !gold(&mark); ++i) run_frames(1);
        if (!aim_at(gold, 3.0f)) continue;
        const f32 hits = level->hits;
        fire();
        for (int i = 0; i < 120 && level->hits == hits; ++i) run_frames(1);
        if (level->hits == hits) continue;
        run_frames(2);   // the HUD and the label take the hit
        const ui_window_t* label = ui_window_of(ui_wget("3d", "score"));
        if (label && label->visible) ++labels;
        for (const std::string& f : shown_faults("HUD of a played archery range")) faults.push_back(f);
        run_frames(60);   // the next arrow is nocked
    }
    EXPECT_GE(level->hits, 2.0f);
    EXPECT_GT(labels, 0u) << "no hit showed its score label";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

// A drag on the equipment screens, opened from the missions screen: while the first entry the
// mission allows is dragged to a clear part of the screen, the pointer draws the entry's picture,
// the one its row draws (a weapon with its name beside it, as its row names it), and no text of
// any window shown then spells a file's path or a raw value.
TEST_F(shipped_played_screens_t, a_drag_on_the_equipment_screens_draws_the_picture_and_spells_no_path)
{
    struct screen_t {
        const char* name;
        u32 button;        // of the missions screen
        u32 drag_view;     // of the pointer's window
        f32 clear_x, clear_y;   // a part of the screen that nothing else draws on
        bool named;        // the dragged picture has its name beside it
    };
    const screen_t screens[] = {
        {"eq_items", missions_items_view, meq_items_drag_icon_view, 470.0f, 200.0f, false},
        {"eq_weapons", missions_weapons_view, meq_weapons_drag_icon_view, 470.0f, 265.0f, true},
    };
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_missions_button));
    ASSERT_TRUE(wait_window("menu", "user_missions", 60));
    if (wait_window("modal", "editor_warning", 10)) {
        ASSERT_TRUE(click("modal", "editor_warning", userwarn_close_view));
    }
    // The pictures (their materials, the boxes left out) and the glyphs drawn inside a rectangle
    // by the views of that id.
    const auto drawn_in = [](u32 view_id, const ui_rect_t& r, std::vector<std::string>* pictures) {
        std::string text;
        for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
            const ui_draw_item_t* item = host_gfx_ui_item(i);
            const f32 x = (item->quad.box.left + item->quad.box.right) / 2, y = (item->quad.box.top + item->quad.box.bottom) / 2;
            if (item->view_id != view_id || item->quad.hidden || x < r.left || x > r.right || y < r.bottom || y > r.top) continue;
            if (item->quad.glyph < 0 && item->src && std::strcmp(item->src, "/materials/2d/uidefault.mat") != 0)
                pictures->push_back(item->src);
            else if (item->quad.glyph > ' ')
                text += static_cast<char>(item->quad.glyph);
        }
        return text;
    };
    for (const screen_t& screen : screens) {
        SCOPED_TRACE(screen.name);
        ASSERT_TRUE(click("menu", "user_missions", screen.button));
        ASSERT_TRUE(wait_window("menu", screen.name, 60));
        run_frames(45);   // the screen comes in
        ui_window_t* window = shown("menu", screen.name);
        ASSERT_NE(window, nullptr);
        const auto* list = dynamic_cast<const ui_list_t*>(window->find_view(meq_list_view));
        ASSERT_NE(list, nullptr);
        const ui_view_t* row = nullptr;
        for (u32 slot = 0; slot < list->button_count && !row; ++slot)
            if (list->button_at(slot)->shown && list->button_at(slot)->is_active()) row = list->button_at(slot);
        ASSERT_NE(row, nullptr) << "no entry the mission allows";
        std::vector<std::string> row_pictures;
        const std::string row_text = drawn_in(row->id, row->rect, &row_pictures);
        ASSERT_EQ(row_pictures.size(), 1u) << row_text;

        // Pressed on the row and moved off it, the button held.
        press_and_move(row, screen.clear_x, screen.clear_y);
        run_frames(2);
        const ui_window_t* pointer = ui_window_of(ui_pget(0));
        const ui_view_t* icon = pointer ? pointer->find_view(screen.drag_view) : nullptr;
        ASSERT_TRUE(icon && icon->is_visible()) << "no dragged picture";
        std::vector<std::string> dragged;
        const std::string dragged_text = drawn_in(screen.drag_view, icon->rect, &dragged);
        EXPECT_EQ(dragged, row_pictures) << "the pointer draws \"" << dragged_text << "\"";
        EXPECT_EQ(dragged_text, screen.named ? row_text : std::string());
        const std::vector<std::string> faults = shown_faults((std::string("drag on ") + screen.name).c_str());
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);

        ASSERT_TRUE(host_input_press(mouse_first, 0.0f));
        run_frames(2);
        EXPECT_FALSE(icon->is_visible());
        tap(key_escape);   // back to the missions screen
        ASSERT_TRUE(wait_window("menu", "user_missions", 60));
    }
}

// The editor on the shipped mission of the demo valley: its main window, the general, goal and
// gear dialogs, and the property dialog of every kind of placed object.
TEST_F(shipped_screens_t, the_editor_screens_show_no_raw_value_and_keep_their_glyphs_inside)
{
    ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
    boot({"-edit", "/missions/demo_stag.def"});
    run_frames(3);
    ui_window_t* window = ui_window_of(ui_wget("edit", "menu"));
    ASSERT_NE(window, nullptr);
    auto* hdl = dynamic_cast<emainhdl_t*>(window->get_handler());
    ASSERT_NE(hdl, nullptr);
    std::vector<std::string> faults;
    for (const std::string& f : shown_faults("editor")) faults.push_back(f);
    const auto check_dialog = [&](const std::string& screen, c_item_t* dialog) {
        ASSERT_NE(dialog, nullptr) << screen;
        run_frames(3);
        for (const std::string& f : shown_faults(screen.c_str())) faults.push_back(f);
        (void)ui_whide(dialog);
        run_frames(2);
    };
    for (u32 section : {emain_general_view, emain_general_view + 10, emain_general_view + 20})
        check_dialog("editor dialog " + std::to_string(section), hdl->open_section(section));
    const f32 at[3] = {2000.0f, 0.0f, 2000.0f};
    for (i32 kind : {0, 1, 2, 4, 5, 6, 7}) {
        def_obj_t* record = hdl->new_record(kind, at);
        ASSERT_NE(record, nullptr) << kind;
        check_dialog("editor object dialog " + std::to_string(kind), hdl->open_props(record, kind));
    }
    // The animal dialog's script editor and its fact and fade pop-up, and the gear's scope pop-up.
    def_obj_t* animal = hdl->new_record(0, at);
    ASSERT_NE(animal, nullptr);
    ui_window_t* dialog = ui_window_of(hdl->open_props(animal, 0));
    ASSERT_NE(dialog, nullptr);
    run_frames(3);
    EXPECT_TRUE(screen_activate(dialog, eanimalhdl_t::script_view));
    run_frames(3);
    for (const std::string& f : shown_faults("animal script editor")) faults.push_back(f);
    (void)ui_whide(ui_wget("edit_dlg", "animal_script"));
    (void)screen_activate(dialog, factor_view_base + 1);   // the first reaction's factor
    run_frames(3);
    for (const std::string& f : shown_faults("fact and fade pop-up")) faults.push_back(f);
    (void)ui_whide(ui_wget("edit_dlg_02", "animal_fact/fade"));
    c_item_t* scope_pop = w_bridge()->insert_window("edit_pop", "weaponscope", 2, "/ui/eweaponscope.esc");
    ASSERT_NE(scope_pop, nullptr);
    run_frames(3);
    for (const std::string& f : shown_faults("weapon scope pop-up")) faults.push_back(f);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed(faults);
}

}  // namespace
