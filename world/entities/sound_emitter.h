// A sound placed in the level: plays its file when its input pin "active" is set, heard from the
// entity's position unless it is ambient, and stops when the pin is cleared, unless every
// activation plays a copy of its own (multi_play). Base of "sounds.plain_sound".
#pragma once

#include "module/base/object_e.h"
#include "tolv/pin.h"
#include "tolv/vptrlist.h"

constexpr u32 sound_file_size = 64;   // bytes of "file", terminator included

class sound_emitter_t : public object_e {
public:
    f32  max_dist = 1024.0f;            // world units where the sound has faded out; "max_dist"
    f32  min_dist = 128.0f;             // world units within which it plays at full volume; "min_dist"
    bool multi_play = false;            // each activation starts another copy; "multi_play"
    bool start_running = false;         // activated at init; "start_running"
    f32  rate = 1.0f;                   // playback rate [> 0]; "rate"
    bool streamed = false;              // decoded while it plays; "streamed"
    bool looped = false;                // plays until deactivated; "looped"
    bool ambient = false;               // heard alike everywhere, not from the position; "ambient"
    i32  sound_volume = 100;            // percent [0, 100] from init on; "volume"
    char file[sound_file_size] = {};    // the sound file, virtual path; "file"
    u32  sound_flags = 0;               // the host's flags for every copy (snd_*), built at init
    vptrlist_t handles;                 // the copies' sound handles, never 0; each owned (deleted
                                        //   at destroy); nodes from the host's pool
    pin_t active;                       // input pin "active": set plays, cleared stops

    // Exposed values: "max_dist", "min_dist", "multi_play", "start_running", "rate", "streamed",
    // "looped", "ambient", "volume", "file", "position", then the spatial entity's.
    static const evalue_def_t defs[];
    // The input pin "active".
    static const pin_def_t pins[];
    // Init stages -10, 0 and 10.
    static const entity_stages_t init_stages;

    // Silent until init; the pins locked; its handle list on the host's pool.
    sound_emitter_t();
    ~sound_emitter_t() override;

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const pin_def_t* get_pin_root() const override { return pins; }
    const char* get_default_name() const override { return "sound"; }
    // The distances mean nothing for an ambient sound, so the editor does not offer them then.
    bool edit_evalue_valid(const char* value_name) const override;
    // Puts "volume" into 0..100 and keeps min_dist at least 1 and below max_dist (at least 2).
    bool edit_val_changed(const char* value_name, i32 index, const char* old_text, const char* new_text,
                          edit_trace_fn trace, edit_move_fn move) override;
    // A volume outside 0..100 or min_dist not below max_dist.
    bool edit_check_me(char* reason, u32 size) const override;
    // Acts on a change of "active", then places every copy at the position unless ambient.
    void handler() override;
    // Stage 0 puts the values in range, builds the flags, makes the first copy and unlocks the
    // pins; -1 (reported) when the copy cannot be listed for want of memory.
    i32 init(i32 stage) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // Stage 0 deletes every copy.
    void destroy(i32 stage) override;

    // Plays the first copy, or with multi_play (not looped) the first copy that is not playing,
    // making another when all are; with the emitter's distances, volume and rate.
    void play();
    // Stops every copy that is playing.
    void stop();

private:
    // Appends a new copy of the sound to the handles. False when it cannot be listed for want
    // of memory (reported; the sound is deleted again); true otherwise, with *sound 0 when the
    // host made none (the host reports that).
    [[nodiscard]] bool add_copy(intptr_t* sound);
    void delete_copies();
};
