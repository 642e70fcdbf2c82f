/*
 * Drives a list of host sounds from one input pin. Init stage 0 fixes the flags and makes the
 * first copy; handler sees the pin change, calls play or stop, then moves the copies to the
 * entity. The list owns its handles: add_copy lists only sounds the host really made, and
 * delete_copies, reached from both destroy and the destructor, deletes them before clearing the
 * list. The edit functions only look after the values and touch no sound.
 */
#include "world/entities/sound_emitter.h"

#include <strings.h>

#include <cstdio>

#include "module/base/host_table.h"

namespace {

// Ignores case; a null value_name matches nothing.
bool named(const char* name, const char* value_name)
{
    return value_name && strcasecmp(value_name, name) == 0;
}

// Handles are stored in the list as void pointers: add_copy casts them in, this casts them back.
intptr_t handle_of(const vptrlist_node_t* node)
{
    return reinterpret_cast<intptr_t>(node->data);
}

}  // namespace

const evalue_def_t sound_emitter_t::defs[] = {
    {"max_dist", "1024.0", ev_float, 0, sizeof(f32), ev_field<&sound_emitter_t::max_dist>, nullptr, nullptr, &defs[1]},
    {"min_dist", "128.0", ev_float, 0, sizeof(f32), ev_field<&sound_emitter_t::min_dist>, nullptr, nullptr, &defs[2]},
    {"multi_play", "false", ev_bool, 0, sizeof(bool), ev_field<&sound_emitter_t::multi_play>, nullptr, nullptr,
     &defs[3]},
    {"start_running", "false", ev_bool, 0, sizeof(bool), ev_field<&sound_emitter_t::start_running>, nullptr, nullptr,
     &defs[4]},
    {"rate", "1.0", ev_float, 0, sizeof(f32), ev_field<&sound_emitter_t::rate>, nullptr, nullptr, &defs[5]},
    {"streamed", "false", ev_bool, 0, sizeof(bool), ev_field<&sound_emitter_t::streamed>, nullptr, nullptr, &defs[6]},
    {"looped", "false", ev_bool, 0, sizeof(bool), ev_field<&sound_emitter_t::looped>, nullptr, nullptr, &defs[7]},
    {"ambient", "false", ev_bool, 0, sizeof(bool), ev_field<&sound_emitter_t::ambient>, nullptr, nullptr, &defs[8]},
    {"volume", "100", ev_int, 0, sizeof(i32), ev_field<&sound_emitter_t::sound_volume>, nullptr, nullptr, &defs[9]},
    {"file", "", ev_string, 0, sizeof(sound_emitter_t::file), ev_field<&sound_emitter_t::file>, nullptr, nullptr,
     &defs[10]},
    {"position", nullptr, ev_vec3, 0, sizeof(vec3), ev_field<&object_e::position>, nullptr, nullptr, object_e::defs},
};

const pin_def_t sound_emitter_t::pins[] = {
    {"active", pin_bool, pin_field<&sound_emitter_t::active>, nullptr},
};

const entity_stages_t sound_emitter_t::init_stages = {3, {-10, 0, 10}};

sound_emitter_t::sound_emitter_t()
{
    eflags |= entity_has_pins;
    pin_gen_init(this);
    // Without the host's pool the list refuses every insert, which init reports.
    bmem_manager_t* pool = host && host->snd_get_msnd_mgr ? host->snd_get_msnd_mgr() : nullptr;
    if (pool) (void)handles.set_pool(pool);
}

sound_emitter_t::~sound_emitter_t()
{
    // Finds an empty list when destroy stage 0 has already run, since delete_copies clears it.
    delete_copies();
    pin_gen_destroy(this);
}

bool sound_emitter_t::edit_evalue_valid(const char* value_name) const
{
    if (named("min_dist", value_name) || named("max_dist", value_name)) return !ambient;
    return true;
}

bool sound_emitter_t::edit_val_changed(const char* value_name, i32, const char*, const char*, edit_trace_fn,
                                       edit_move_fn)
{
    bool corrected = false;
    if (named("volume", value_name)) {
        if (sound_volume > 100) {
            sound_volume = 100;
            corrected = true;
        } else if (sound_volume < 0) {
            sound_volume = 0;
            corrected = true;
        }
    } else if (named("min_dist", value_name)) {
        if (min_dist < 1.0f) {
            min_dist = 1.0f;
            corrected = true;
        }
        // Here min_dist gives way: with max_dist 100, an entered 150 becomes 99. A max_dist of 1
        // or less is first raised to 2, so that min_dist lands on 1 and not below it.
        if (min_dist >= max_dist) {
            if (max_dist <= 1.0f) max_dist = 2.0f;
            min_dist = max_dist - 1.0f;
            corrected = true;
        }
    } else if (named("max_dist", value_name)) {
        // Here the edited max_dist gives way instead: with min_dist 128, an entered 50 becomes
        // 129.
        if (max_dist <= min_dist) {
            max_dist = min_dist + 1.0f;
            corrected = true;
        }
        if (max_dist < 2.0f) {
            max_dist = 2.0f;
            corrected = true;
        }
    }
    return corrected;
}

bool sound_emitter_t::edit_check_me(char* reason, u32 size) const
{
    const bool bad_volume = sound_volume < 0 || sound_volume > 100;
    const bool bad_distances = min_dist >= max_dist;
    // Without a buffer the caller still gets the verdict, just no text.
    if (!reason || size == 0) return bad_volume || bad_distances;
    // Leaves an empty string when nothing is wrong.
    reason[0] = 0;
    if (bad_volume && bad_distances)
        std::snprintf(reason, size,
                      "Sound volume is out of range (%d); Min distance is greater than or equal to max distance.",
                      sound_volume);
    else if (bad_volume)
        std::snprintf(reason, size, "Sound volume is out of range (%d)", sound_volume);
    else if (bad_distances)
        std::snprintf(reason, size, "Min distance is greater than or equal to max distance.");
    return bad_volume || bad_distances;
}

bool sound_emitter_t::add_copy(intptr_t* sound)
{
    *sound = host->_snd_new(file, static_cast<i32>(sound_flags), reinterpret_cast<intptr_t>(proc));
    // Success with a zero handle: init carries on with an empty list, and play gives up on this
    // activation.
    if (!*sound) return true;   // the host reported it
    if (!handles.insert(reinterpret_cast<void*>(*sound))) {
        // delete_copies reaches only listed sounds, so one that did not get in has to be deleted
        // here or it would leak.
        host->snd_delete(*sound);
        *sound = 0;
        error("cannot list a copy of %s (no memory)", file);
        return false;
    }
    return true;
}

void sound_emitter_t::delete_copies()
{
    // The handles live only in the nodes, so every sound is deleted before the nodes go.
    for (vptrlist_node_t* node = handles.first(); node; node = node->next) host->snd_delete(handle_of(node));
    handles.remove_all();
}

i32 sound_emitter_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    if (base != 0 || stage != 0) return base;
    // Applied whatever the editor did before: 130 becomes 100, -5 becomes 0.
    sound_volume = sound_volume < 0 ? 0 : sound_volume > 100 ? 100 : sound_volume;
    // Keeps a gap of at least 1 by moving max_dist only: 128 and 100 become 128 and 129.
    if (max_dist < min_dist + 1.0f) max_dist = min_dist + 1.0f;
    // Must precede add_copy, which passes the flags to the host. They are not rebuilt later, so a
    // copy that play adds gets the same ones as the first.
    sound_flags = (ambient ? 0u : u32{snd_positional}) | (looped ? u32{snd_looped} : 0u) |
                  (streamed ? u32{snd_streamed} : 0u);
    // A sound the host cannot make (a missing file) leaves the emitter in the level, silent; one
    // that cannot be listed for want of memory refuses the emitter.
    intptr_t first = 0;
    if (!add_copy(&first)) return -1;
    // Init plays nothing itself; starting goes through the pin, and handler calls play.
    if (start_running) active.set(1);
    pin_gen_ent_unlock(this);
    return 0;
}

void sound_emitter_t::destroy(i32 stage)
{
    if (stage == 0) delete_copies();
    object_e::destroy(stage);
}

void sound_emitter_t::handler()
{
    object_e::handler();
    if (active.changed) {
        // Consumed before acting, so that one change leads to one play or stop.
        active.changed = 0;
        if (active.value) {
            play();
            // Written directly, leaving changed at 0, so that handler does not take the reset for
            // a new change. With multi_play a cleared pin stops nothing.
            if (multi_play) active.value = 0;   // every activation plays once
        } else if (!multi_play) {
            stop();
        }
    }
    // play has run by now, so a copy it just added is placed in this same call.
    if (ambient) return;
    const f32 at[3] = {position.x, position.y, position.z};
    for (vptrlist_node_t* node = handles.first(); node; node = node->next) host->snd_position(handle_of(node), at);
}

void sound_emitter_t::play()
{
    vptrlist_node_t* node = handles.first();
    if (!node) return;   // the host made no sound at init: silent
    // A looped sound does not end by itself, so looking for an idle copy would add another at each
    // activation; looped emitters therefore stay with the first copy.
    if (multi_play && !looped) {
        while (node && host->snd_playing(handle_of(node))) node = node->next;
        // With copies A, B and C of which only B is idle, B is reused. When all three play, a
        // fourth is appended, which is why it is then taken from the end of the list. Copies stay
        // listed for reuse, so the list grows only when no copy is idle.
        if (!node) {
            intptr_t copy = 0;
            if (!add_copy(&copy) || !copy) return;
            node = handles.last();
        }
    }
    const intptr_t sound = handle_of(node);
    // Set at every start, so that values changed since the last one take effect on a reused copy
    // too.
    host->snd_distances(sound, min_dist, max_dist);
    // Percent to a factor: 75 becomes 0.75.
    host->snd_volume(sound, static_cast<f32>(sound_volume) * 0.01f);
    host->snd_rate(sound, rate);
    (void)host->snd_play(sound);
}

void sound_emitter_t::stop()
{
    for (vptrlist_node_t* node = handles.first(); node; node = node->next)
        if (host->snd_playing(handle_of(node))) host->snd_stop(handle_of(node));
}
