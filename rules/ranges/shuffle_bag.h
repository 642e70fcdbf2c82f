// The order in which a mini game sends out its targets: every index once per round, in an order
// drawn from a seeded generator, so that a stored seed replays the same rounds.
#pragma once

#include "tolv/randomizer.h"
#include "tolv/types.h"

// One place of the bag: the place's own index and the value it holds now.
struct shuffle_entry_t {
    u32 index;   // the place, fixed at creation
    u32 value;   // the value drawn from this place; a permutation of 0 .. count - 1
};

class shuffle_bag_t {
public:
    shuffle_entry_t* entries = nullptr;   // [count]; owned, host memory
    u32 count = 0;                        // places
    randomizer_t random;                  // seeded at creation
    u32 cursor = 0;                       // the place the next draw takes

    shuffle_bag_t() = default;
    ~shuffle_bag_t();
    shuffle_bag_t(const shuffle_bag_t&) = delete;
    shuffle_bag_t& operator=(const shuffle_bag_t&) = delete;

    // Places 0 .. n - 1 holding their own index, the generator seeded with seed, the values
    // shuffled and the cursor at 0. False, with a message and an empty bag, when memory is short.
    [[nodiscard]] bool create(u32 n, u32 seed);
    // Gives the places back; the bag is empty.
    void release();

    // The value under the cursor, which moves on; false, nothing written, once every place was drawn.
    [[nodiscard]] bool draw(u32* value);

    // Shuffles the values of places k .. count - 1: each of them swaps with a place drawn from
    // the whole tail k .. count - 1, not only from itself onward.
    void shuffle(u32 k);
};
