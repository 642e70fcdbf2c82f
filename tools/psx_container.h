// The containers' models the model builder writes into the data folder ("/models/containers/"),
// units in world units, standing on y = 0 and facing -z.
#pragma once

#include <cstdint>
#include <vector>

// high_seat.psx: a hunting tower of four colliding "post" boxes under a "platform" 250 units up,
// a "rail" round it and a "ladder" down its -z side; the bone "cam_point" at eye height on the
// platform and "enter" at the ladder's foot, 80 units before it.
std::vector<uint8_t> psx_high_seat_model();
