// The level's environment: the game clock, temperature, wind and weather, the fog record, the
// camera clip distances, the sun's place and light, and the sky drawn around the camera;
// registered as "env.processor". One instance lives in a level, in the bridge's environment
// slot; it drives its bound rain, snow and ambient sound children.
#pragma once

#include "environment/weather/sun_color_table.h"
#include "module/base/env_state.h"
#include "module/base/object_e.h"
#include "module/base/sky_drawer.h"
#include "tolv/gfx_types.h"
#include "tolv/vmath.h"

class def_obj_t;
struct c_item_t;
struct r_packet_t;
struct r_proto_t;

constexpr f32 env_mph = 80467.21f / 3600.0f;        // world units per second in one mph (22.352)
constexpr f32 env_clock_rate = 10.0f;               // game seconds per real second
constexpr f32 env_update_period = 0.2f;             // s of frame time between updates
constexpr f32 env_area_search_period = 5.0f;        // s between no-weather area searches
constexpr u32 env_area_list_start = 16;             // first capacity of the no-weather list

// A row of the wind classes: the wind falls in the first row whose bound it does not exceed.
struct env_wind_class_t {
    const char* label;        // localisation key the HUD shows; null ends the table
    f32 bound;                // mph, upper bound of the row
    f32 wander;               // degrees per second the heading wanders at
};
extern const env_wind_class_t env_wind_classes[];

// A start time the menus and the editor offer: value v sets the clock to v + 5 hours.
struct env_start_hour_t {
    const char* label;        // localisation key; null ends the table
    i32 value;                // argument of set_time_of_day
};
extern const env_start_hour_t env_start_hours[];

// The sun's place: azimuth from north through east (180 is south) and elevation, degrees, for a
// Julian date (days) and a place on the map (degrees, east and north positive).
void solar_position(f32* azimuth, f32* elevation, f64 julian_date, f32 latitude, f32 longitude);
// The row of the hourly sun colours [0, 23] and the minute [0, 59] of a clock time in game
// seconds since midnight; any clock value, negative, huge or not a number, gives a row.
void sun_table_hour(f32 time_of_day, i32* hour, i32* minutes);

// A colour word as the renderer reads vertex colours, 0xAARRGGBB, from bytes r, g, b, a: the one
// place where the environment's colours (kept as bytes in that order) become the words the sky,
// the grass, the plants' billboards, rain and snow hand the renderer.
constexpr u32 env_colour_word(u8 r, u8 g, u8 b, u8 a)
{
    return u32{a} << 24 | u32{r} << 16 | u32{g} << 8 | u32{b};
}
constexpr u32 env_colour_word(const u8 rgba[4]) { return env_colour_word(rgba[0], rgba[1], rgba[2], rgba[3]); }

// A camera-facing sprite of the sky (the sun or its halo).
struct env_sprite_t {
    vec3 position;                // relative to the sky's centre
    u32 colour = 0xFFFFFFFFu;     // 0xAARRGGBB (env_colour_word)
    f32 scale[2] = {1.0f, 1.0f};  // width and height factors
};

// The sky's arrays, built once at init; the sky's prototypes read them in place, so a frame
// rewrites what moves (the rings' lift, the sprites' quads, the colours) and nothing else.
struct env_sky_geometry_t {
    vec3 panels[8][6];            // lower ring panels 0..3, then upper ring panels 0..3
    vec3 caps[16];                // the top octagon, then the bottom octagon (reversed)
    f32 panel_uvs[8][2];          // six corners of a panel, then two spare pairs
    f32 cloud_uvs[10][2];         // centre and nine rim points
    vec3 cloud_fan[10];           // the low layer: centre and the octagon closed again
    vec3 cloud_fan_high[10];      // the high layer, 100 above the low one
    u32 clouds_low[10];           // colours of the low layer (0xAARRGGBB); alpha of the centre by weather
    u32 clouds_high[10];          // colours of the high layer (0xAARRGGBB)
    vec3 sun_quad[4];             // the sun's sprite, turned to the viewer each draw
    vec3 halo_quad[4];            // the halo's sprite likewise
    f32 sprite_uvs[4][2];
    u32 sky_colours[8];           // the sky colour for every vertex of the drum, each draw
    u32 sun_colours[4];           // the sun's colour for its four corners, each draw
    u32 halo_colours[4];          // the halo's likewise
};

// One batch of the sky: a render prototype built once with its two packets, which read the
// arrays named here (in env_sky_geometry_t) whenever a queue draws it.
struct env_sky_batch_t {
    r_proto_t* proto = nullptr;        // counted: ours; each queue takes its own while it holds it
    r_packet_t* vertices = nullptr;    // counted: positions, colours and texture coordinates
    r_packet_t* indices = nullptr;     // counted: the fan's triangles
    const char* instance = nullptr;    // static: the shader instance, found again while unknown
    const vec3* positions = nullptr;   // borrowed from the geometry, count of them
    const f32* uvs = nullptr;          // borrowed: two a vertex
    const u32* colours = nullptr;      // borrowed: one word a vertex
    u32 count = 0;                     // vertices [3, 10]
    i32 material = 0;                  // a sky_material_t, or env_processor_t::sky_sun or sky_halo
};
constexpr i32 env_sky_batch_count = 23;   // 10 of the drum, the halo and the sun, 9 of the
                                          //   overlay, the high and the low clouds

class env_processor_t : public object_e, public sky_drawer_t, public sun_table_listener_t, public env_fog_rule_t {
public:
    // Sky materials by their keys in "/defs/skies.def".
    enum sky_material_t : i32 {
        sky_up, sky_down, sky_a_up, sky_clouds_low, sky_clouds_high,
        sky_side0, sky_side1, sky_side2, sky_side3,
        sky_a_side0, sky_a_side1, sky_a_side2, sky_a_side3,
        sky_material_count
    };
    static constexpr i32 sky_sun = sky_material_count;        // a batch drawn with sun_material
    static constexpr i32 sky_halo = sky_material_count + 1;   // a batch drawn with halo_material

    f32 near_clip_dist = 17.0f;          // world units; exposed as "near_clip_dist"
    f32 far_clip_dist_min = 6000.0f;     // world units at the lowest view distance
    f32 far_clip_dist_max = 10000.0f;    // world units at view-distance factor 1
    f32 skybox_offset = 70.0f;           // world units the sky drum is raised by
    f32 time_of_day = 0.0f;              // game seconds since local midnight; not wrapped
    f32 latitude = 50.0833f;             // degrees, north positive
    f32 longitude = 14.4166f;            // degrees, east positive
    f64 julian_date = 0.0;               // days: local midnight of the hunt day
    f32 temperature = 0.0f;              // degrees Celsius
    f32 day_high = 25.0f;                // degrees Celsius
    f32 day_low = 10.0f;                 // degrees Celsius
    f32 temp_rate = 0.0f;                // degrees per game second
    f32 base_weather = 0.0f;             // [0, 1], the weather definition's condition
    f32 weather = 0.0f;                  // [0, 1], the current condition w
    f32 weather_speed = 0.0f;            // change of w per game second
    f32 weather_variability = 0.0f;      // how far the target strays from the base
    f32 weather_target = 0.0f;           // [0, 1], where w heads
    f32 last_update = 0.0f;              // game seconds: time of day of the last update
    f32 base_wind_yaw = 0.0f;            // degrees
    vec3 base_wind_dir{0.0f, 0.0f, -1.0f};   // unit; the clouds drift along it
    vec3 wind_dir{0.0f, 0.0f, -1.0f};    // unit; the current direction, wandering
    f32 wind_yaw = 0.0f;                 // degrees, current heading
    f32 wind_target_yaw = 0.0f;          // degrees, where the heading wanders to
    f32 wind_speed = 0.0f;               // world units per second
    u32 wind_class = 0;                  // row of env_wind_classes
    bool cone_built = false;             // the scent cone's rotation is made (once)
    axial_t cone;                        // the scent cone's turn about the vertical axis
    f32 rain = 0.0f;                     // [0, 1] rain intensity
    f32 snow = 0.0f;                     // [0, 1] snow intensity
    f32 fog = 0.0f;                      // [0, 1] fog density f
    f32 fog_intensity = 0.0f;            // [0, 1] the weather definition's own fog
    bool update_sun_by_fog = false;      // fog darkens the light and hides the sun
    f32 brightness = 0.0f;               // (1 - 8 f) x mean of the packed light colour's bytes / 255
    f32 sun_hour = 0.0f;                 // hour + minutes / 60 of the last lighting update
    sun_color_table_t sun_table;         // the hourly colours of the weather's sun data file
    r_light_t sun_light{};               // lent to the world process from init stage 0
    c_item_t* sun_material = nullptr;    // counted
    c_item_t* halo_material = nullptr;   // counted
    env_sprite_t sun_sprite;             // the sun, 100 units towards it
    env_sprite_t halo_sprite;            // the halo around it
    vec3 sun_dir{0.0f, 1.0f, 0.0f};      // unit, towards the sun
    f32 sun_visibility = 0.0f;           // [0, 1] a
    f32 halo_intensity = 0.0f;           // [0, 1]
    f32 sun_size = 1.0f;                 // factor of the halo's size near the horizon
    bool sky_loaded = false;             // the materials of a sky are held
    bool registered = false;             // holds the bridge's environment slot (and lends the world
                                         //   its fog record and sun light)
    u8 light_colour[4] = {255, 255, 255, 255};   // packed sky colour: bytes r, g, b, 255 (light_word()
                                                 //   is the renderer's word of it)
    vec3 fog_tint{1.0f, 1.0f, 1.0f};     // the weather's fog colour, multiplied into the sky colour
    env_sky_geometry_t sky{};            // built at init stage 0
    env_sky_batch_t sky_batches[env_sky_batch_count];   // built at init stage 0; empty when that failed
    c_item_t* sky_materials[sky_material_count] = {};   // counted; null where the sky has none
    c_item_t* rain_item = nullptr;       // counted: the bound "env.rain" child
    c_item_t* snow_item = nullptr;       // counted: the bound "env.snow" child
    c_item_t* ambient_item = nullptr;    // counted: the bound "utils.ambient_server" child
    env_state_t state;                   // the fog record; lent to the world process from stage 0
    f32 update_countdown = env_update_period;   // s of frame time summed up to the period
    c_item_t** areas = nullptr;          // owned block of counted no-weather area items
    u32 area_capacity = 0;               // slots of areas
    u32 area_count = 0;                  // slots in use
    c_item_t* current_area = nullptr;    // counted: the area nearest to the avatar, or null
    f32 area_countdown = 0.0f;           // s until the next area search
    bool time_frozen = false;            // the clock stands; the wind and the updates go on
    f32 cloud_scroll[4] = {};            // the cloud layers' texture offsets of the last draw

    // Exposed values, newest first, then object_e's.
    static const evalue_def_t defs[];
    static const entity_stages_t init_stages;   // -11 (registration), -10, 0 (set-up), 10

    env_processor_t();
    ~env_processor_t() override;

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "environment"; }
    void handler() override;
    i32 init(i32 stage) override;
    void destroy(i32 stage) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }

    // The level's weather: area and weather are definition objects, either may be null (their
    // defaults apply); wind_dir is any non-zero direction.
    void load_params(const def_obj_t* area, const def_obj_t* weather_def, const vec3& wind_dir);
    // Sets the clock to hours + 5 o'clock (0 is 05:00; an hour that is not a finite number is 0)
    // with the temperature of that hour, and updates the weather and the light at once.
    void set_time_of_day(f32 hours);
    // Day high, day low, wind speed, base wind yaw and base weather condition.
    void get_conditions(f32 out[5]) const;
    // The direction the sun light comes along (the light's direction).
    void get_sun_vector(vec3* out) const;
    // The packed light colour as the renderer's colour word, 0xAARRGGBB.
    u32 light_word() const { return env_colour_word(light_colour); }
    // The bridge's near and far clip and field of view from the exposed distances and, in an
    // interactive hunt, the view-distance setting "g_zclip".
    void apply_clip_distances();
    // Turns v by the scent cone's half angle, +angle about the vertical axis when select is
    // true, else -angle. False (v unchanged) while the wind is too weak to have a cone.
    bool wind_rotate(vec3* v, bool select);
    // Forward to the bound rain and snow; nothing when the child is missing.
    void set_rain_intensity(f32 intensity);
    void set_snow_intensity(f32 intensity);
    // Lists a no-weather area with a reference (false, reported, when memory is short).
    bool add_no_weather_area(c_item_t* area);
    // The listed area nearest to the avatar at the last search, or null.
    c_item_t* get_no_weather_area() const { return current_area; }
    // Opens the sun colour editor at the current sun hour; the table is relit once written.
    void edit_sun_colors();

    // The sun's azimuth and elevation at t game seconds of the hunt day, held higher near the
    // horizon: (10 - |e|) x 0.6 is added below 10 degrees.
    void update_sun_position(f32 t, f32* azimuth, f32* elevation) const;
    // The light, the sky colour, the cloud colours, the fog colour and the sprites for the sun
    // at azimuth and elevation, at the current time of day and weather.
    void update_lighting(f32 azimuth, f32 elevation);
    // Temperature, weather, precipitation, fog density, cloud alphas and brightness after step
    // game seconds with the sun at elevation.
    void update_weather(f32 elevation, f32 step);
    // The sky colour of the current light: ambient + |d.y| x diffuse, each component at most 1.
    void sky_colour(vec3* rgb) const;
    // Holds the materials of the named sky of "/defs/skies.def"; false, reported, and no sky
    // drawn when the file or the sky is missing.
    bool load_sky(const char* name);
    // The sky's arrays around the origin, raised by skybox_offset.
    void build_sky_geometry();
    // The two rings of panels with the lower border lifted by lift (1.0: resting).
    void place_sky_rings(f32 lift);

    void draw_sky(const placement_t* camera) override;
    void cloud_offsets(f32 out[4]) const override;
    // The edited table is read again: the next frame relights the scene with it.
    void sun_table_written() override { update_countdown = env_update_period; }
    bool sun_by_fog() const override { return update_sun_by_fog; }

private:
    void handle_wind(f32 dt);
    void search_no_weather_area(f32 dt);
    void bind_children();
    void release_children();
    void release_all();
    void release_sky_materials();
    void release_sun();
    void apply_light_colour_to_children();
    // The light's direction vector (towards the sun).
    vec3 light_direction() const;
    // Hourly colours, components 0..255: 0 ambient, 1 diffuse, 2 specular; null when none.
    const vec3* sun_colours(i32 which) const;
    void load_sun_colours(const char* path);
    void set_cloud_alphas(f32 high, f32 low);
    void set_cloud_colours();
    // How near a no-weather area is to a point: the smaller, the nearer.
    static f32 area_measure(c_item_t* area, const vec3& point);
    // The sky's prototypes over its arrays; false, reported, and none kept when one cannot be made.
    bool build_sky_batches();
    void release_sky_batches();
    // The material a batch is drawn with now, or null.
    c_item_t* batch_material(const env_sky_batch_t& batch) const;
    // Queues the batch in the world's queues; a batch without a material is left out.
    void queue_batch(env_sky_batch_t& batch);
    // Turns the sprite's square of half size half towards the viewer into its quad.
    static void place_sprite(const env_sprite_t* sprite, f32 half, const placement_t* camera, vec3* quad);
};
