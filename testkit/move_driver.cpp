#include "testkit/move_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "actors/actors.h"
#include "module/base/game_world.h"
#include "module/module.h"
#include "platform/host/host.h"
#include "testkit/hunt_driver.h"
#include "testkit/mission_writer.h"
#include "testkit/testkit.h"
#include "rules/rules.h"
#include "ui/ingame/ingame.h"
#include "world/world.h"

namespace {

constexpr int frames_per_second = 60;    // the hunt driver's frames of 1/60 s
constexpr int start_frames = 900;        // frames the map gets to load and spin
constexpr int mount_frames = 240;        // frames a mount or a dismount gets to come about
constexpr int walk_frames = 1800;        // frames the walk to a vehicle gets
constexpr f32 quad_reach = 80.0f;        // units from the vehicle's middle the walk stops at
constexpr f32 horse_reach = 95.0f;
constexpr f32 behind_reach = 85.0f;      // units from the quad's middle a walk from behind stops at
constexpr f32 steer_seconds = 1.5f;      // each turn
constexpr f32 brake_seconds = 2.0f;
constexpr f32 settle_seconds = 8.0f;     // the most a vehicle gets to come to a stop
constexpr int dismount_attempts = 4;     // Enter pressed where it stands, then after rides on
constexpr f32 backing_off = 100.0f;      // units a rider backs a stopped vehicle off what stops it
constexpr f32 stopped_speed = 30.0f;     // units per second a vehicle is let off at
constexpr f32 standing_step = 0.25f;     // units in a frame below which a ridden vehicle stands still
constexpr f32 radians = 3.14159265f / 180.0f;

// An angle in degrees brought to (-180, 180].
f32 wrap(f32 degrees)
{
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180.0f) degrees -= 360.0f;
    if (degrees <= -180.0f) degrees += 360.0f;
    return degrees;
}

int frames_of(f32 seconds)
{
    return static_cast<int>(seconds * static_cast<f32>(frames_per_second) + 0.5f);
}

// The yaw the vehicle heads (left positive, 0 along -z).
f32 heading(const vehicle_t* v)
{
    vec3 angles;
    v->get_orientation(&angles);
    return angles.y;
}

vec3 where(const vehicle_t* v)
{
    vec3 p;
    v->get_position(&p);
    return p;
}

// The way gone from one place to another along the heading (negative: backwards).
f32 along(const vec3& from, const vec3& to, f32 yaw)
{
    const vec3 ahead(-std::sin(yaw * radians), 0.0f, -std::cos(yaw * radians));
    const vec3 moved(to.x - from.x, 0.0f, to.z - from.z);
    return moved.dot(ahead);
}

// The speed along the heading between two places a time apart (negative: backwards).
f32 speed_along(const vec3& from, const vec3& to, f32 yaw, f32 seconds)
{
    return along(from, to, yaw) / seconds;
}

// Tells when a walker or a vehicle is held: over a window of frames it came less far than
// standing_step a frame, creeping along what holds it included.
class stall_watch_t {
public:
    stall_watch_t(const vec3& at, int window_frames) : mark(at), window(window_frames) {}
    // One frame more, at the place now; true when a whole window has just passed over which it
    // covered less ground than that. The window then starts over.
    bool held(const vec3& at)
    {
        if (++frames < window) return false;
        const bool still = hunt_flat_distance(mark, at) < standing_step * static_cast<f32>(frames);
        reset(at);
        return still;
    }
    void reset(const vec3& at)
    {
        mark = at;
        frames = 0;
    }

private:
    vec3 mark;        // where the window began
    int window;       // its frames
    int frames = 0;   // frames of it passed
};

}  // namespace

std::string play_home(const std::string& name)
{
    const std::string home = std::filesystem::temp_directory_path().string() + "/" + name + "-" + std::to_string(getpid());
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    std::filesystem::create_directories(home, ec);
    setenv("XDG_DOCUMENTS_DIR", home.c_str(), 1);
    return home;
}

bool move_driver_t::failed(const char* step, const std::string& why)
{
    failure = why.empty() ? std::string(step) : std::string(step) + " (" + why + ")";
    return false;
}

bool move_driver_t::start_area(const char* map, i64 seed)
{
    failure.clear();
    // A running game starts the map anew; otherwise the boot's "menu" comes first, and the map
    // is asked for once the main menu shows.
    if (!running()) return false;
    if (seed >= 0) d->give("sys_seed " + std::to_string(seed));
    return wait_for_start(std::string("map ") + map);
}

bool move_driver_t::running()
{
    if (host_process_count() != 0) return true;
    if (!d->boot()) return failed("boot", d->failure);
    if (!d->run_until([] { return hunt_driver_t::window_shown("menu", "main"); }, start_frames))
        return failed("the main menu");
    return true;
}

bool move_driver_t::wait_for_start(const std::string& command)
{
    const long asked = d->frame();
    d->give(command);
    d->run(2);
    const bool ready = d->run_until(
        [this, asked] {
            const game_bridge_t* b = d->bridge();
            const hunter_t* h = d->hunter();
            return d->frame() > asked && b && b->scene_ready && h && h->spin_angle == hunter_spin_done;
        },
        start_frames);
    if (!ready) return failed("the hunter's start", command);
    d->run(10);
    return true;
}

bool move_driver_t::start_at(const char* area, const vec3& point, f32 yaw)
{
    if (!running()) return false;
    mission_writer_t m;
    m.section("general").set_text("area", area).set_text("name", "Start at").set_number("time", 12);
    m.section("start_positions")
        .object("start")
        .set_point("position", point.x, point.y, point.z)
        .set_point("orientation", -std::sin(yaw * radians), 0.0, -std::cos(yaw * radians));
    const char* home = std::getenv("XDG_DOCUMENTS_DIR");
    if (!home) return failed("the mission", "no home folder");
    const std::filesystem::path folder = std::filesystem::path(home) / "Tarnwold 3" / "missions";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(folder / "start_at.def");
    out << m.text();
    out.close();
    if (!out) return failed("the mission", (folder / "start_at.def").string());
    return wait_for_start("start /missions/start_at.def");
}

bool move_driver_t::viewpos(view_place_t* out)
{
    d->give("viewpos");
    const std::vector<log_line_t> lines = log_lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        f32 v[6];
        if (std::sscanf(it->text.c_str(), "viewpos %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 6) {
            out->position = vec3(v[0], v[1], v[2]);
            out->angles = vec3(v[3], v[4], v[5]);
            return true;
        }
        if (it->text.find("viewpos") != std::string::npos) break;
    }
    return false;
}

bool move_driver_t::hold(std::initializer_list<const char*> triggers, f32 seconds, view_place_t* before,
                         view_place_t* after)
{
    if (before && !viewpos(before)) return failed("viewpos");
    for (const char* t : triggers) d->give(std::string("in_press ") + t);
    d->run(frames_of(seconds));
    if (after && !viewpos(after)) return failed("viewpos");
    for (const char* t : triggers) d->give(std::string("in_release ") + t);
    d->run(1);
    return true;
}

bool move_driver_t::face(f32 yaw)
{
    const hunter_t* h = d->hunter();
    if (!h) return failed("the turn", "no hunter");
    const vec3 eye = h->last_camera.position;
    const vec3 point(eye.x - std::sin(yaw * radians) * 1000.0f, eye.y, eye.z - std::cos(yaw * radians) * 1000.0f);
    if (!d->look_at(point, 2.0f, 240)) return failed("the turn", d->failure);
    return true;
}

bool move_driver_t::map_bounds(vec3* min, vec3* max) const
{
    game_bridge_t* b = d->bridge();
    c_item_t* item = b ? b->get(slot_map_script) : nullptr;
    const auto* map = item ? static_cast<const entity_base_t*>(item->data) : nullptr;
    return map && world_map_get_bounds(map, min, max);
}

bool move_driver_t::ground_under(const vec3& point, f32* height) const
{
    hunter_t* h = d->hunter();
    game_world_t* world = h ? game_world_of(h->proc) : nullptr;
    if (!world) return false;
    const vec3 below(point.x, point.y - 100000.0f, point.z);
    const cd_filter_t ground{&cd_filter_by_mode, 11};
    const cd_hit_t* hit = phys_trace(world->physics(), &point, &below, &ground, nullptr, 0, 0);
    if (!hit) return false;
    *height = hit->point.y;
    return true;
}

vehicle_t* move_driver_t::vehicle(const char* class_name) const
{
    const hunter_t* h = d->hunter();
    const entity_base_t* e = h;
    while (e && e->proc_prev) e = e->proc_prev;
    for (; e; e = e->proc_next) {
        auto* v = dynamic_cast<vehicle_t*>(const_cast<entity_base_t*>(e));
        if (v && std::strcmp(v->get_class_name(), class_name) == 0) return v;
    }
    return nullptr;
}

bool move_driver_t::offered(const char* class_name) const
{
    level_ctrl_t* lc = d->level();
    const auto* first = lc ? static_cast<const map_object_t*>(lc->map_objects.first()) : nullptr;
    if (!first || !first->item || !(first->priority >= 0.0f)) return false;
    auto* v = dynamic_cast<vehicle_t*>(static_cast<entity_base_t*>(first->item->data));
    return v && std::strcmp(v->get_class_name(), class_name) == 0;
}

bool move_driver_t::walk_into(const char* class_name, f32* pushed, bool* offered_behind)
{
    failure.clear();
    vehicle_t* v = vehicle(class_name);
    if (!v) return failed("the vehicle", std::string("no ") + class_name + " in the world");
    const vec3 at = where(v);
    const f32 yaw = heading(v);
    const vec3 behind = at + vec3(std::sin(yaw * radians), 0.0f, std::cos(yaw * radians)) * 200.0f;
    // Round the vehicle, not through it: first out to its side, then behind it.
    const vec3 side = at + vec3(-std::cos(yaw * radians), 0.0f, std::sin(yaw * radians)) * 200.0f;
    const hunter_t* h = d->hunter();
    if (!h) return failed("the hunter");
    const f32 to_side = hunt_flat_distance(h->position, side), to_behind = hunt_flat_distance(h->position, behind);
    if (to_side < to_behind && !d->walk_to(side, 30.0f, walk_frames)) return failed("the walk round the vehicle", d->failure);
    if (!d->walk_to(behind, 30.0f, walk_frames)) return failed("the walk behind the vehicle", d->failure);
    if (!d->look_at(vec3(at.x, h->last_camera.position.y, at.z), 2.0f, 240)) return failed("the look at the vehicle", d->failure);
    // Up to it from behind, where it is offered; then on into it.
    (void)d->walk_to(at, behind_reach, walk_frames / 4);
    d->run(10);
    *offered_behind = offered(class_name);
    if (!hold({"W"}, 3.0f, nullptr, nullptr)) return false;
    d->run(10);
    *pushed = hunt_flat_distance(at, where(v));
    return true;
}

bool move_driver_t::go_to(const vec3& point, f32 distance, int max_frames)
{
    const hunter_t* h = d->hunter();
    if (!h) return false;
    d->give("in_press W");
    bool there = false;
    int sidesteps = 0;
    stall_watch_t watch(h->position, frames_of(0.75f));
    for (int i = 0; i < max_frames && !there; ++i) {
        h = d->hunter();
        if (!h || h->is_dead()) break;
        if (hunt_flat_distance(h->position, point) <= distance) {
            there = true;
            break;
        }
        if (watch.held(h->position)) {
            const char* aside = sidesteps++ % 2 == 0 ? "D" : "A";
            d->give(std::string("in_press ") + aside);
            for (int k = 0; k < frames_of(0.75f); ++k, ++i) {
                d->steer_for(point);
                d->run(1);
            }
            d->give(std::string("in_release ") + aside);
            if (const hunter_t* w = d->hunter()) watch.reset(w->position);
            continue;
        }
        d->steer_for(point);
        d->run(1);
    }
    d->give("in_release W");
    d->run(1);
    return there;
}

bool move_driver_t::mount(const char* class_name)
{
    failure.clear();
    const bool horse = std::strcmp(class_name, "actors.horse") == 0;
    vehicle_t* v = vehicle(class_name);
    if (!v) return failed("the vehicle", std::string("no ") + class_name + " in the world");

    // The walk up to its side, where its middle is in reach (the horse's is not from behind or
    // ahead), and Enter once the prompt offers it: first out to the nearer side, then in to it;
    // where the prompt offers the other vehicle there, or the side cannot be reached, round to
    // the far side, and for the bike, which is short enough, to its back and its front.
    const vec3 at = where(v);
    const f32 yaw = heading(v);
    const vec3 across(-std::cos(yaw * radians), 0.0f, std::sin(yaw * radians));
    const vec3 ahead(-std::sin(yaw * radians), 0.0f, -std::cos(yaw * radians));
    const hunter_t* walker = d->hunter();
    if (!walker) return failed("the hunter");
    const bool left_nearer = hunt_flat_distance(walker->position, at + across * 200.0f) <
                             hunt_flat_distance(walker->position, at - across * 200.0f);
    const vec3 sides[4] = {left_nearer ? at + across * 200.0f : at - across * 200.0f,
                           left_nearer ? at - across * 200.0f : at + across * 200.0f, at - ahead * 200.0f,
                           at + ahead * 200.0f};
    std::string why;
    for (int n = 0; n < (horse ? 2 : 4); ++n) {
        const vec3& side = sides[n];
        if (!go_to(side, 30.0f, walk_frames)) {
            why += why.empty() ? "" : "; ";
            why += "the walk to the vehicle's side did not come about";
            continue;
        }
        if (!go_to(at, horse ? horse_reach : quad_reach, walk_frames)) {
            why += why.empty() ? "" : "; ";
            why += "the walk to the vehicle did not come about";
            continue;
        }
        d->run(20);
        if (!offered(class_name)) {
            // The other vehicle is nearer: on towards this one's middle for a second.
            d->give("in_press W");
            for (int i = 0; i < frames_of(1.0f) && !offered(class_name); ++i) {
                d->steer_for(at);
                d->run(1);
            }
            d->give("in_release W");
            d->run(20);
        }
        if (!offered(class_name)) {
            why += why.empty() ? "" : "; ";
            why += "the prompt offered something else at its side";
            continue;
        }
        return enter_vehicle();
    }
    // Round the vehicle at the reach, the nearest spots first, until one where it is offered.
    const hunter_t* h = d->hunter();
    if (!h) return failed("the hunter");
    const f32 reach = (horse ? horse_reach : quad_reach) - 10.0f;
    vec3 ring[12];
    for (int k = 0; k < 12; ++k) {
        const f32 a = 30.0f * static_cast<f32>(k) * radians;
        ring[k] = at + vec3(std::sin(a), 0.0f, std::cos(a)) * reach;
    }
    std::sort(ring, ring + 12, [&](const vec3& a, const vec3& b) {
        return hunt_flat_distance(h->position, a) < hunt_flat_distance(h->position, b);
    });
    for (const vec3& spot : ring) {
        if (!go_to(spot, 15.0f, walk_frames / 3)) continue;
        d->run(20);
        if (offered(class_name)) return enter_vehicle();
    }
    why += "; nowhere round it at its reach";
    return failed("the mount", why);
}

bool move_driver_t::enter_vehicle()
{
    d->tap("ENTER");
    if (!d->run_until([this] { const hunter_t* h = d->hunter(); return h && h->vehicle && h->vehicle_state == hunter_ride_on; },
                      mount_frames))
        return failed("the mount");
    d->run(30);
    return true;
}

void move_driver_t::steer(f32 off, f32 limit, const char** held)
{
    const char* key = off > limit ? "A" : (off < -limit ? "D" : nullptr);
    if (key == *held) return;
    if (*held) d->give(std::string("in_release ") + *held);
    if (key) d->give(std::string("in_press ") + key);
    *held = key;
}

bool move_driver_t::ride_towards(const char* class_name, const vec3& point, f32 seconds, f32* nearest, f32 stalled)
{
    vehicle_t* v = vehicle(class_name);
    const hunter_t* h = d->hunter();
    if (!v || !h || !h->vehicle) return failed("the ride towards a point", "not riding");
    const bool horse = std::strcmp(class_name, "actors.horse") == 0;
    d->give("in_press W");
    if (horse) d->give("in_press LSHIFT");
    const char* steering = nullptr;
    *nearest = hunt_flat_distance(where(v), point);
    int still = 0;            // frames in a row it stood still
    vec3 last = where(v);
    for (int i = 0; i < frames_of(seconds); ++i) {
        const vec3 now = where(v);
        *nearest = std::fmin(*nearest, hunt_flat_distance(now, point));
        still = hunt_flat_distance(now, last) < standing_step ? still + 1 : 0;
        last = now;
        if (stalled > 0.0f && still > frames_of(stalled)) break;
        steer(wrap(std::atan2(-(point.x - now.x), -(point.z - now.z)) / radians - heading(v)), 10.0f, &steering);
        d->run(1);
    }
    steer(0.0f, 10.0f, &steering);
    d->give("in_release W");
    if (horse) d->give("in_release LSHIFT");
    d->run(1);
    return true;
}

bool move_driver_t::ride(const char* class_name, ride_report_t* r, f32 forward_seconds)
{
    if (!mount(class_name)) return false;
    const bool horse = std::strcmp(class_name, "actors.horse") == 0;
    vehicle_t* v = vehicle(class_name);

    // Forward: the vehicle and the camera go on over the ground, and the camera looks the way the
    // vehicle goes. The rider keeps it headed for the middle of the area, as a person keeps to
    // the open ground, steering when it heads more than 15 degrees off.
    view_place_t start, end;
    if (!viewpos(&start)) return failed("viewpos");
    const vec3 from = where(v);
    vec3 lo, hi;
    const bool bounded = map_bounds(&lo, &hi);
    const vec3 middle = (lo + hi) * 0.5f;
    d->give("in_press W");
    if (horse) d->give("in_press LSHIFT");
    const char* steering = nullptr;
    const int forward_frames = frames_of(forward_seconds);
    const int camera_every = frames_of(0.5f);
    const f32 open_ground = 0.4f * 0.5f * std::fmin(hi.x - lo.x, hi.z - lo.z);   // steered beyond this from the middle
    vec3 late = from, before = from;
    view_place_t seen = start;
    for (int i = 0; i < forward_frames; ++i) {
        const vec3 now = where(v);
        r->ridden += along(before, now, heading(v));
        before = now;
        if (i == forward_frames - frames_of(0.5f)) late = now;
        if (i > 0 && i % camera_every == 0) {
            view_place_t at;
            if (!viewpos(&at)) return failed("viewpos");
            r->camera_moved += hunt_flat_distance(seen.position, at.position);
            seen = at;
        }
        const f32 want = std::atan2(-(middle.x - now.x), -(middle.z - now.z)) / radians;
        // The last second straight on, where the camera's look is measured against the way gone.
        const bool far = bounded && hunt_flat_distance(now, middle) > open_ground && i < forward_frames - frames_of(1.0f);
        steer(far ? wrap(want - heading(v)) : 0.0f, 15.0f, &steering);
        d->run(1);
    }
    if (!viewpos(&end)) return failed("viewpos");
    r->camera_moved += hunt_flat_distance(seen.position, end.position);
    r->ridden += along(before, where(v), heading(v));
    steer(0.0f, 15.0f, &steering);
    d->give("in_release W");
    if (horse) d->give("in_release LSHIFT");
    d->run(1);
    const vec3 went_to = where(v);
    const f32 went = std::atan2(-(went_to.x - late.x), -(went_to.z - late.z)) / radians;
    r->ahead_error = std::fabs(wrap(end.angles.y - went));
    if (r->ridden < 500.0f || r->camera_moved < 500.0f) {
        char why[96];
        std::snprintf(why, sizeof why, "%.0f units ridden, the camera %.0f", static_cast<double>(r->ridden),
                      static_cast<double>(r->camera_moved));
        return failed("the ride forward", why);
    }
    if (r->ahead_error > 30.0f) {
        char why[96];
        std::snprintf(why, sizeof why, "the camera looks %.0f degrees off the way ridden", static_cast<double>(r->ahead_error));
        return failed("the way ahead", why);
    }

    // Steering: the heading turns left with A, right with D, forward held.
    const auto steer = [&](const char* key, f32* turned) {
        const f32 before = heading(v);
        const bool held = hold({"W", key}, steer_seconds, nullptr, nullptr);
        *turned = wrap(heading(v) - before);
        return held;
    };
    if (!steer("A", &r->left_turn)) return false;
    if (!(r->left_turn > 10.0f)) return failed("the left turn", std::to_string(r->left_turn) + " degrees");
    if (!steer("D", &r->right_turn)) return false;
    if (!(r->right_turn < -10.0f)) return failed("the right turn", std::to_string(r->right_turn) + " degrees");

    // The brake: forward once more, then S; the vehicle slows down or backs.
    if (!hold({"W"}, 1.0f, nullptr, nullptr)) return false;
    const int sample = frames_of(0.25f);
    vec3 a = where(v);
    d->run(sample);
    r->speed_before_brake = speed_along(a, where(v), heading(v), 0.25f);
    d->give("in_press S");
    d->run(frames_of(brake_seconds) - sample);
    a = where(v);
    d->run(sample);
    r->speed_after_brake = speed_along(a, where(v), heading(v), 0.25f);
    d->give("in_release S");
    d->run(1);
    if (!(r->speed_after_brake < r->speed_before_brake * 0.5f)) {
        char why[96];
        std::snprintf(why, sizeof why, "%.0f units/s before, %.0f after", static_cast<double>(r->speed_before_brake),
                      static_cast<double>(r->speed_after_brake));
        return failed("the brake", why);
    }

    // Off, once it stands.
    r->off = get_off(class_name);
    return r->off;
}

bool move_driver_t::get_off(const char* class_name)
{
    vehicle_t* v = vehicle(class_name);
    const hunter_t* h = d->hunter();
    if (!v || !h || !h->vehicle) return failed("the dismount", "not riding");
    std::string refused;
    for (int attempt = 0; attempt < dismount_attempts; ++attempt) {
        if (attempt > 0) {
            // No room where he would step off: on a little, as a rider looks for a free spot.
            d->give("in_press W");
            d->run(frames_of(1.0f));
            d->give("in_release W");
        }
        vec3 last = where(v);
        for (int i = 0; i < frames_of(settle_seconds); i += 10) {
            d->run(10);
            const vec3 now = where(v);
            const f32 speed = hunt_flat_distance(last, now) * static_cast<f32>(frames_per_second) / 10.0f;
            last = now;
            if (speed < stopped_speed) break;
        }
        d->run(30);
        ghudhdl_t* hud = ghudhdl_of(d->bridge());
        if (hud) hud->message_text[0] = 0;
        d->tap("ENTER");
        d->run(2);
        const hunter_t* w = d->hunter();
        if (w && w->vehicle && w->vehicle_state < 0) {
            if (!d->run_until([this] { const hunter_t* r = d->hunter(); return r && !r->vehicle && !r->is_dead(); },
                              mount_frames))
                return failed("the dismount", "it began and did not end");
            d->run(30);
            return true;
        }
        refused += refused.empty() ? "" : ", ";
        refused += hud && hud->message_text[0] ? hud->message_text : "no message";
    }
    return failed("the dismount", "refused: " + refused);
}

bool move_driver_t::walk_off(f32 distance, f32* walked, f32 seconds)
{
    failure.clear();
    *walked = 0.0f;
    view_place_t start;
    if (!viewpos(&start)) return failed("viewpos");
    // W, S, A and D where he stands; then, as one who finds himself boxed in looks round for the
    // way out, W after each turn of the view by 45 degrees, once round.
    std::string tried;
    const auto walk = [&](const char* key, const char* named) {
        view_place_t to;
        d->give(std::string("in_press ") + key);
        const int every = frames_of(0.25f);
        f32 farthest = 0.0f;
        for (int i = 0; i < frames_of(seconds); i += every) {
            d->run(every);
            if (!viewpos(&to)) break;
            farthest = std::fmax(farthest, hunt_flat_distance(start.position, to.position));
            if (farthest >= distance) break;
        }
        d->give(std::string("in_release ") + key);
        d->run(10);
        *walked = std::fmax(*walked, farthest);
        char step[64];
        std::snprintf(step, sizeof step, "%s%s %.0f", tried.empty() ? "" : ", ", named, static_cast<double>(farthest));
        tried += step;
        return *walked >= distance;
    };
    for (const char* key : {"W", "S", "A", "D"})
        if (walk(key, key)) return true;
    for (int turn = 1; turn < 8; ++turn) {
        d->turn(45.0f, 0.0f);
        d->run(2);
        const std::string named = "W turned " + std::to_string(45 * turn);
        if (walk("W", named.c_str())) return true;
    }
    return failed("the walk away", tried + " units from where he stood");
}

bool move_driver_t::ride_off(const char* class_name, f32 distance, f32* went, f32 seconds)
{
    failure.clear();
    *went = 0.0f;
    vehicle_t* v = vehicle(class_name);
    const hunter_t* h = d->hunter();
    if (!v || !h || !h->vehicle) return failed("the ride off", "not riding");
    const vec3 from = where(v);
    // W held; where the vehicle is held for a second (against what stands in its way), a rider
    // backs off with S until it has gone back a length, or two seconds have passed, or it is
    // held there too; then the bike goes on turning aside with W, the horse turns in place
    // (it turns slowly at a walk), left the first time, right the next, for two seconds, and
    // straight on again.
    const bool horse = std::strcmp(class_name, "actors.horse") == 0;
    int stalls = 0;
    const int frames = frames_of(seconds);
    int i = 0;
    const auto step = [&] {
        d->run(1);
        ++i;
        *went = std::fmax(*went, hunt_flat_distance(from, where(v)));
    };
    stall_watch_t watch(from, frames_of(1.0f));
    d->give("in_press W");
    while (i < frames && *went < distance) {
        step();
        if (!watch.held(where(v))) continue;
        const char* turn = stalls++ % 2 == 0 ? "A" : "D";
        d->give("in_release W");
        d->give("in_press S");
        const vec3 stuck = where(v);
        stall_watch_t backing(stuck, frames_of(0.5f));
        for (int k = 0; k < frames_of(2.0f) && hunt_flat_distance(stuck, where(v)) < backing_off; ++k) {
            step();
            if (k > frames_of(0.5f) && backing.held(where(v))) break;
        }
        d->give("in_release S");
        if (!horse) d->give("in_press W");
        d->give(std::string("in_press ") + turn);
        for (int k = 0; k < frames_of(2.0f) && *went < distance; ++k) step();
        d->give(std::string("in_release ") + turn);
        if (horse) d->give("in_press W");
        watch.reset(where(v));
    }
    d->give("in_release W");
    d->run(1);
    if (*went >= distance) return true;
    char why[96];
    std::snprintf(why, sizeof why, "%.0f units from where it stood, %d times stopped", static_cast<double>(*went), stalls);
    return failed("the ride off", why);
}
