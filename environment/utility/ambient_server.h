// The level's background sounds; registered as "utils.ambient_server". Up to two endless loops
// play from loading until destroy; each ambient sound waits, gets a chance to start every
// interval, plays once or for a set length at a random place around the avatar (fading over the
// last 1.5 s of a length), and may repeat there. The environment loads it from its weather's
// "ambients" and "loops" files (docs/formats/ambients.md).
#pragma once

#include "module/base/object_e.h"
#include "tolv/bmem_manager.h"
#include "tolv/vdatalist.h"

constexpr i32 ambient_max_loops = 2;
constexpr u32 ambient_records_per_block = 16;
constexpr f32 ambient_fade_time = 1.5f;          // s: a sound with a length fades over its last 1.5 s
constexpr f32 ambient_fade_rate = 0.6666667f;    // volume per second of that fade (1 / 1.5)

// One ambient sound; a record of the waiting or the playing list.
struct ambient_sound_t {
    intptr_t sound;        // owned: the host's sound, never 0
    f32 probability;       // chance to start when the interval has run out [0, 1]
    f32 repeatability;     // chance to play again at the same place when it ends [0, 1]
    f32 interval;          // s between two chances to start
    f32 min_dist;          // world units: least distance from the avatar, and the distance
                           //   within which it does not repeat
    f32 max_dist;          // world units: greatest distance from the avatar
    f32 length;            // s: 0 or less plays the file once; more loops it and cuts it then
    f32 timer;             // s: waiting time, or playing time of the current run
    vec3 position;         // where it plays, world units
};

class ambient_server_t : public object_e {
public:
    bmem_manager_t records;         // the pool of both lists' records, 16 a block
    vdatalist_t waiting;            // ambient_sound_t records waiting for their chance
    vdatalist_t playing;            // records taken out of waiting while they play; records move
                                    //   between the lists without being freed
    intptr_t loops[ambient_max_loops] = {};   // owned: the looping sounds, played at load
    i32 loop_count = 0;

    ambient_server_t();
    ~ambient_server_t() override;

    const char* get_default_name() const override { return "ambient_server"; }
    // The scheduler, with the world's frame time and the avatar's position (none without one).
    void handler() override;
    // Stops and deletes every sound.
    void destroy(i32 stage) override;
    intptr_t mem_move(intptr_t delta) override;

    // Replaces the sounds with those of an ambients file and a loops file; an empty or null path
    // is skipped, and so is a file that cannot be mapped. Sounds the host cannot make are
    // skipped; a third and later loop is ignored. False when a record cannot be had for want of
    // memory (reported; the sounds read so far stay).
    bool load(const char* ambients_path, const char* loops_path);
    // One frame of the scheduler: dt in seconds, avatar the avatar's position or null. Without
    // an avatar no sound starts and the playing ones stand still.
    void step(f32 dt, const vec3* avatar);

private:
    bool load_ambients(const char* path);
    void load_loops(const char* path);
    // Plays a waiting record at a random place around the avatar and moves it to playing.
    void start(ambient_sound_t* a, const vec3& avatar);
    // Ends a run: plays again in place when the draw allows and the avatar is not too near;
    // otherwise stops it and puts it at the end of the waiting list. True when it went back.
    bool run_ended(ambient_sound_t* a, const vec3& avatar);
    void release_sounds();
};
