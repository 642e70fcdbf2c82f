// A player who walks and rides in a hunt area through the host's input alone, on the hunt
// driver's booted game: starts an area with the console's "map", holds the movement keys, walks up
// to the quad bike or the horse, mounts it with "item_activate" (Enter), rides, steers, brakes and
// gets off. Where the player stands it reads as a person does, from the console's "viewpos" (the
// camera of the last drawn frame); the vehicles and the hunter it sees as the hunt driver does.
// Every text it gives goes through the hunt driver, so its script is the exec file of the play.
#pragma once

#include <string>

#include "tolv/types.h"
#include "tolv/vmath.h"

class hunt_driver_t;
class vehicle_t;

// A home folder of its own below the temporary folder, empty, made the game's
// ($XDG_DOCUMENTS_DIR) for one play; its path.
std::string play_home(const std::string& name);

// The camera as "viewpos" prints it.
struct view_place_t {
    vec3 position;   // world units
    vec3 angles;     // pitch, yaw, roll in degrees (yaw left positive, 0 looking along -z)
};

// What a ride reported, step by step (move_driver_t::ride).
struct ride_report_t {
    f32 ridden = 0.0f;         // units the vehicle went along its heading in the forward hold, frame
                               //   by frame (backing or sliding sideways adds nothing)
    f32 camera_moved = 0.0f;   // units the camera went in it ("viewpos" every 0.5 s)
    f32 ahead_error = 0.0f;    // degrees between the camera's yaw and the way the vehicle went
    f32 left_turn = 0.0f;      // degrees the heading turned while steering left (left positive)
    f32 right_turn = 0.0f;     // and while steering right
    f32 speed_before_brake = 0.0f;   // units per second along the heading before the brake
    f32 speed_after_brake = 0.0f;    // and at its end (negative: backing)
    bool off = false;          // the hunter stands on his feet again
};

class move_driver_t {
public:
    explicit move_driver_t(hunt_driver_t* driver) : d(driver) {}

    // Starts the area's map with "map NAME", booting the game first when it does not run; true
    // once the hunter takes the input (the loading spin over). With a seed, "sys_seed SEED" is
    // given just before, so the level draws what that seed of the host's stream gives.
    bool start_area(const char* map, i64 seed = -1);
    // Starts a mission of its own in the area with the console's "start", booting the game
    // first when it does not run: written into the player's home folder
    // ("/missions/start_at.def"), it stands the hunter on the ground under the point, facing the
    // yaw (degrees, left positive, 0 along -z). The hunter takes the gear the last start gave
    // him: none for a new hunter, all of it after start_area. True once he takes the input.
    bool start_at(const char* area, const vec3& point, f32 yaw);
    // Gives "viewpos" and reads the line it printed; false when none came.
    bool viewpos(view_place_t* out);
    // Presses the triggers, runs for seconds and lets them go (a frame later); the camera's place
    // before and after, read with viewpos.
    bool hold(std::initializer_list<const char*> triggers, f32 seconds, view_place_t* before, view_place_t* after);
    // Turns the view by the mouse until it looks level at the yaw (degrees, left positive, 0
    // along -z), within 2 degrees.
    bool face(f32 yaw);
    // The level's drawn ground: the map's bounds (x and z) and the ground's height under a point
    // (a trace straight down from it); false when there is no map or no ground under it.
    bool map_bounds(vec3* min, vec3* max) const;
    bool ground_under(const vec3& point, f32* height) const;
    // The vehicle of the class ("actors.atv", "actors.horse") in the running world, or null.
    vehicle_t* vehicle(const char* class_name) const;
    // Whether the level offers the vehicle to "item_activate" now (its prompt): the first of the
    // level controller's usable things, with a priority not below 0.
    bool offered(const char* class_name) const;
    // Walks round to 200 units behind the parked vehicle, faces it and walks on into it for 3 s
    // (W held): how far the vehicle was pushed (units over the ground) and whether it was
    // offered at the end, standing behind it.
    bool walk_into(const char* class_name, f32* pushed, bool* offered_behind);
    // Walks up to the vehicle's side, where its middle is in reach, and mounts it (Enter) once
    // the prompt offers it: where it offers the other vehicle, on towards this one's middle for
    // a second; where it still does, or the side cannot be reached, round to the far side (and
    // for the bike to its back and its front), and last round the vehicle at its reach, the
    // nearest spots first. True once the hunter rides it.
    bool mount(const char* class_name);
    // Rides the vehicle the hunter sits on towards the point for the seconds, W held (the horse
    // galloping: Shift held too), steering (A, D) whenever it heads more than 10 degrees off the
    // point, as a player keeps it aimed; the keys are let go at the end. nearest takes the least
    // distance over the ground from the vehicle to the point. False when there is no such
    // vehicle or it is not ridden. With stalled above 0 the ride ends early once the vehicle has
    // stood still (under 15 units a second) for that many seconds: it stands at what stops it.
    bool ride_towards(const char* class_name, const vec3& point, f32 seconds, f32* nearest, f32 stalled = 0.0f);
    // Once the ridden vehicle has come to a stand (within 8 s), Enter; where he finds no room to
    // get off (the HUD says so) on a second with W and Enter again, four times at most. True
    // once the hunter is on his feet again.
    bool get_off(const char* class_name);
    // Walks from where the hunter stands as a player finds his way: W, S, A and D held in turn,
    // then W after each turn of the view by 45 degrees, once round, each up to seconds, until
    // the camera ("viewpos") stands distance units over the ground from where it began; walked
    // gets the farthest it came from there. False, with how far each try took him in failure,
    // when none took him that far.
    bool walk_off(f32 distance, f32* walked, f32 seconds = 2.0f);
    // Rides the vehicle the hunter sits on away from where it stands, as a player gets it going:
    // W held (the horse walking) until it stands distance units over the ground from where it
    // began, at most seconds; where it is held for a second against something in its way,
    // backing off with S (100 units, or two seconds) and turning aside for two seconds (A, then
    // D the next time; the bike driving on, the horse in place) before going on. went gets the
    // farthest it came. False, with how far it came in failure, when that was less.
    bool ride_off(const char* class_name, f32 distance, f32* went, f32 seconds = 12.0f);
    // Walks up to the vehicle, mounts it, rides forward for the seconds (the horse galloping:
    // Shift held too; headed for the middle of the area), steers left and right, brakes (S), and
    // gets off when it has stopped. False with the step that did not come about in failure;
    // report holds what was measured up to it.
    bool ride(const char* class_name, ride_report_t* report, f32 forward_seconds = 5.0f);

    std::string failure;   // the step that did not come about, with what was seen

private:
    // Steers as a rider does: A held while the vehicle heads more than limit degrees right of
    // where it should (off, left positive), D while it heads as far left, neither within; held
    // is the key held now (null for none), pressed and let go in the frame to come.
    void steer(f32 off, f32 limit, const char** held);
    // Walks (W held, steering by the mouse) to within distance units of the point over the
    // ground; where something holds him for three quarters of a second (a trunk, a vehicle) he
    // steps aside (D, then A the next time) as long and goes on. Whether he got there.
    bool go_to(const vec3& point, f32 distance, int max_frames);
    // Enter beside the vehicle the prompt offers; true once the hunter rides it.
    bool enter_vehicle();
    // Boots the game up to its main menu when it does not run; true when it runs.
    bool running();
    // Gives the console text that starts a world and runs until the hunter takes the input
    // there (the loading spin over).
    bool wait_for_start(const std::string& command);
    // The step into failure with the reason in brackets; false.
    bool failed(const char* step, const std::string& why = {});
    hunt_driver_t* d;   // borrowed; boots and runs the game
};
