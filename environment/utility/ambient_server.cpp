/*
 * Schedules background sounds by moving their records between two lists: load fills waiting, start
 * moves a record to playing, and run_ended either begins another run or moves it back. The handler
 * calls step once a frame with the frame time and the avatar's position, and step makes these
 * choices by random draws. A record's timer counts the wait in one list and the run in the other,
 * so it is zeroed at each change. The loops sit in an array of their own and take no part in the
 * scheduling. Each record and each loop slot owns its host sound, which release_sounds gives back
 * before a reload and at the end.
 */
#include "environment/utility/ambient_server.h"

#include <cmath>

#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"

namespace {

constexpr u32 def_flags = 0xa00;              // mapping flags of a definition file
constexpr i32 flags_once = snd_positional;    // a sound played once through
constexpr i32 flags_length = snd_positional | snd_looped;   // looped, cut after its length
constexpr i32 flags_loop = snd_looped;        // a loop, heard alike everywhere
constexpr f32 two_pi = 6.2831855f;

f32 rand01()
{
    return host->sys_rand();
}

// Whether the avatar stands closer to the sound than its least distance.
bool too_near(const ambient_sound_t* a, const vec3& avatar)
{
    // Compares squares to save a root: with min_dist 10, an avatar 8 units away gives 64 < 100 and
    // is too near. One at exactly 10 units is not.
    return (a->position - avatar).length_sq() < a->min_dist * a->min_dist;
}

}  // namespace

// Both lists are set up on the same pool. That is what lets a record be detached from one and
// attached to the other without being copied or freed.
ambient_server_t::ambient_server_t()
{
    // A pool that cannot be set up refuses every record, which load reports.
    if (records.set_pars(sizeof(ambient_sound_t), ambient_records_per_block)) {
        (void)waiting.init_mm(sizeof(ambient_sound_t), ambient_records_per_block, &records);
        (void)playing.init_mm(sizeof(ambient_sound_t), ambient_records_per_block, &records);
    }
}

ambient_server_t::~ambient_server_t()
{
    release_sounds();
}

// Releases at whatever stage it is called with. A later stage, or the destructor, then finds the
// lists empty and loop_count 0 and has nothing left to do.
void ambient_server_t::destroy(i32 stage)
{
    release_sounds();
    object_e::destroy(stage);
}

// The pool is a member of this object, so its address changes when the object is moved. Both lists
// refer to the pool by address and must be given the new one before they are used again.
intptr_t ambient_server_t::mem_move(intptr_t delta)
{
    waiting.relocate_pool(&records);
    playing.relocate_pool(&records);
    return object_e::mem_move(delta);
}

// Playing records go back to waiting first, so that one walk deletes every sound; then the
// loops stop.
void ambient_server_t::release_sounds()
{
    // Asks for the first record each time instead of stepping on, because detaching changes the
    // list being walked.
    while (void* r = playing.first()) {
        playing.detach(r);
        waiting.attach_last(r);
    }
    // The records hold the handles of these sounds, so the sounds are deleted before remove_all
    // drops the records.
    for (void* r = waiting.first(); r; r = waiting.next(r)) host->snd_delete(static_cast<ambient_sound_t*>(r)->sound);
    waiting.remove_all();
    for (i32 i = 0; i < loop_count; ++i) {
        host->snd_stop(loops[i]);
        host->snd_delete(loops[i]);
        loops[i] = 0;
    }
    loop_count = 0;
}

// The loops are loaded even when the ambients fail, and only the ambients decide the result.
bool ambient_server_t::load(const char* ambients_path, const char* loops_path)
{
    release_sounds();
    const bool ok = load_ambients(ambients_path);
    load_loops(loops_path);
    return ok;
}

bool ambient_server_t::load_ambients(const char* path)
{
    if (!path || !*path) return true;
    // The pool, its objects and their texts come from this mapping, so they are used only while
    // the lock is in scope; the numbers are copied into the record.
    res_lock_t lock(path, def_flags);
    const auto* defs = lock.get<const def_pool_t>();
    if (!defs) return true;
    for (i32 i = 0; i < defs->count(); ++i) {
        const def_obj_t* o = defs->get(i);
        const char* file = o->get_value("sound");
        if (!file) continue;
        // Read before the sound is made because it picks the flags: a length of 12 makes a looped
        // sound that step cuts after 12 s, a length of 0 one that ends by itself.
        const f32 length = o->get_real("length", 0.0f);
        const intptr_t sound =
            host->_snd_new(file, length > 0.0f ? flags_length : flags_once, reinterpret_cast<intptr_t>(proc));
        if (!sound) continue;
        // The record is taken only once the sound exists, so no record ever holds a zero handle.
        // If there is no record, nothing owns the sound and it is deleted here.
        auto* a = static_cast<ambient_sound_t*>(waiting.append());
        if (!a) {
            host->snd_delete(sound);
            error("cannot keep the ambient sound %s (no memory)", file);
            return false;
        }
        a->sound = sound;
        a->probability = o->get_real("probability", 0.0f);
        a->repeatability = o->get_real("repeatability", 0.0f);
        a->interval = o->get_real("interval", 0.0f);
        a->min_dist = o->get_real("min_dist", 0.0f);
        a->max_dist = o->get_real("max_dist", 0.0f);
        a->length = length;
        // Sounds of one interval start apart: each begins at a random point of its first wait.
        a->timer = rand01() * a->interval;
        a->position = vec3();
    }
    return true;
}

void ambient_server_t::load_loops(const char* path)
{
    if (!path || !*path) return;
    res_lock_t lock(path, def_flags);
    const auto* defs = lock.get<const def_pool_t>();
    if (!defs) return;
    // Only loops that were really made count towards the limit; an entry without a file or a sound
    // uses no slot.
    for (i32 i = 0; i < defs->count() && loop_count < ambient_max_loops; ++i) {
        const def_obj_t* o = defs->get(i);
        const char* file = o->get_value("loop");
        if (!file) continue;
        const intptr_t sound = host->_snd_new(file, flags_loop, reinterpret_cast<intptr_t>(proc));
        if (!sound) continue;
        // Set before playing, so the loop does not begin at another volume. Without the key the
        // volume is left alone.
        if (o->find_key("volume")) host->snd_volume(sound, o->get_real("volume", 1.0f));
        (void)host->snd_play(sound);
        loops[loop_count++] = sound;
    }
}

// Looks the avatar up again every frame rather than keeping a pointer to it. A missing bridge, an
// empty slot or an entity of another type all end as a null avatar, which step accepts.
void ambient_server_t::handler()
{
    object_e::handler();
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    game_bridge_t* bridge = world->world_bridge();
    const auto* avatar = dynamic_cast<const object_e*>(entity_of(bridge ? bridge->get(slot_avatar) : nullptr));
    step(world->frame_time(), avatar ? &avatar->position : nullptr);
}

// Expects a record in the waiting list whose timer step has just zeroed. The place lies on a ring
// at the avatar's height: with distances 10 to 30 and draws 0.25 and 0.5, the angle is a quarter
// turn and the distance 20, so the sound plays 20 units along +z.
void ambient_server_t::start(ambient_sound_t* a, const vec3& avatar)
{
    const f32 angle = rand01() * two_pi;
    const f32 distance = a->min_dist + (a->max_dist - a->min_dist) * rand01();
    a->position = vec3(avatar.x + std::cos(angle) * distance, avatar.y, avatar.z + std::sin(angle) * distance);
    const f32 at[3] = {a->position.x, a->position.y, a->position.z};
    host->snd_position(a->sound, at);
    (void)host->snd_play(a->sound);
    waiting.detach(a);
    playing.attach_last(a);
}

// Called when a run is over, by length or because the file has ended. With repeatability 0.3, a
// draw of 0.2 repeats and one of 0.5 does not.
bool ambient_server_t::run_ended(ambient_sound_t* a, const vec3& avatar)
{
    a->timer = 0.0f;
    const f32 r = rand01();
    if (r <= a->repeatability && !too_near(a, avatar)) {
        // A looped sound is still running and has only been faded out, so restoring its volume
        // begins the new run; a sound played once has stopped and must be played again.
        if (a->length > 0.0f) host->snd_volume(a->sound, 1.0f);
        else (void)host->snd_play(a->sound);
        return false;
    }
    // The fade has left the volume near 0 and start does not set it, so it is restored here;
    // otherwise the next run would be silent.
    if (a->length > 0.0f) {
        host->snd_stop(a->sound);
        host->snd_volume(a->sound, 1.0f);
    }
    playing.detach(a);
    waiting.attach_last(a);
    return true;
}

void ambient_server_t::step(f32 dt, const vec3* avatar)
{
    // Waiting sounds: a chance every interval. Without an avatar there is no place to play at,
    // so the chance passes and the sound keeps waiting.
    for (void* r = waiting.first(); r;) {
        auto* a = static_cast<ambient_sound_t*>(r);
        // The next record is fetched first, because start moves this one to the other list.
        r = waiting.next(r);
        a->timer += dt;
        if (a->timer < a->interval) continue;
        // Time past the interval is dropped, not carried over, so a long frame gives one chance
        // and not several.
        a->timer = 0.0f;
        if (!avatar) continue;
        if (rand01() < a->probability) start(a, *avatar);
    }
    if (!avatar) return;
    // Playing sounds; a record that goes back to waiting is walked past, not again.
    for (void* r = playing.first(); r;) {
        auto* a = static_cast<ambient_sound_t*>(r);
        r = playing.next(r);
        a->timer += dt;
        if (a->length > 0.0f) {
            const f32 left = a->length - a->timer;
            // With length 10 and timer 9.25, 0.75 s are left and the volume is 0.5. Past the end
            // the remainder is negative and is held at 0.
            if (left < ambient_fade_time) host->snd_volume(a->sound, (left > 0.0f ? left : 0.0f) * ambient_fade_rate);
            // Comes after the fade, so that the full volume run_ended sets is not overwritten in
            // the same frame.
            if (a->timer >= a->length) (void)run_ended(a, *avatar);
        } else if (!host->snd_dplaying(a->sound)) {
            (void)run_ended(a, *avatar);
        }
    }
}
