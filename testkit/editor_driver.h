// Plays the mission editor's side of its calls on entities: the ground trace and move callbacks
// of edit_val_changed, the light callback of edit_post_init, and the save, which calls edit_save
// of every entity before any edit_post_save and collects what they write through the writer.
#pragma once

#include <string>
#include <vector>

#include "tolv/entity_base.h"

class editor_driver_t {
public:
    std::vector<entity_base_t*> entities;   // saved in this order; borrowed
    std::string text;                       // everything written through the writer by the saves
    std::string level = "test_level";       // level name handed to the save calls

    // Saves: edit_save of every entity, then edit_post_save of every entity; false when a call
    // answered false. The text they write is appended to text.
    bool save();
    // Only the first half of a save (every edit_save), as when a save is broken off.
    bool save_without_post();

    // The writer callback: printf-style text appended to the driver given as context.
    static void writer(void* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
};
