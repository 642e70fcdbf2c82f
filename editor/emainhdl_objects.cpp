// The editor main window's objects: the world built from the mission, placement, drags,
// deletion, the labels and lines over the 3D view, the overview map's marker and the object list.
//
// Positions on the screen are reference coordinates with y growing upward, as the pointer, the
// rectangles and the camera's projection give them. The camera looks down with north (-z) at the
// top of the screen, so around an icon a direction (x, z) points to (x, -z) on the screen. The
// overview map spans its area's world window ("map_lim", whose top edge the shipped areas put on
// their north edge), so the wind (x, z) points to (x, -z) there too, or wherever another window
// turns it. Only the marker's move_to takes a top edge growing downward; it is converted there.
#include "editor/emainhdl.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "editor/mission_file.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/checked_format.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/map_window.h"
#include "module/base/mission_area.h"
#include "module/base/mission_values.h"
#include "module/base/whole_number.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/entity_proc.h"
#include "tolv/gfx_line.h"
#include "tolv/lcl.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"
#include "tolv/vtext.h"
#include "world/world.h"

namespace {

constexpr const char* support_script = "/scripts/helpers/edit_support.esc";
constexpr const char* game_def_path = "/defs/game.def";
constexpr const char* container_def_path = "/defs/containers.def";
constexpr u32 def_flags = 0xa00;              // resource flags of a definition file
constexpr u32 nodes_per_block = 16;

// Views of "/ui/emain.esc" the objects' half uses besides the area view and the object list.
constexpr u32 map_view = 10;                  // the overview map's rectangle
constexpr u32 map_image_view = 20;            // receives the area's map picture
constexpr u32 marker_view = 30;               // the camera's marker on the map
constexpr u32 map_group_view = 40;            // shown only when the area has a picture
constexpr u32 drag_views[] = {90, 400};       // inactive while something is dragged
constexpr u32 select_view = 100;
constexpr u32 camera_level_view = 210;        // the camera level the world opens at
constexpr u32 panel_button_view = 300;
constexpr u32 list_panel_view = 460;

constexpr f32 navigation_reach_sq = 1000000.0f;   // an animal moved this far by the navigation is refused
constexpr f32 start_trace_reach = 100.0f;          // a start position's ground is traced this far up and down
constexpr f32 start_least_normal_y = 0.7f;         // a start position needs ground at most ~45 degrees steep
constexpr f32 wind_reach = 50.0f;                  // map centre to the wind marker's centre
constexpr f32 barb_length = 8.0f;
constexpr f32 barb_cos = 0.8660254f;               // barbs 30 degrees off the line
constexpr f32 barb_sin = 0.5f;
constexpr f32 least_circle = 50.0f;                // world units: smaller circles are drawn this big
constexpr f32 circle_segments_per_unit = 0.02f;
constexpr i32 most_circle_segments = 128;
constexpr f32 tau = 6.28318531f;
constexpr f32 label_reach = 1024.0f;               // a name may run this far beside its icon
constexpr f32 label_height = 768.0f;
constexpr f32 label_gap = 4.0f;                    // between the icon's top and its name

constexpr u32 arrow_colour = 0xFF0000FF;
constexpr u32 bond_colour = 0xFF00FF00;
constexpr u32 script_point_colour = 0xFFFFFF00;
constexpr u32 checkpoint_colour = 0xFF00FFFF;
constexpr u32 mate_colour = 0xFFFFFF00;
constexpr u32 wind_colour = 0xFFFFFFFF;

constexpr u32 marker_commands = 64;               // room the AI markers' draw list is made with
constexpr u32 marker_points = 2048;
constexpr f32 marker_cross = 4.0f;                 // reference units: half a marker point's cross

constexpr u32 list_kind_shift = 24;                // an object list item's data: kind, then ordinal
constexpr u32 list_ordinal_mask = 0xFFFFFF;
constexpr const char* no_name = "unspecified";

// The world sections walked when the world is built, in their order; those of keys get made only.
constexpr const char* build_sections[] = {"gear",       "goals",           "animals", "script_points", "start_positions",
                                          "containers", "ambient_animals", "trails",  "checkpoints"};

const f32 facing[3] = {0.0f, 0.0f, -1.0f};

bool same_name(const char* a, const char* b)
{
    return a && b && strcasecmp(a, b) == 0;
}

// The text a name shows as in mark-up: a backslash before "<" and "\" so that nothing of a name
// is read as a tag or a style.
void markup_name(const char* name, char* out, size_t size)
{
    size_t n = 0;
    for (const char* c = name; *c && n + 2 < size; ++c) {
        if (*c == '<' || *c == '\\') out[n++] = '\\';
        out[n++] = *c;
    }
    out[n] = '\0';
}

// What a node shows as its name: the record's "name", else its object name; none for kind 3.
const char* node_name(const edit_node_t* node)
{
    if (!node->record) return nullptr;
    const char* name = node->record->get_value("name");
    return name && *name ? name : node->record->get_name();
}

f32 centre_x(const ui_rect_t& r)
{
    return (r.left + r.right) * 0.5f;
}
f32 centre_y(const ui_rect_t& r)
{
    return (r.top + r.bottom) * 0.5f;
}
ui_rect_t square(f32 x, f32 y, f32 half)
{
    ui_rect_t r;
    r.left = x - half;
    r.right = x + half;
    r.top = y + half;
    r.bottom = y - half;
    return r;
}
bool overlaps_screen(const ui_rect_t& r)
{
    return r.right >= 0.0f && r.left <= ui_ref_width && r.top >= 0.0f && r.bottom <= ui_ref_height;
}

// A direction of the ground plane: unit, y 0; (0, 0, -1) when it has no length there.
vec3 level_direction(const vec3& d)
{
    vec3 flat(d.x, 0.0f, d.z);
    if (flat.length_sq() < 0.01f * 0.01f) return vec3(facing[0], facing[1], facing[2]);
    (void)flat.normalize();
    return flat;
}

env_processor_t* environment_of(const game_bridge_t* bridge)
{
    c_item_t* item = bridge ? bridge->get(slot_environment) : nullptr;
    return item ? dynamic_cast<env_processor_t*>(entity_of(item)) : nullptr;
}

entity_base_t* entity_in(c_item_t* item)
{
    return item ? entity_of(item) : nullptr;
}

// The editor's line drawing into the UI's render context. The lines are laid out in reference
// coordinates and drawn into the scene just in front of the editor camera, along the rays through
// their pixels, so that they show where the pixels are. The frame of lines is the scene's when one
// is open, else one opened for the overlay and closed after it.
class overlay_lines_t {
public:
    explicit overlay_lines_t(const edit_starter_t* eye) : cam(eye)
    {
        const ui_context_t* ui = ui_context();
        const game_bridge_t* bridge = game_get_bridge();
        distance = (bridge && bridge->near_clip > 0.0f ? bridge->near_clip : 1.0f) * 2.0f;
        context = gfx_frame_context();
        if (!context && ui && ui->fbuffer) {
            gfx_frame_begin(ui->fbuffer);
            context = ui->fbuffer;
            opened = true;
        }
    }
    ~overlay_lines_t()
    {
        if (opened) gfx_frame_end();
    }
    overlay_lines_t(const overlay_lines_t&) = delete;
    overlay_lines_t& operator=(const overlay_lines_t&) = delete;

    void line(f32 x0, f32 y0, f32 x1, f32 y1, u32 colour) const
    {
        vec3 from, to;
        if (!context || !cam || !cam->unproject_point(x0, y0, distance, &from) ||
            !cam->unproject_point(x1, y1, distance, &to))
            return;
        (void)gfx_line_plain(context, &from, &to, colour);
    }
    // A line with two barbs at its tip, each barb_length long and 30 degrees off the line.
    void arrow(f32 x0, f32 y0, f32 x1, f32 y1, u32 colour) const
    {
        line(x0, y0, x1, y1, colour);
        f32 dx = x0 - x1, dy = y0 - y1;
        const f32 length = std::sqrt(dx * dx + dy * dy);
        if (length <= 0.0f) return;
        dx /= length;
        dy /= length;
        line(x1, y1, x1 + barb_length * (dx * barb_cos - dy * barb_sin), y1 + barb_length * (dx * barb_sin + dy * barb_cos),
             colour);
        line(x1, y1, x1 + barb_length * (dx * barb_cos + dy * barb_sin), y1 + barb_length * (-dx * barb_sin + dy * barb_cos),
             colour);
    }
    // A strip through pixels (x, y of each point; z, the distance ahead, 0 or less for a point
    // behind the camera, which leaves the strip out).
    void strip(vec3* pixels, i32 count, u32 colour) const
    {
        if (!context || !cam || count < 2) return;
        for (i32 i = 0; i < count; ++i)
            if (pixels[i].z <= 0.0f || !cam->unproject_point(pixels[i].x, pixels[i].y, distance, &pixels[i])) return;
        (void)gfx_line_strip(context, pixels, count, colour);
    }

private:
    const edit_starter_t* cam;          // borrowed: the editor camera, or null (nothing is drawn)
    f32 distance = 2.0f;                // world units ahead of the camera the lines lie at
    gfx_fbuffer_t* context = nullptr;   // borrowed: the frame the lines go into, null for none
    bool opened = false;                // the frame was opened here
};

// The draw commands entities handed the editor, through the camera: strips in runs of at most
// most_circle_segments + 1 points (each run from the last point of the one before), lines by
// their pairs, markers as small crosses.
void draw_commands(const overlay_lines_t& lines, const edit_starter_t* cam, const edit_draw_list_t& list)
{
    constexpr u32 run = most_circle_segments + 1;
    vec3 seen[run];
    for (u32 c = 0; c < list.cmd_count; ++c) {
        const edit_draw_cmd_t& cmd = list.cmds[c];
        const vec3* points = list.points_of(&cmd);
        switch (cmd.kind) {
        case edit_draw_kind_t::strip:
            for (u32 first = 0; first + 1 < cmd.count; first += run - 1) {
                const u32 n = cmd.count - first < run ? cmd.count - first : run;
                cam->project_points(points + first, seen, n);
                lines.strip(seen, static_cast<i32>(n), cmd.colour);
            }
            break;
        case edit_draw_kind_t::lines:
            for (u32 i = 0; i + 1 < cmd.count; i += 2) {
                cam->project_points(points + i, seen, 2);
                lines.strip(seen, 2, cmd.colour);
            }
            break;
        case edit_draw_kind_t::markers:
            for (u32 i = 0; i < cmd.count; ++i) {
                cam->project_points(points + i, seen, 1);
                if (seen[0].z <= 0.0f) continue;
                lines.line(seen[0].x - marker_cross, seen[0].y, seen[0].x + marker_cross, seen[0].y, cmd.colour);
                lines.line(seen[0].x, seen[0].y - marker_cross, seen[0].x, seen[0].y + marker_cross, cmd.colour);
            }
            break;
        }
    }
}

// Object list order: kinds apart by kind, one kind by name without regard to case.
i32 compare_list_items(const ui_list_t* list, u32 a, u32 b)
{
    ui_list_item_t first, second;
    first.mask = second.mask = ui_item_text | ui_item_data;
    if (!list->get_item(a, &first) || !list->get_item(b, &second)) return 0;
    const u32 kind_a = first.data >> list_kind_shift, kind_b = second.data >> list_kind_shift;
    if (kind_a != kind_b) return kind_a < kind_b ? -1 : 1;
    return strcasecmp(first.text, second.text);
}

}  // namespace

// ---- Nodes ------------------------------------------------------------------------------------

namespace {

// Gives a node's editor entity back: a clone of its own is destroyed in the world, the area's
// start entity is only let go.
void release_entity(edit_node_t* node)
{
    if (!node->entity) return;
    if (node->flags & edit_flag_entity) {
        entity_base_t* entity = entity_in(node->entity);
        if (entity && entity->proc) (void)entity->proc->destroy_eblock(node->entity);
        item_ref_reset(&node->entity);
    }
    node->entity = nullptr;
}

}  // namespace

void emainhdl_t::release_objects()
{
    for (auto* node = static_cast<edit_node_t*>(objects.first()); node;
         node = static_cast<edit_node_t*>(objects.next(node)))
        release_entity(node);
    objects.remove_all();
    pending_delete = nullptr;
    drag = nullptr;
    labels.clear();
    label_used = 0;
    markers.release();
    item_ref_reset(&support);   // the helpers stay in the world, which holds them
}

edit_node_t* emainhdl_t::add_node(i32 kind, def_obj_t* record, bool in_kind_order)
{
    const edit_kind_t* row = edit_kind_of(kind);
    if (!row) return nullptr;
    if (objects.get_record_size() == 0 && !objects.init_mm(sizeof(edit_node_t), nodes_per_block, &node_pool)) {
        error("[emainhdl_t] the object list cannot be set up");
        return nullptr;
    }
    const edit_node_t* before = nullptr;
    if (in_kind_order) {
        for (auto* n = static_cast<const edit_node_t*>(objects.first()); n && !before;
             n = static_cast<const edit_node_t*>(objects.next(n)))
            if (n->kind > kind) before = n;
    }
    auto* node = static_cast<edit_node_t*>(objects.insert_before(before));
    if (!node) return nullptr;
    node->kind = static_cast<u8>(kind);
    node->flags = row->flags;
    node->record = record;
    return node;
}

bool emainhdl_t::make_entity(edit_node_t* node)
{
    const edit_kind_t* row = edit_kind_of(node->kind);
    if (!row || !(row->flags & edit_flag_entity)) return true;
    game_bridge_t* bridge = game_get_bridge();
    game_world_t* world = bridge ? bridge->owning_world() : nullptr;
    c_item_t* item = world ? world->clone_block(row->entity_script) : nullptr;
    if (!item) {
        error("cannot clone/init %s", row->entity_script);
        return false;
    }
    host->ci_inc_refs(item);
    node->entity = item;
    node->entity_update = 1;
    return true;
}

void emainhdl_t::update_entities(bool all_containers)
{
    res_lock_t games(game_def_path, def_flags);
    res_lock_t containers(container_def_path, def_flags);
    for (auto* node = static_cast<edit_node_t*>(objects.first()); node;
         node = static_cast<edit_node_t*>(objects.next(node))) {
        if (!node->record || !node->entity || !(node->flags & edit_flag_entity)) continue;
        if (!node->entity_update && !(all_containers && node->kind == mission_kind_container)) continue;
        // A record not yet given its type by its dialog has nothing to show: its entity takes it
        // once the dialog has given it one (a new animal's load writes its "score" and "weight",
        // which the hunt reads).
        entity_base_t* entity = entity_in(node->entity);
        bool taken = true;
        if (node->kind == mission_kind_container) {
            edit_container_t* container = edit_container_of(entity);
            taken = *node->record->get_dvalue("type", "") != '\0';
            if (container && taken) (void)container->set_container(node->record, containers.get<def_pool_t>());
        } else if (auto* animal = dynamic_cast<ai_editor_animal_t*>(entity)) {
            taken = games.data && *node->record->get_dvalue("species", "");
            if (taken) (void)animal->load(node->record, games.get<def_pool_t>());
        }
        if (taken) node->entity_update = 0;
    }
}

void emainhdl_t::update_containers()
{
    update_entities(true);
}

bool emainhdl_t::node_position(const edit_node_t* node, vec3* out) const
{
    if (node->record) return node->record->get_point("position", &out->x);
    const auto* spatial = dynamic_cast<const object_e*>(entity_in(node->entity));
    if (!spatial) return false;
    *out = spatial->position;
    return true;
}

bool emainhdl_t::holds(const edit_node_t* node) const
{
    for (auto* n = static_cast<const edit_node_t*>(objects.first()); n; n = static_cast<const edit_node_t*>(objects.next(n)))
        if (n == node) return true;
    return false;
}

// ---- Building the world -----------------------------------------------------------------------

bool emainhdl_t::build_world()
{
    if (world_built) return true;
    if (!mission) {
        error("[emainhdl_t::build_world] no mission is open");
        return false;
    }
    // Opening adds the sections a mission lacks, "general" among them; one made so has no area.
    def_obj_t* general = mission->find("general");
    if (!general || !general->get_value("area")) {
        error("cannot find general section");
        return false;
    }
    // A name the level refuses is said with the file, and names no area: looked up as a path it
    // would find another object of the game definitions.
    const char* area_name = general->get_dvalue("area", "");
    (void)area_name_usable(mission);
    res_lock_t games(game_def_path, def_flags);
    char area_path[128];
    (void)v_snprintf0(area_path, sizeof area_path, "map_areas.%s", area_name);
    const def_obj_t* area = mission_area(games.get<def_pool_t>(), area_name);
    if (!area) {
        error("cannot find %s", area_path);
        return false;
    }
    game_bridge_t* bridge = game_get_bridge();
    game_world_t* world = bridge ? bridge->owning_world() : nullptr;
    if (!world) {
        error("[emainhdl_t::build_world] no world runs");
        return false;
    }
    item_ref_reset(&support);
    support = world->clone_block(support_script);
    if (!support) {
        error("cannot clone/init %s", support_script);
        return false;
    }
    host->ci_inc_refs(support);

    // The overview map's picture and the world rectangle it covers.
    const char* picture = area->get_dvalue("map_shd_ui", "");
    has_map = false;
    if (ui_view_t* group = view_of(map_group_view)) group->show(*picture != '\0');
    if (*picture) {
        has_map = map_window_read(area, map_lim, "emainhdl_t") && map_lim[1] != map_lim[0] && map_lim[3] != map_lim[2];
        char markup[160];
        (void)v_snprintf0(markup, sizeof markup, "<img src=%s xscale=stretch yscale=stretch>", picture);
        if (ui_view_t* holder = view_of(map_image_view)) (void)holder->set_value("value", markup);
    }
    set_wind(wind, false);   // its marker on the map as the area's window turns it

    const char* folder = area->get_dvalue("path", "");
    char path[160];
    if (ai_environment_t* ai = ai_environment_of(bridge)) {
        (void)ai->load_sectors(folder);
        (void)v_snprintf0(path, sizeof path, "%s/areas.ai", folder);
        (void)ai->load_areas(path);
    }
    game_splash_text("@@sp_loading0@@", true);
    (void)v_snprintf0(path, sizeof path, "%s/world.esc", folder);
    (void)world->spawn_script(folder, path, bridge_mode_editor);

    if (!area->get_bool("weather_off", false)) {
        game_splash_text("@@sp_loading1@@", true);
        if (env_processor_t* env = environment_of(bridge)) {
            env->load_params(area, area->find("weather.clear"), wind);
            // The hour the level takes from the mission (its numbers were held when it opened).
            env->set_time_of_day(mission_time_hour(general, static_cast<f32>(mission_start_time)));
            env->time_frozen = true;   // the editor shows the mission's hour; its clock stands
        }
    }

    game_splash_text("@@sp_loading2@@", true);
    for (const char* name : build_sections) {
        def_obj_t* section = mission->find(name, -1, true);
        i32 kind = -1;
        for (const edit_kind_t& row : edit_kinds)
            if (row.section && std::strcmp(row.section, name) == 0) kind = row.kind;
        if (!section || kind < 0) continue;
        for (i32 i = 0; i < section->count(); ++i) {
            edit_node_t* node = add_node(kind, section->get(i), false);
            if (node && !make_entity(node)) objects.remove(node);
        }
    }
    for (const vptrlist_node_t* n = bridge->player_starts.first(); n; n = n->next) {
        if (edit_node_t* node = add_node(mission_kind_area_start, nullptr, false))
            node->entity = static_cast<c_item_t*>(n->data);
    }
    // The AI markers' list is sized once; a short memory leaves it to grow on its first frame.
    (void)markers.reserve(marker_commands, marker_points);
    start_camera(bridge);
    press(camera_level_view);
    press(panel_button_view);
    if (ui_view_t* panel = view_of(list_panel_view)) panel->show(false);
    press(select_view);
    world_built = true;
    update_containers();
    refresh_object_list(false);
    draw_labels();
    // The loading screen says it is done and goes: no avatar comes to take it away, and left up
    // it would lie across the bottom of the editor and of every dialog and screen shown over it.
    game_splash_text("@@sp_loading4@@", true);
    game_hide_splash();
    message("editor world built: %u objects", objects.get_count());
    return true;
}

void emainhdl_t::start_camera(const game_bridge_t* bridge)
{
    edit_starter_t* cam = camera();
    if (!cam) return;
    // The box of what the hunter meets: animals and script points do not count, nor a place off
    // the area's map (a damaged mission's position held at the range's edge), which would open
    // the camera at the map's rim, away from every object.
    const auto on_map = [this](const vec3& p) {
        if (!has_map) return true;
        return p.x >= std::fmin(map_lim[0], map_lim[1]) && p.x <= std::fmax(map_lim[0], map_lim[1]) &&
               p.z >= std::fmin(map_lim[2], map_lim[3]) && p.z <= std::fmax(map_lim[2], map_lim[3]);
    };
    vec3 lo, hi;
    bool spanned = false;
    for (auto* node = static_cast<const edit_node_t*>(objects.first()); node;
         node = static_cast<const edit_node_t*>(objects.next(node))) {
        if (!node->record || node->kind == mission_kind_animal || node->kind == mission_kind_script_point) continue;
        vec3 p;
        if (!node->record->get_point("position", &p.x) || !on_map(p)) continue;
        if (!spanned) {
            lo = hi = p;
            spanned = true;
        }
        lo = vec3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = vec3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    if (spanned) {
        cam->position.x = (lo.x + hi.x) * 0.5f;
        cam->position.z = (lo.z + hi.z) * 0.5f;
    } else if (const auto* start = bridge && bridge->player_starts.first()
                                       ? dynamic_cast<const object_e*>(entity_in(
                                             static_cast<c_item_t*>(bridge->player_starts.first()->data)))
                                       : nullptr) {
        // Nothing spans the box: the hunter's own start of the area, else the map's middle.
        cam->position.x = start->position.x;
        cam->position.z = start->position.z;
    } else if (has_map) {
        cam->position.x = (map_lim[0] + map_lim[1]) * 0.5f;
        cam->position.z = (map_lim[2] + map_lim[3]) * 0.5f;
    }
    cam->place_camera();
}

// ---- Placing ----------------------------------------------------------------------------------

bool emainhdl_t::pick_position(f32 x, f32 y, i32 kind, vec3* out, const def_obj_t* record) const
{
    const edit_starter_t* cam = camera();
    vec3 ground;
    if (!out || !cam || !cam->pick_ground(x, y, &ground)) return false;
    game_bridge_t* bridge = game_get_bridge();
    if (kind == mission_kind_animal) {
        const u8 category = record && record->get_bool("mountain_animal", false) ? 2 : 1;
        if (const ai_environment_t* ai = ai_environment_of(bridge)) {
            vec3 placed;
            bool inside = false;
            if (!ai->place_on_navigation(ground, &placed, &inside, category) || !inside) return false;
            if ((placed - ground).length_sq() >= navigation_reach_sq) return false;
            ground = placed;
        }
    } else if (kind == mission_kind_start_position) {
        game_world_t* world = bridge ? bridge->owning_world() : nullptr;
        if (world) {
            const vec3 from = ground + vec3(0.0f, start_trace_reach, 0.0f);
            const vec3 to = ground - vec3(0.0f, start_trace_reach, 0.0f);
            const cd_filter_t filter{&cd_filter_by_mode, 0};
            const u16 matters[] = {0xffff};
            const cd_hit_t* hit = phys_trace(world->physics(), &from, &to, &filter, matters, 1, 0);
            if (hit && hit->normal.y < start_least_normal_y) return false;
        }
    }
    *out = ground;
    return true;
}

def_obj_t* emainhdl_t::new_object(f32 x, f32 y, i32 kind)
{
    const edit_kind_t* row = edit_kind_of(kind);
    if (!mission || !row || !row->section) {
        error("[emainhdl_t::new_object] no object of kind %d can be placed", kind);
        return nullptr;
    }
    vec3 at;
    if (!pick_position(x, y, kind, &at, nullptr)) {
        game_messagebox("@@e_ma_invposcaption@@", "@@e_ma_invpostext@@", 2, 1, 0);
        return nullptr;
    }
    // A mission holds one start position: the old one goes once the new place is taken.
    if (kind == mission_kind_start_position) {
        auto* node = static_cast<edit_node_t*>(objects.first());
        while (node) {
            auto* next = static_cast<edit_node_t*>(objects.next(node));
            if (node->kind == mission_kind_start_position) delete_object(node);
            node = next;
        }
    }
    edit_node_t* node = add_node(kind, nullptr, true);
    if (!node) return nullptr;
    if (!make_entity(node)) {
        objects.remove(node);
        draw_labels();
        game_messagebox("@@e_ma_invposcaption@@", "@@e_ma_invpostext@@", 2, 1, 0);
        return nullptr;
    }
    def_obj_t* record = new_record(kind, &at.x);
    if (!record) {
        release_entity(node);
        objects.remove(node);
        draw_labels();
        return nullptr;
    }
    node->record = record;
    update_entities(false);
    draw_labels();
    refresh_object_list(true);
    return record;
}

// ---- Deleting ---------------------------------------------------------------------------------

void emainhdl_t::clear_references(i32 kind, const char* name)
{
    if (kind == mission_kind_trail) {
        // The bonded trails become anchors.
        if (def_obj_t* trails = mission->find("trails")) {
            for (i32 i = 0; i < trails->count(); ++i) {
                def_obj_t* trail = trails->get(i);
                if (same_name(trail->get_value("bond"), name)) (void)trail->set_value("bond", "-");
            }
        }
        return;
    }
    if (kind != mission_kind_animal && kind != mission_kind_script_point) return;
    // An animal's mate, and the script commands of every animal that name the object.
    def_obj_t* animals = mission->find("animals");
    for (i32 i = 0; animals && i < animals->count(); ++i) {
        def_obj_t* animal = animals->get(i);
        if (kind == mission_kind_animal && same_name(animal->get_value("mate"), name)) (void)animal->remove("mate");
        def_obj_t* script = animal->find("script");
        for (i32 c = 0; script && c < script->count(); ++c) {
            def_obj_t* command = script->get(c);
            if (same_name(command->get_value("param"), name)) (void)command->remove("param");
        }
    }
}

void emainhdl_t::delete_object(edit_node_t* node)
{
    if (!node || node->kind == mission_kind_area_start || !holds(node)) return;
    if (pending_delete == node) pending_delete = nullptr;
    if (drag == node) drag = nullptr;
    release_entity(node);
    if (def_obj_t* record = node->record; record && mission) {
        const edit_kind_t* row = edit_kind_of(node->kind);
        char name[128];
        (void)v_snprintf0(name, sizeof name, "%s", record->get_name());
        clear_references(node->kind, name);
        if (def_obj_t* section = row && row->section ? mission->find(row->section) : nullptr)
            (void)section->remove_object(record);
    }
    objects.remove(node);
    draw_labels();
    refresh_object_list(true);
}

// ---- Picking and the mouse --------------------------------------------------------------------

edit_node_t* emainhdl_t::pick_object(f32 x, f32 y, bool handle) const
{
    for (auto* node = static_cast<edit_node_t*>(objects.first()); node;
         node = static_cast<edit_node_t*>(objects.next(node))) {
        if (handle) {
            if ((node->flags & edit_flag_turns) && node->handle.contains(x, y)) return node;
        } else if (node->label.contains(x, y)) {
            return node;
        }
    }
    return nullptr;
}

void emainhdl_t::set_drag_views(bool active)
{
    for (u32 id : drag_views)
        if (ui_view_t* v = view_of(id)) v->activate(active);
}

f32 emainhdl_t::map_right_per_x() const
{
    return has_map && map_lim[1] < map_lim[0] ? -1.0f : 1.0f;
}

f32 emainhdl_t::map_up_per_z() const
{
    return has_map && map_lim[3] > map_lim[2] ? 1.0f : -1.0f;
}

void emainhdl_t::set_wind(const vec3& direction, bool write)
{
    wind = level_direction(direction);
    wind_marker = square(map_centre_x + wind_reach * wind.x * map_right_per_x(),
                         map_centre_y + wind_reach * wind.z * map_up_per_z(), edit_icon_half);
    if (!write || !mission) return;
    if (def_obj_t* general = mission->find("general")) (void)general->set_point("wind_dir", &wind.x);
}

void emainhdl_t::ask_delete(edit_node_t* node)
{
    pending_delete = node;
    char question[256];
    (void)lcl_translate("@@e_ma_deletequestion@@", question, sizeof question);
    const char* name = node->record ? node->record->get_dvalue("name", "") : "";
    char text[512];
    (void)checked_format(text, sizeof text, "%s - %s", {question, *name ? name : "@@g_mu_unnamed@@"});
    game_messagebox("@@e_ma_deletecaption@@", text, 4, 1, 0);
}

bool emainhdl_t::handle_objects(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    if (!view || view->id != area_view || !param || !mission) return false;
    const f32 x = param->mouse.x, y = param->mouse.y;
    const u8 buttons = param->mouse.buttons;
    if (code == ui_act_mouse_down) {
        if (!(buttons & ui_mouse_first) || tool != edit_tool_select) return false;
        if (wind_marker.contains(x, y)) {
            tool = edit_tool_wind;
        } else if (edit_node_t* handle = pick_object(x, y, true)) {
            tool = edit_tool_turn;
            drag = handle;
        } else if (edit_node_t* node = pick_object(x, y, false); node && node->record) {
            tool = edit_tool_move;
            drag = node;
        } else {
            return false;
        }
        set_drag_views(false);
        return true;
    }
    if (code == ui_act_mouse_move) {
        if (tool == edit_tool_wind) {
            set_wind(vec3((x - map_centre_x) * map_right_per_x(), 0.0f, (y - map_centre_y) * map_up_per_z()), true);
            return true;
        }
        if ((tool != edit_tool_move && tool != edit_tool_turn) || !drag || !drag->record) return false;
        if (tool == edit_tool_move) {
            vec3 at;
            if (!pick_position(x, y, drag->kind, &at, drag->record)) return true;   // stays where it was
            (void)drag->record->set_point("position", &at.x);
        } else {
            const f32 cx = centre_x(drag->label), cy = centre_y(drag->label);
            const vec3 turned = level_direction(vec3(x - cx, 0.0f, cy - y));
            (void)drag->record->set_point("orientation", &turned.x);
            drag->handle = square(cx + edit_handle_reach * turned.x, cy - edit_handle_reach * turned.z, edit_icon_half);
        }
        drag->entity_update = 1;
        draw_labels();
        update_containers();
        return true;
    }
    if (code != ui_act_mouse_up) return false;
    if (buttons & ui_mouse_first) {
        if (tool == edit_tool_move || tool == edit_tool_turn || tool == edit_tool_wind) {
            tool = edit_tool_select;
            drag = nullptr;
            set_drag_views(true);
            return true;
        }
        if (tool == edit_tool_delete) {
            edit_node_t* node = pick_object(x, y, false);
            if (node && node->kind != mission_kind_area_start) ask_delete(node);
            return true;
        }
        const i32 kind = edit_kind_of_tool(tool);
        if (kind < 0) return false;
        def_obj_t* record = new_object(x, y, kind);
        if (kind == mission_kind_start_position) press(select_view);
        else if (record) (void)open_props(record, kind);
        return true;
    }
    if ((buttons & ui_mouse_second) && tool == edit_tool_select) {
        edit_node_t* node = pick_object(x, y, false);
        if (!node || !node->record) return false;
        if (node->flags & edit_flag_entity) node->entity_update = 1;
        (void)open_props(node->record, node->kind);
        return true;
    }
    return false;
}

// ---- Labels, lines and the marker -------------------------------------------------------------

void emainhdl_t::draw_labels()
{
    ++label_layouts;
    labels.clear();
    label_used = 0;
    const edit_starter_t* cam = camera();
    bool full = false;
    char markup[320];
    char name[192];
    for (auto* node = static_cast<edit_node_t*>(objects.first()); node;
         node = static_cast<edit_node_t*>(objects.next(node))) {
        const edit_kind_t* row = edit_kind_of(node->kind);
        vec3 at;
        f32 sx = -ui_ref_width, sy = -ui_ref_height;   // off the screen unless projected
        if (cam && node_position(node, &at)) (void)cam->project_point(at, &sx, &sy);
        node->label = square(sx, sy, edit_icon_half);
        if (node->flags & edit_flag_turns) {
            vec3 dir(facing[0], facing[1], facing[2]);
            if (!node->record || !node->record->get_point("orientation", &dir.x) || dir.length_sq() < 0.01f) {
                dir = vec3(facing[0], facing[1], facing[2]);
                if (node->record) (void)node->record->set_point("orientation", facing);
            }
            node->handle = square(sx + edit_handle_reach * dir.x, sy - edit_handle_reach * dir.z, edit_icon_half);
        }
        if (!overlaps_screen(node->label)) continue;

        i32 length = v_snprintf0(markup, sizeof markup, "<img src=%s width=16 height=16>", row ? row->icon : "");
        if (label_used + static_cast<u32>(length) > label_bytes) {
            full = true;
            continue;
        }
        label_used += static_cast<u32>(length);
        pml_set_bounds(ui_ref_width, ui_ref_height, &node->label, 0);
        if (pml_render(markup)) (void)pml_buffer_get(&labels, true);

        const char* shown = node_name(node);
        if (!shown) continue;
        markup_name(shown, name, sizeof name);
        length = v_snprintf0(markup, sizeof markup, "<align hstyle=center>%s</align>", name);
        if (label_used + static_cast<u32>(length) > label_bytes) {
            full = true;
            continue;
        }
        label_used += static_cast<u32>(length);
        ui_rect_t box;
        box.left = node->label.left - label_reach;
        box.right = node->label.right + label_reach;
        box.bottom = node->label.top + label_gap;
        box.top = box.bottom + label_height;
        pml_set_bounds(ui_ref_width, ui_ref_height, &box, 0);
        if (pml_render(markup)) (void)pml_buffer_get(&labels, true);
    }
    if (full) error("object_pml buffer to small");
}

const edit_node_t* emainhdl_t::find_node(i32 kind, const char* name) const
{
    for (auto* node = static_cast<const edit_node_t*>(objects.first()); node;
         node = static_cast<const edit_node_t*>(objects.next(node)))
        if (node->kind == kind && node->record && same_name(node->record->get_name(), name)) return node;
    return nullptr;
}

void emainhdl_t::draw_lines()
{
    const edit_starter_t* cam = camera();
    const overlay_lines_t lines(cam);
    vec3 ring[most_circle_segments + 1];
    vec3 seen[most_circle_segments + 1];
    for (auto* node = static_cast<const edit_node_t*>(objects.first()); node;
         node = static_cast<const edit_node_t*>(objects.next(node))) {
        if (!overlaps_screen(node->label)) continue;
        const f32 cx = centre_x(node->label), cy = centre_y(node->label);
        if (node->flags & edit_flag_turns)
            lines.arrow(cx, cy, centre_x(node->handle), centre_y(node->handle), arrow_colour);
        if (!node->record) continue;
        if (node->kind == mission_kind_trail) {
            const char* bond = node->record->get_dvalue("bond", "-");
            const edit_node_t* other = strcasecmp(bond, "-") != 0 ? find_node(mission_kind_trail, bond) : nullptr;
            if (other) lines.arrow(cx, cy, centre_x(other->label), centre_y(other->label), bond_colour);
        }
        if (node->kind == mission_kind_animal) {
            const char* mate = node->record->get_dvalue("mate", "");
            const edit_node_t* other = *mate ? find_node(mission_kind_animal, mate) : nullptr;
            if (other) lines.line(cx, cy, centre_x(other->label), centre_y(other->label), mate_colour);
        }
        f32 radius = -1.0f;
        u32 colour = 0;
        if (node->kind == mission_kind_script_point) {
            radius = node->record->get_real("radius", 1000.0f);
            colour = script_point_colour;
        } else if (node->kind == mission_kind_checkpoint) {
            radius = node->record->get_real("diameter", 500.0f) * 0.5f;
            colour = checkpoint_colour;
        }
        vec3 at;
        if (radius < 0.0f || !cam || !node->record->get_point("position", &at.x)) continue;
        const i32 count = circle_points(at, radius, ring);
        cam->project_points(ring, seen, static_cast<u32>(count));
        lines.strip(seen, count, colour);
    }
    // The AI polygons and areas the level's map script placed, as they registered with the
    // bridge; none is selected.
    const game_bridge_t* bridge = game_get_bridge();
    if (cam && bridge) {
        markers.clear();
        for (const vptrlist_t* registered : {&bridge->ai_polygons, &bridge->ai_areas})
            for (const vptrlist_node_t* n = registered->first(); n; n = n->next)
                if (entity_base_t* marker = entity_in(static_cast<c_item_t*>(n->data))) marker->edit_draw(0, &markers);
        draw_commands(lines, cam, markers);
    }
    lines.arrow(map_centre_x, map_centre_y, centre_x(wind_marker), centre_y(wind_marker), wind_colour);
}

i32 emainhdl_t::circle_points(const vec3& centre, f32 radius, vec3* out)
{
    if (!(radius >= least_circle)) radius = least_circle;   // a radius that is no number too
    i32 segments = 1;
    (void)whole_clamped(tau * radius * circle_segments_per_unit, 1, most_circle_segments, &segments);
    for (i32 i = 0; i <= segments; ++i) {
        const f32 a = tau * static_cast<f32>(i % segments) / static_cast<f32>(segments);
        out[i] = vec3(centre.x + radius * std::cos(a), centre.y, centre.z + radius * std::sin(a));
    }
    return segments + 1;
}

void emainhdl_t::pre_wdraw()
{
    ui_handler_t::pre_wdraw();
    if (!world_built) return;
    draw_lines();
    const ui_context_t* ui = ui_context();
    if (ui && ui->list) ui->list->add_buffer(labels, 0.0f, 0.0f, area_view, window ? window->layer : 0);
}

void emainhdl_t::update_map_marker()
{
    ++marker_moves;
    const edit_starter_t* cam = camera();
    const ui_view_t* map = view_of(map_view);
    ui_view_t* marker = view_of(marker_view);
    if (!has_map || !cam || !map || !marker) return;
    const ui_rect_t& r = map->rect;
    const f32 x = r.left + (cam->position.x - map_lim[0]) / (map_lim[1] - map_lim[0]) * (r.right - r.left);
    const f32 y = r.bottom + (cam->position.z - map_lim[2]) / (map_lim[3] - map_lim[2]) * (r.top - r.bottom);
    const f32 half_w = marker->rect.width() * 0.5f, half_h = marker->rect.height() * 0.5f;
    marker->move_to(x - half_w, ui_screen_y(y + half_h));
}

// ---- The object list --------------------------------------------------------------------------

void emainhdl_t::refresh_object_list(bool keep_selection)
{
    auto* list = dynamic_cast<ui_list_t*>(view_of(object_list_view));
    if (!list) return;
    ui_list_item_t chosen;
    chosen.mask = ui_item_data;
    const bool had_choice = keep_selection && list->selection >= 0 && list->get_item(static_cast<u32>(list->selection), &chosen);
    list->clear();
    u32 ordinal = 0;
    char markup[ui_item_size];
    for (auto* node = static_cast<const edit_node_t*>(objects.first()); node;
         node = static_cast<const edit_node_t*>(objects.next(node)), ++ordinal) {
        const edit_kind_t* row = edit_kind_of(node->kind);
        const char* name = node_name(node);
        // The area's own start positions are marked as fixed: they cannot be changed.
        const char* prefix = node->record ? "" : "\\k";
        (void)v_snprintf0(markup, sizeof markup, "<img src=%s> %s%s", row ? row->icon : "", prefix, name ? name : no_name);
        ui_list_item_t item;
        item.pml = markup;
        item.text = name ? name : no_name;
        item.data = (static_cast<u32>(node->kind) << list_kind_shift) | (ordinal & list_ordinal_mask);
        item.mask = ui_item_pml | ui_item_text | ui_item_data | ui_item_active;
        (void)list->insert_item(&item, list->item_count());
    }
    list->sort(&compare_list_items);
    if (!had_choice) return;
    for (u32 i = 0; i < list->item_count(); ++i) {
        ui_list_item_t item;
        item.mask = ui_item_data;
        if (list->get_item(i, &item) && item.data == chosen.data) (void)list->select_item(static_cast<i32>(i), false);
    }
}
