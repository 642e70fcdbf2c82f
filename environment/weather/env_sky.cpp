// The sky around the camera: an octagonal drum of two rings with its caps, an overlay pass, the
// sun and its halo as camera-facing sprites and two cloud layers that thicken with the weather
// and drift with the wind. The sky's materials come from "/defs/skies.def"
// (docs/formats/skies.md).
#include <algorithm>
#include <cstring>
#include <iterator>

#include "environment/weather/env_processor.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/r_packet.h"
#include "tolv/render_queue.h"
#include "tolv/vtimer.h"

namespace {

constexpr const char* skies_path = "/defs/skies.def";
constexpr u32 def_flags = 0xa00;                 // resource flags of a definition file
constexpr u32 sky_mode = 0x189;                  // flag word of the drum's and the overlay's batches
constexpr u32 sprite_mode = 0x89;                // flag word of the sun and the halo
constexpr u32 cloud_mode = 0xd;                  // flag word of the cloud fans
constexpr f32 cloud_scroll_rate = -2.34375e-05f; // texture repeats per world unit of wind and second
constexpr f32 halo_half_size = 12.0f;            // world units, times the sun's size factor
constexpr f32 sun_half_size = 6.0f;
constexpr f32 high_clouds_from = 0.1f;           // weather above which the high layer shows
constexpr f32 low_clouds_from = 0.5f;            // weather above which the low layer shows
constexpr i32 max_fan = 10;                      // vertices of the largest fan (the clouds)

constexpr f32 ring_top = 500.0f;                 // above the offset: the upper ring's top and the top cap
constexpr f32 ring_bottom = -120.0f;             // the lower ring's bottom and the bottom cap
constexpr f32 ring_border = 100.0f;              // where the rings meet at rest
constexpr f32 cloud_height = 70.0f;              // the low layer; the high one is 100 higher
constexpr f32 high_cloud_height = 170.0f;

// The octagon in the horizontal plane, (x, z).
constexpr f32 octagon[8][2] = {{-352, 0}, {-256, 256}, {0, 352}, {256, 256},
                               {352, 0},  {256, -256}, {0, -352}, {-256, -256}};
// The bottom cap runs the other way round, so that it faces down.
constexpr f32 octagon_down[8][2] = {{-256, -256}, {0, -352}, {256, -256}, {352, 0},
                                    {256, 256},   {0, 352},  {-256, 256}, {-352, 0}};
// Each panel covers two octagon sides: its centre corner and the two diagonal corners beside it.
constexpr f32 panel_centre[4][2] = {{-352, 0}, {0, -352}, {352, 0}, {0, 352}};
constexpr f32 panel_first[4][2] = {{-256, -256}, {256, -256}, {256, 256}, {-256, 256}};
constexpr f32 panel_second[4][2] = {{-256, 256}, {-256, -256}, {256, -256}, {256, 256}};
constexpr f32 panel_uvs[8][2] = {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 0}};
constexpr f32 cloud_uvs[10][2] = {{0.5f, 0.5f}, {0, 0.5f},      {0.125f, 0.875f}, {0.5f, 1}, {0.875f, 0.875f},
                                  {1, 0.5f},    {0.875f, 0.125f}, {0.5f, 0},      {0.125f, 0.125f}, {0, 0.5f}};
constexpr f32 sprite_uvs[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};

// The fan's triangles (0, i, i + 1) as a triangle list, for fans of up to max_fan vertices.
struct fan_indices_t {
    u16 index[(max_fan - 2) * 3];
    constexpr fan_indices_t() : index{}
    {
        for (i32 i = 0; i < max_fan - 2; ++i) {
            index[3 * i] = 0;
            index[3 * i + 1] = static_cast<u16>(i + 1);
            index[3 * i + 2] = static_cast<u16>(i + 2);
        }
    }
};
constexpr fan_indices_t fan_indices;

// The keys of "/defs/skies.def" in the order of the material handles.
constexpr const char* sky_keys[env_processor_t::sky_material_count] = {
    "up", "down", "a_up", "clouds_low", "clouds_high", "side", "side", "side", "side",
    "a_side", "a_side", "a_side", "a_side"};
constexpr i32 sky_key_index[env_processor_t::sky_material_count] = {-1, -1, -1, -1, -1, 0, 1, 2, 3, 0, 1, 2, 3};

void set_alpha(u32* colour, u8 alpha)
{
    *colour = (*colour & 0x00FFFFFFu) | u32{alpha} << 24;
}

// A batch's packets read the batch they belong to; a packet its batch let go of has no owner and
// answers nothing.
const env_sky_batch_t* batch_of(const r_packet_t* p)
{
    return static_cast<const env_sky_batch_t*>(p->owner);
}
const void* batch_positions(const r_packet_t* p) { return batch_of(p) ? batch_of(p)->positions : nullptr; }
const void* batch_colours(const r_packet_t* p) { return batch_of(p) ? batch_of(p)->colours : nullptr; }
const void* batch_uvs(const r_packet_t* p) { return batch_of(p) ? batch_of(p)->uvs : nullptr; }
const void* batch_indices(const r_packet_t* p) { return batch_of(p) ? fan_indices.index : nullptr; }
u32 batch_vertex_count(const r_packet_t* p) { return batch_of(p) ? batch_of(p)->count : 0u; }
u32 batch_index_count(const r_packet_t* p) { return batch_of(p) ? (batch_of(p)->count - 2u) * 3u : 0u; }
void batch_bounds(const r_packet_t* p, vec3* centre, f32* radius)
{
    *centre = vec3();
    *radius = 0.0f;
    const env_sky_batch_t* b = batch_of(p);
    if (!b || b->count == 0) return;
    vec3 low = b->positions[0], high = low;
    for (u32 i = 1; i < b->count; ++i) {
        low = vec3::min(low, b->positions[i]);
        high = vec3::max(high, b->positions[i]);
    }
    *centre = (low + high) * 0.5f;
    *radius = (high - *centre).length();
}

// Attribute codes, bytes in memory order: three floats a vertex (slot 0), one colour word a vertex
// (slot 3), two floats a vertex (slot 8); one u16 an index.
const r_packet_desc_t sky_vertex_desc = {"sky_vpd",
                                         {{0x01000306u, &batch_positions},
                                          {0, nullptr},
                                          {0, nullptr},
                                          {0x01000401u, &batch_colours},
                                          {0, nullptr},
                                          {0, nullptr},
                                          {0, nullptr},
                                          {0, nullptr},
                                          {0x01000206u, &batch_uvs}},
                                         &batch_vertex_count,
                                         &batch_bounds};
const r_packet_desc_t sky_index_desc = {"sky_ipd", {{0x01000103u, &batch_indices}}, &batch_index_count, nullptr};

// The batches in drawing order: the drum's panels and caps, the halo and the sun, the overlay's
// panels and cap, then the high and the low clouds (each layer only while the weather shows it).
enum sky_batch_index_t : i32 {
    batch_side0 = 0,       // 4 lower panels, then 4 upper panels, the top and the bottom cap
    batch_halo = 10,
    batch_sun = 11,
    batch_overlay0 = 12,   // 4 lower panels, 4 upper panels, the top cap
    batch_clouds_high = 21,
    batch_clouds_low = 22,
};
static_assert(batch_clouds_low + 1 == env_sky_batch_count, "every batch has its place");

}  // namespace

void env_processor_t::build_sky_geometry()
{
    const f32 h = skybox_offset;
    place_sky_rings(1.0f);
    for (i32 i = 0; i < 8; ++i) {
        sky.caps[i] = vec3(octagon[i][0], h + ring_top, octagon[i][1]);
        sky.caps[8 + i] = vec3(octagon_down[i][0], h + ring_bottom, octagon_down[i][1]);
        sky.panel_uvs[i][0] = panel_uvs[i][0];
        sky.panel_uvs[i][1] = panel_uvs[i][1];
    }
    sky.cloud_fan[0] = vec3(0.0f, h + cloud_height, 0.0f);
    sky.cloud_fan_high[0] = vec3(0.0f, h + high_cloud_height, 0.0f);
    for (i32 i = 0; i < 9; ++i) {
        sky.cloud_fan[1 + i] = vec3(octagon[i % 8][0], h + cloud_height, octagon[i % 8][1]);
        sky.cloud_fan_high[1 + i] = vec3(octagon[i % 8][0], h + high_cloud_height, octagon[i % 8][1]);
    }
    std::memcpy(sky.cloud_uvs, cloud_uvs, sizeof cloud_uvs);
    std::memcpy(sky.sprite_uvs, sprite_uvs, sizeof sprite_uvs);
    for (i32 i = 0; i < 10; ++i) sky.clouds_low[i] = sky.clouds_high[i] = env_colour_word(255, 255, 255, 0);
}

// At rest (lift 1) the rings meet 100 units above the offset; a smaller lift lowers the lower
// ring and the border by (1 - lift) x (offset + 70).
void env_processor_t::place_sky_rings(f32 lift)
{
    const f32 h = skybox_offset;
    const f32 k = (1.0f - lift) * (h + 70.0f);
    const f32 border = h + ring_border - k;
    const f32 spans[2][2] = {{h + ring_bottom - k, border}, {border, h + ring_top}};
    for (i32 ring = 0; ring < 2; ++ring) {
        const f32 bottom = spans[ring][0], top = spans[ring][1];
        for (i32 p = 0; p < 4; ++p) {
            vec3* v = sky.panels[ring * 4 + p];
            v[0] = vec3(panel_centre[p][0], top, panel_centre[p][1]);
            v[1] = vec3(panel_first[p][0], top, panel_first[p][1]);
            v[2] = vec3(panel_first[p][0], bottom, panel_first[p][1]);
            v[3] = vec3(panel_centre[p][0], bottom, panel_centre[p][1]);
            v[4] = vec3(panel_second[p][0], bottom, panel_second[p][1]);
            v[5] = vec3(panel_second[p][0], top, panel_second[p][1]);
        }
    }
}

void env_processor_t::set_cloud_alphas(f32 high, f32 low)
{
    set_alpha(&sky.clouds_high[0], static_cast<u8>(high * 255.0f));
    set_alpha(&sky.clouds_low[0], static_cast<u8>(low * 255.0f));
}

// The fans take the sky colour: opaque as the weather says at the centre, clear at the rim.
void env_processor_t::set_cloud_colours()
{
    for (u32* fan : {sky.clouds_low, sky.clouds_high}) {
        const u8 centre_alpha = static_cast<u8>(fan[0] >> 24);
        fan[0] = env_colour_word(light_colour[0], light_colour[1], light_colour[2], centre_alpha);
        for (i32 i = 1; i < 10; ++i) fan[i] = env_colour_word(light_colour[0], light_colour[1], light_colour[2], 0);
    }
}

void env_processor_t::release_sky_materials()
{
    for (c_item_t*& m : sky_materials) item_ref_reset(&m);
    sky_loaded = false;
}

// An indexed key without a value at its index falls back to index 0.
bool env_processor_t::load_sky(const char* name)
{
    release_sky_materials();
    res_lock_t skies(skies_path, def_flags);
    const auto* pool = skies.get<def_pool_t>();
    const def_obj_t* object = pool && name ? pool->find(name) : nullptr;
    if (!object) {
        error("cannot load %s or find sky '%s'", skies_path, name ? name : "");
        return false;
    }
    for (i32 m = 0; m < sky_material_count; ++m) {
        const char* path = object->get_value(sky_keys[m], sky_key_index[m]);
        if ((!path || !path[0]) && sky_key_index[m] > 0) path = object->get_value(sky_keys[m], 0);
        if (path && path[0]) sky_materials[m] = host->mm_precache(path);
    }
    sky_loaded = true;
    return true;
}

void env_processor_t::cloud_offsets(f32 out[4]) const
{
    for (i32 i = 0; i < 4; ++i) out[i] = cloud_scroll[i];
}

// Every batch gets its prototype and packets here, once; the frames only queue them. The
// instance of a batch registered later is found at its first draw.
bool env_processor_t::build_sky_batches()
{
    release_sky_batches();
    struct batch_plan_t {
        const char* instance;
        i32 material;
        const vec3* positions;
        u32 count;
        const f32* uvs;
        const u32* colours;
    };
    const f32* panel_uv = &sky.panel_uvs[0][0];
    const f32* cloud_uv = &sky.cloud_uvs[0][0];
    const f32* sprite_uv = &sky.sprite_uvs[0][0];
    batch_plan_t plan[env_sky_batch_count];
    for (i32 p = 0; p < 4; ++p) {
        plan[batch_side0 + p] = {"skybox.solid", sky_side0 + p, sky.panels[p], 6, panel_uv, sky.sky_colours};
        plan[batch_side0 + 4 + p] = {"skybox.solid", sky_up, sky.panels[4 + p], 6, panel_uv, sky.sky_colours};
        plan[batch_overlay0 + p] = {"skybox.alpha", sky_a_side0 + p, sky.panels[p], 6, panel_uv, sky.sky_colours};
        plan[batch_overlay0 + 4 + p] = {"skybox.alpha", sky_a_up, sky.panels[4 + p], 6, panel_uv, sky.sky_colours};
    }
    plan[batch_side0 + 8] = {"skybox.solid", sky_up, &sky.caps[0], 8, panel_uv, sky.sky_colours};
    plan[batch_side0 + 9] = {"skybox.solid", sky_down, &sky.caps[8], 8, panel_uv, sky.sky_colours};
    plan[batch_halo] = {"particle.skybox", sky_halo, sky.halo_quad, 4, sprite_uv, sky.halo_colours};
    plan[batch_sun] = {"particle.skybox", sky_sun, sky.sun_quad, 4, sprite_uv, sky.sun_colours};
    plan[batch_overlay0 + 8] = {"skybox.alpha", sky_a_up, &sky.caps[0], 8, panel_uv, sky.sky_colours};
    plan[batch_clouds_high] = {"skybox.clouds", sky_clouds_high, sky.cloud_fan_high, 10, cloud_uv, sky.clouds_high};
    plan[batch_clouds_low] = {"skybox.clouds", sky_clouds_low, sky.cloud_fan, 10, cloud_uv, sky.clouds_low};

    for (i32 i = 0; i < env_sky_batch_count; ++i) {
        const batch_plan_t& p = plan[i];
        env_sky_batch_t& b = sky_batches[i];
        b.instance = p.instance;
        b.material = p.material;
        b.positions = p.positions;
        b.count = p.count;
        b.uvs = p.uvs;
        b.colours = p.colours;
        const i32 indices = (static_cast<i32>(p.count) - 2) * 3;
        b.proto = gfx_proto_alloc(gfx_shader_inst_find(p.instance), static_cast<i32>(p.count), indices);
        b.vertices = host->gfx_alloc_packet ? host->gfx_alloc_packet(&sky_vertex_desc, &b) : nullptr;
        b.indices = host->gfx_alloc_packet ? host->gfx_alloc_packet(&sky_index_desc, &b) : nullptr;
        if (!b.proto || !b.vertices || !b.indices) {
            error("cannot set up the sky's prototypes");
            release_sky_batches();
            return false;
        }
        b.proto->sort_key = i >= batch_clouds_high ? cloud_mode : i == batch_halo || i == batch_sun ? sprite_mode
                                                                                                    : sky_mode;
        (void)b.proto->set_vpacket(0, b.vertices);
        b.proto->set_ipacket(b.indices);
    }
    return true;
}

void env_processor_t::release_sky_batches()
{
    for (env_sky_batch_t& b : sky_batches) {
        for (r_packet_t** packet : {&b.vertices, &b.indices}) {
            if (!*packet) continue;
            (*packet)->owner = nullptr;   // a prototype still queued finds nothing behind it
            (void)gfx_packet_release(*packet);
            *packet = nullptr;
        }
        if (b.proto) {
            gfx_proto_set_material(b.proto, nullptr);
            (void)gfx_proto_release(b.proto);
            b.proto = nullptr;
        }
    }
}

c_item_t* env_processor_t::batch_material(const env_sky_batch_t& batch) const
{
    if (batch.material == sky_sun) return sun_material;
    if (batch.material == sky_halo) return halo_material;
    return batch.material >= 0 && batch.material < sky_material_count ? sky_materials[batch.material] : nullptr;
}

void env_processor_t::queue_batch(env_sky_batch_t& batch)
{
    c_item_t* material = batch_material(batch);
    game_world_t* world = game_world_of(proc);
    if (!material || !world || !batch.proto) return;
    if (batch.proto->material != material) gfx_proto_set_material(batch.proto, material);
    if (!batch.proto->inst) batch.proto->inst = gfx_shader_inst_find(batch.instance);
    (void)world->queue_proto(batch.proto);
}

// A square of half size half around the sprite, turned towards the viewer by the camera's
// rotation.
void env_processor_t::place_sprite(const env_sprite_t* sprite, f32 half, const placement_t* camera, vec3* quad)
{
    const quat_t turn = camera ? camera->rotation : quat_t{};
    const vec3 right = turn.rotate(vec3(half * sprite->scale[0], 0.0f, 0.0f));
    const vec3 up = turn.rotate(vec3(0.0f, half * sprite->scale[1], 0.0f));
    quad[0] = sprite->position - right - up;
    quad[1] = sprite->position - right + up;
    quad[2] = sprite->position + right + up;
    quad[3] = sprite->position + right - up;
}

void env_processor_t::draw_sky(const placement_t* camera)
{
    if (!sky_loaded) return;
    std::fill(std::begin(sky.sky_colours), std::end(sky.sky_colours), light_word());
    halo_sprite.scale[0] = halo_sprite.scale[1] = sun_size;
    place_sprite(&halo_sprite, halo_half_size, camera, sky.halo_quad);
    place_sprite(&sun_sprite, sun_half_size, camera, sky.sun_quad);
    std::fill(std::begin(sky.halo_colours), std::end(sky.halo_colours), halo_sprite.colour);
    std::fill(std::begin(sky.sun_colours), std::end(sky.sun_colours), sun_sprite.colour);
    for (i32 i = 0; i < batch_clouds_high; ++i) queue_batch(sky_batches[i]);

    game_world_t* world = game_world_of(proc);
    const f32 now = world && world->world_timer() ? world->world_timer()->get_time() : 0.0f;
    cloud_scroll[0] = now * base_wind_dir.x * wind_speed * cloud_scroll_rate;
    cloud_scroll[1] = now * base_wind_dir.z * wind_speed * cloud_scroll_rate;
    cloud_scroll[2] = 0.0f;
    cloud_scroll[3] = 0.0f;
    if (weather > high_clouds_from) queue_batch(sky_batches[batch_clouds_high]);
    if (weather > low_clouds_from) queue_batch(sky_batches[batch_clouds_low]);
}
