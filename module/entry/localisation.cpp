#include "module/entry/localisation.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "module/base/checked_format.h"
#include "module/entry/game_module.h"
#include "module/module.h"
#include "module/base/host_table.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/lcl.h"

namespace {

constexpr i32 font_name_size = 256;   // bytes of a font key with its suffix
constexpr i32 pair_text_size = 512;   // bytes of two trigger names joined by their translation

// Window size assumed when no window can be asked (before any stage, or without a context).
constexpr i32 default_width = 1024;
constexpr i32 default_height = 768;

char key_text[key_text_size];         // the answer to the last "__key_" key
char keyed_text[keyed_text_size];     // the last translation whose "@@__key_" keys were filled in

// Keys shown for an action that has no binding at all: the host trigger that the game handles
// itself for it.
struct default_key_t {
    const char* name;   // impulse or command name, compared without regard to case
    i32 code;           // host trigger code
};
constexpr default_key_t default_keys[] = {
    {"ingamemenu", 1}, {"ingamescore", 63}, {"gamepause", 69},
    {"mapmarkset", 65}, {"mapmarkclr", 66}, {"screenshot", 88},
};

// The value of "translate" under the key, or the key when it has none or an empty one.
const char* translated(const def_obj_t* translate, const char* key)
{
    const char* value = translate->get_value(key, -1);
    return value && value[0] ? value : key;
}

// The pixel size of the window the texts are shown in.
void window_size(i32* width, i32* height)
{
    *width = default_width;
    *height = default_height;
    const void* context = nullptr;
    if (game_stage.state == stage_game) {
        context = game_get_render_context();
    } else if (game_stage.state == stage_localisation && game_stage.argument) {
        context = reinterpret_cast<stage_context_fn>(game_stage.argument)(1);
    }
    if (!context) return;
    i32 w = 0;
    i32 h = 0;
    if (host->gfx_get_window_size(static_cast<const gfx_fbuffer_t*>(context), &w, &h) && w > 0 && h > 0) {
        *width = w;
        *height = h;
    }
}

// The suffix of the font variant drawn for a window: big windows use "_x", the 1280 x 720
// window too, smaller ones the variant of the nearest height at or below theirs.
const char* font_suffix(i32 width, i32 height)
{
    if (width == 1280 && height == 720) return "_x";
    if (height > 1200) return "_x";
    if (height == 1200) return "_1200";
    if (height >= 1024) return "_1024";
    if (height >= 864) return "_864";
    if (height >= 768) return "_768";
    if (height >= 600) return "_600";
    if (height >= 480) return "_480";
    return "_384";
}

// Puts the two names into a translated format. The format comes from a data file, so it is
// checked before a name is read: a translation whose conversions are not two "%s" at most (with
// "%%") is shown as it stands.
void format_names(const char* format, const char* first, const char* second, char* out, size_t size)
{
    (void)checked_format(out, size, format, {first, second});
}

const char* key_binding_text(const def_obj_t* translate, const char* name)
{
    const inp_trigger_t* first = nullptr;
    const inp_trigger_t* second = nullptr;
    if (const inp_impulse_t* impulse = host->_inp_get_impulse_name(name)) {
        first = host->_inp_search_trigger_impulse(impulse, nullptr);
        if (first) second = host->_inp_search_trigger_impulse(impulse, first);
    } else {
        first = host->_inp_search_trigger_command(name, nullptr);
        if (first) second = host->_inp_search_trigger_command(name, first);
    }
    if (first && second) {
        char pair[pair_text_size];
        format_names(translated(translate, "g_oc_primaryplussecondary"), first->label, second->label, pair, sizeof pair);
        std::snprintf(key_text, sizeof key_text, "[%s]", pair);
    } else if (first) {
        std::snprintf(key_text, sizeof key_text, "[%s]", first->label);
    } else {
        const inp_trigger_t* fallback = nullptr;
        for (const default_key_t& k : default_keys) {
            if (strcasecmp(k.name, name) == 0) {
                fallback = host->_inp_get_trigger_code(k.code);
                break;
            }
        }
        std::snprintf(key_text, sizeof key_text, "[%s]", fallback ? fallback->label : translated(translate, "g_oc_notrigger"));
    }
    return key_text;
}

// The translation with each "@@__key_<name>@@" in it replaced by the keys bound to that impulse
// or command, so that a text names the keys as the player has bound them ("[F2] crouches");
// cut at the buffer's end. Other keys stay for the engine to translate.
const char* with_keys(const def_obj_t* translate, const char* text)
{
    constexpr size_t open_length = 8;   // "@@__key_"
    size_t kept = 0;
    const auto put = [&kept](const char* from, size_t count) {
        const size_t room = sizeof keyed_text - 1 - kept;
        if (count > room) count = room;
        std::memcpy(keyed_text + kept, from, count);
        kept += count;
    };
    const char* at = text;
    while (*at) {
        const char* open = std::strstr(at, "@@");
        if (!open) break;
        const char* close = strncasecmp(open, "@@__key_", open_length) == 0 ? std::strstr(open + open_length, "@@") : nullptr;
        if (!close || close - open - open_length >= lcl_max_key) {
            put(at, static_cast<size_t>(open - at) + 2);
            at = open + 2;
            continue;
        }
        put(at, static_cast<size_t>(open - at));
        char name[lcl_max_key + 1];
        const size_t length = static_cast<size_t>(close - open) - open_length;
        std::memcpy(name, open + open_length, length);
        name[length] = '\0';
        const char* keys = key_binding_text(translate, name);
        put(keys, std::strlen(keys));
        at = close + 2;
    }
    put(at, std::strlen(at));
    keyed_text[kept] = '\0';
    return keyed_text;
}

}  // namespace

const char* localisation_callback(const char* key)
{
    if (!key) return "";
    const def_obj_t* translate = local_text_pool ? static_cast<const def_pool_t*>(local_text_pool)->find("translate", -1) : nullptr;
    if (!translate) return key;
    if (std::strncmp(key, "__", 2) != 0) {
        const char* text = translated(translate, key);
        return strcasestr(text, "@@__key_") ? with_keys(translate, text) : text;
    }
    if (strncasecmp(key + 2, "fnt", 3) == 0) {
        i32 width = 0;
        i32 height = 0;
        window_size(&width, &height);
        char font[font_name_size];
        std::snprintf(font, sizeof font, "%s%s", key, font_suffix(width, height));
        const char* value = translate->get_value(font, -1);
        return value && value[0] ? value : key;
    }
    if (strncasecmp(key + 2, "key_", 4) == 0) return key_binding_text(translate, key + 6);
    return key;
}
