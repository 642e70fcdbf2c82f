// Particle emitter: timing, palette, simulation and the camera-facing quads.
#include "render/particle_system.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "render/shader_gfx.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr u32 records_per_block = 64;
constexpr f32 emission_spacing = 1.3f;        // interval stretch, so a full list refills smoothly
constexpr f32 gaussian_spread = 0.25f;        // standard deviation of the birth offset, in displacements
constexpr f32 degrees_to_radians = 0.017453292f;
constexpr f32 min_interval = 1e-9f;           // s; shorter intervals disable emission

i32 clamp_i(i32 v, i32 lo, i32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
// A value scaled to a byte, clamped before the conversion so that any float (huge, infinite or
// not a number, which gives 0) converts safely.
i32 byte_of(f32 v) { return v >= 255.0f ? 255 : (v > 0.0f ? static_cast<i32>(v) : 0); }

// Each byte of a scaled by the same byte of b, as a fraction of 255.
u32 rgb_scale(u32 a, u32 b)
{
    // All four bytes are scaled, alpha included. The division truncates: 128 by 128 gives 16384 /
    // 255 = 64, while 255 leaves a byte unchanged, so a tint of 0xFFFFFFFF has no effect.
    u32 r = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        const u32 ca = (a >> shift) & 0xFFu, cb = (b >> shift) & 0xFFu;
        r |= ((ca * cb) / 255u) << shift;
    }
    return r;
}

// The packet reads the system it belongs to; a packet its system let go of has no owner and
// answers nothing.
const particle_system_t* system_of(const r_packet_t* p)
{
    return static_cast<const particle_system_t*>(p->owner);
}
const void* system_positions(const r_packet_t* p) { return system_of(p) ? system_of(p)->positions : nullptr; }
const void* system_colours(const r_packet_t* p) { return system_of(p) ? system_of(p)->colours : nullptr; }
const void* system_texcoords(const r_packet_t* p) { return system_of(p) ? system_of(p)->texcoords : nullptr; }
u32 system_vertex_count(const r_packet_t* p) { return system_of(p) ? system_of(p)->vertex_count : 0u; }

// Attribute codes, bytes in memory order: three floats (slot 0, positions), four bytes of colour
// (slot 3), two floats (slot 8, first texture coordinates). The arrays are the system's storage,
// rebuilt in place by each draw.
const r_packet_desc_t particle_vpd_vertex = {"particle_vpd_vertex",
                                             {{0x01000306u, &system_positions},
                                              {0, nullptr},
                                              {0, nullptr},
                                              {0x00000401u, &system_colours},
                                              {0, nullptr},
                                              {0, nullptr},
                                              {0, nullptr},
                                              {0, nullptr},
                                              {0x01000206u, &system_texcoords}},
                                             &system_vertex_count,
                                             nullptr};

}  // namespace

particle_system_t::particle_system_t()
{
    (void)particles.init_mm(sizeof(particle_t), records_per_block, &pool);
    build_palette();
    proto = gfx_proto_alloc(gfx_shader_inst_find(particle_instance), 0, 0);
    bind_packet();
}

particle_system_t::~particle_system_t()
{
    // Must run while proto is still held, because clear() also takes the material off the
    // prototype.
    clear();
    // A queue may still hold the prototype: its packet must not read this system any more.
    r_packet_t* packet = proto ? proto->vpackets[0] : nullptr;
    // With a null owner the packet's callbacks answer null arrays and zero vertices. The
    // comparison leaves alone a packet that belongs to another object.
    if (packet && packet->owner == this) packet->owner = nullptr;
    (void)gfx_proto_release(proto);
}

void particle_system_t::bind_packet()
{
    // Safe to call repeatedly: a filled slot 0 ends it. The packet reaches the arrays through its
    // owner at each read, so storage allocated by a later definition needs no new packet.
    if (!proto || proto->vpackets[0] || !shader_gfx->alloc_packet) return;
    r_packet_t* packet = shader_gfx->alloc_packet(&particle_vpd_vertex, this);
    if (!packet) return;   // the back end reports it; the quads are still built, not drawn
    (void)proto->set_vpacket(0, packet);
    (void)gfx_packet_release(packet);   // the prototype holds the packet from here on
}

void particle_system_t::clear()
{
    particles.remove_all();
    if (storage) host->mem_sys_free(storage);
    storage = nullptr;
    positions = nullptr;
    texcoords = nullptr;
    colours = nullptr;
    // The arrays were parts of the freed block; with a zero count, a prototype still queued
    // reports no vertices instead of reading them.
    vertex_count = 0;
    gfx_proto_set_material(proto, nullptr);
    item_ref_reset(&material);
}

bool particle_system_t::load(const char* path)
{
    c_item_t* item = host->mm_precache ? host->mm_precache(path) : nullptr;
    if (!item) {
        host->error("[particle_system_t] cannot load %s", path ? path : "(null)");
        return false;
    }
    // The pool is used only between ci_acquire and cache_item_unlock, so read_def has to finish in
    // between. The item's reference is dropped on both paths.
    const auto* defs = static_cast<const def_pool_t*>(ci_acquire(item));
    bool ok = false;
    if (defs) {
        ok = read_def(defs, path);
        cache_item_unlock(item);
    } else {
        host->error("[particle_system_t] cannot load %s", path);
    }
    (void)host->ci_dec_refs(item);
    return ok;
}

bool particle_system_t::read_def(const def_pool_t* defs, const char* path)
{
    // Clearing first means that a failed read leaves an empty system. The other fields survive,
    // and the reads below pass their current values as fallbacks.
    clear();
    if (!path) path = "?";
    const def_obj_t* p = defs ? defs->find("particle", -1) : nullptr;
    if (!p) {
        host->error("[particle_system_t] %s has no object \"particle\"", path);
        max_count = 0;       // nothing may be emitted without storage
        return false;
    }
    const char* material_name = p->get_value("material");
    if (material_name && *material_name && host->mm_precache) material = host->mm_precache(material_name);
    gfx_proto_set_material(proto, material);
    const i32 wanted = p->get_int("max_count", max_count);
    // A request for 5000 becomes 4096 and -5 becomes 0; zero allocates no storage and makes this
    // method return false.
    max_count = clamp_i(wanted, 0, particle_max_count);
    if (max_count != wanted)
        host->error("[particle_system_t] %s: max_count %d out of range, using %d", path, wanted, max_count);
    live_time = p->get_real("live_time", live_time);
    rotation = p->get_real("rotation", rotation);
    (void)p->get_point("flow_speed", &flow_speed.x);
    (void)p->get_point("flow_acc", &flow_acc.x);
    (void)p->get_point("displacement", &displacement.x);
    size_x = p->get_real("size_x", size_x);
    size_y = p->get_real("size_y", size_y);
    size_var_x = p->get_real("size_var_x", size_var_x);
    size_var_y = p->get_real("size_var_y", size_var_y);
    scale_acc = p->get_real("scale_acc", scale_acc);
    alpha_blend_coef = p->get_real("alpha_blend_coef", alpha_blend_coef);
    base_alpha = p->get_real("base_alpha", base_alpha);
    blend_alpha = p->get_bool("blend_alpha", blend_alpha);
    list_order_up = p->get_bool("list_order_up", list_order_up);
    for (i32 i = 0; i < particle_palette_keys; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "pal_key_pos%d", i);
        const i32 pos = p->get_int(key, pal_key_pos[i]);
        pal_key_pos[i] = clamp_i(pos, 0, 255);
        if (pal_key_pos[i] != pos) host->error("[particle_system_t] %s: %s %d out of 0..255, using %d", path, key, pos, pal_key_pos[i]);
        std::snprintf(key, sizeof key, "pal_key_color%d", i);
        // The text is parsed as decimal, so "16711680" gives 0xFF0000. The mask keeps the top byte
        // zero, where update() later places alpha.
        if (const char* text = p->get_value(key)) pal_key_color[i] = static_cast<u32>(std::strtoul(text, nullptr, 10)) & 0xFFFFFFu;
    }
    // These values feed positions, sizes and colours, where one bad number would spread to the
    // vertices. The test precedes the allocation, so a refused definition gets no storage.
    const f32 reals[] = {rotation, size_x, size_y, size_var_x, size_var_y, scale_acc, alpha_blend_coef, base_alpha,
                         flow_speed.x, flow_speed.y, flow_speed.z, flow_acc.x, flow_acc.y, flow_acc.z,
                         displacement.x, displacement.y, displacement.z};
    for (const f32 v : reals) {
        if (std::isfinite(v)) continue;
        host->error("[particle_system_t] %s: a value that is not a finite number, nothing is emitted", path);
        max_count = 0;
        break;
    }
    // The negated comparison also catches a value that is not a number; infinity passes it and
    // needs the second test. The reset to 3 gives set_emission_timing() a usable divisor even
    // though nothing is emitted.
    if (!(live_time > 0.0f) || !std::isfinite(live_time)) {
        host->error("[particle_system_t] %s: live_time %g refused (must be above 0)", path, static_cast<double>(live_time));
        live_time = 3.0f;
        max_count = 0;
    }
    if (max_count > 0) {
        storage = host->mem_sys_alloc(static_cast<size_t>(max_count) * particle_storage_bytes);
        if (!storage) {
            host->error("[particle_system_t] %s: no memory for %d particles", path, max_count);
            max_count = 0;
        } else {
            u8* bytes = static_cast<u8*>(storage);
            const size_t n = static_cast<size_t>(max_count);
            // Three arrays share the block: 72 = 6 x 12 bytes of positions, and 120 = 72 + 6 x 8
            // bytes of texture coordinates. For 100 particles they start at bytes 0, 7200 and
            // 12000 of 14400. These offsets and particle_storage_bytes must change together.
            positions = reinterpret_cast<vec3*>(bytes);
            texcoords = reinterpret_cast<f32*>(bytes + n * 72);
            colours = reinterpret_cast<u32*>(bytes + n * 120);
            bind_packet();   // a back end installed after construction gives the packet now
        }
    }
    set_emission_timing();
    build_palette();
    return max_count > 0;
}

void particle_system_t::set_emission_timing()
{
    inv_live_time = 1.0f / live_time;
    // The formula below divides by max_count - 1, which would be zero for a single particle.
    if (max_count < 2) {
        emit_interval = 1.0f;
        return;
    }
    // With live_time 3 and max_count 31 this is 3 / 30 x 1.3 = 0.13 s, so about 23 particles are
    // alive in a steady flow, below the limit.
    emit_interval = live_time / static_cast<f32>(max_count - 1) * emission_spacing;
    if (emit_interval < min_interval) {
        // At 1e13 a float is too coarse to register a frame's dt, so the timer stays put and the
        // loop in update() is not entered.
        emit_interval = particle_never;
        emit_timer = particle_never;
    } else {
        emit_timer = 0.0f;
    }
}

void particle_system_t::build_palette()
{
    // Each pair of neighbouring keys fills the entries between them, both ends included. Entries
    // that no pair covers keep their former colour.
    for (i32 i = 0; i + 1 < particle_palette_keys; ++i) {
        const i32 from = clamp_i(pal_key_pos[i], 0, 255), to = clamp_i(pal_key_pos[i + 1], 0, 255);
        if (from > to) continue;
        // Two keys at one position write a single entry with f = 0; the span of 1 avoids dividing
        // zero by zero.
        const f32 span = to == from ? 1.0f : static_cast<f32>(to - from);
        const u32 c0 = pal_key_color[i], c1 = pal_key_color[i + 1];
        for (i32 p = from; p <= to; ++p) {
            const f32 f = static_cast<f32>(p - from) / span;
            u32 colour = 0;
            for (u32 shift = 0; shift < 24; shift += 8) {
                const f32 a = static_cast<f32>((c0 >> shift) & 0xFFu), b = static_cast<f32>((c1 >> shift) & 0xFFu);
                i32 channel = static_cast<i32>(a + (b - a) * f);
                channel = clamp_i(channel, 0, 255);
                colour |= static_cast<u32>(channel) << shift;
            }
            // Stored in reverse, because update() looks colours up by remaining life. A channel
            // going from 0 to 255 between positions 0 and 200 is 127 at position 100, stored in
            // entry 155.
            palette[255 - p] = colour;
        }
    }
}

// A normal value with standard deviation 0.25 by the polar method over the host's random source.
f32 particle_system_t::gaussian() const
{
    f32 u, v, s;
    do {
        u = host->sys_rand() * 2.0f - 1.0f;
        v = host->sys_rand() * 2.0f - 1.0f;
        // Only points inside the unit circle are accepted, and zero is rejected because the
        // logarithm and the division below need s above 0. For u = v = 0.5, s is 0.5 and the
        // result about 0.21.
        s = u * u + v * v;
    } while (s >= 1.0f || s == 0.0f);
    return u * std::sqrt(-2.0f * std::log(s) / s) * gaussian_spread;
}

void particle_system_t::emit()
{
    auto* q = static_cast<particle_t*>(list_order_up ? particles.append() : particles.prepend());
    // Without a record the emission is lost, but update() has already advanced the timer, so its
    // loop still ends.
    if (!q) return;
    q->position = position;
    // With size_var_x 0.25, random values of 0 and 1 give scales of 0.75 and 1.25.
    q->scale_x = 1.0f + (random.rand() * 2.0f - 1.0f) * size_var_x;
    q->scale_y = 1.0f + (random.rand() * 2.0f - 1.0f) * size_var_y;
    vec3 offset;
    offset.z = gaussian() * displacement.z;
    offset.y = gaussian() * displacement.y;
    offset.x = gaussian() * displacement.x;
    q->position = q->position + mult_normal(orientation_matrix, offset);
    q->life = live_time;
    // Velocity and acceleration are turned into world space once, at birth, so turning the emitter
    // later does not bend the paths of live particles.
    q->velocity = mult_normal(orientation_matrix, flow_speed);
    q->acceleration = mult_normal(orientation_matrix, flow_acc) * (0.6f + 0.4f * random.rand());
    q->alpha = base_alpha;
    // Palette entries have a zero alpha byte; q->alpha enters the colour at the particle's first
    // update.
    q->colour = palette[255];
    q->angle = 0.0f;
    // A random value of 1 turns the particle by rotation degrees over its whole life: 90 degrees
    // in 3 s is 30 per second.
    q->spin = random.rand() * inv_live_time * rotation;
}

void particle_system_t::update(f32 dt)
{
    // The power makes the fade independent of the frame rate: two steps of 0.5 s multiply to the
    // same factor as one of 1 s.
    const f32 fade = blend_alpha ? std::pow(alpha_blend_coef, dt) : 1.0f;
    for (void* r = particles.first(); r;) {
        auto* q = static_cast<particle_t*>(r);
        // The next record is fetched first, since the current one may be removed below.
        r = particles.next(r);
        q->life -= dt;
        if (q->life <= 0.0f) {
            particles.remove(q);
            continue;
        }
        q->velocity = q->velocity + q->acceleration * dt;
        // Drift moves the particle without entering its velocity, so a change acts at once and
        // does not build up.
        q->position = q->position + (q->velocity + drift) * dt;
        q->alpha *= fade;
        q->scale_x += dt * scale_acc;
        q->scale_y += dt * scale_acc;
        const i32 a = byte_of(q->alpha * 255.0f);
        // Half the life left gives 127.5, cut to entry 127. The clamp keeps the index within the
        // palette even if live_time changes under live particles.
        const i32 index = byte_of(inv_live_time * q->life * 255.0f);
        q->colour = (static_cast<u32>(a) << 24) | palette[index];
        q->angle += dt * q->spin;
    }
    emit_timer -= dt;
    // A long step catches up: timer 0.05, dt 0.3 and interval 0.1 give -0.25 and three emissions,
    // leaving 0.05. They all start with a full life at the emitter's present position. While
    // emission is off or the list is full the timer still runs, so no backlog bursts out later.
    while (emit_timer <= 0.0f) {
        emit_timer += emit_interval;
        if (emitting && static_cast<i32>(particles.get_count()) < max_count) {
            emit();
        } else if (emit_timer <= 0.0f) {
            // Nothing more can be emitted this step: skip the remaining intervals at once.
            emit_timer += std::ceil(-emit_timer / emit_interval) * emit_interval;
            // A whole number of intervals lands exactly on zero: -1.0 with interval 0.5 gains 1.0,
            // and one more interval ends the loop.
            if (emit_timer <= 0.0f) emit_timer += emit_interval;
        }
    }
}

r_proto_t* particle_system_t::draw()
{
    vertex_count = 0;
    if (particles.empty() || !storage || !proto) return nullptr;
    // The quads are laid out in the camera's frame and carried into the world by the camera's
    // placement: the prototype has no world matrix, and the device's view brings them back.
    mat4 m = mat4::identity(), view = mat4::identity(), placement = mat4::identity();
    if (shader_gfx->world_camera_matrix) shader_gfx->world_camera_matrix(&m);
    if (shader_gfx->camera_matrix) shader_gfx->camera_matrix(&view);
    if (!mat4_invert(&view, &placement)) placement = mat4::identity();
    // The three tables go together, one column per vertex: corners 0, 1, 2 and 0, 2, 5 form the
    // two triangles, and the texture's second coordinate grows as b goes down.
    static constexpr f32 uv[particle_vertices][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    static constexpr f32 corner_a[particle_vertices] = {-1, 1, 1, -1, 1, -1};
    static constexpr f32 corner_b[particle_vertices] = {1, 1, -1, 1, -1, -1};
    u32 k = 0;
    // The bound on k keeps the writes inside storage, which holds max_count quads.
    for (const void* r = particles.first(); r && k < static_cast<u32>(max_count); r = particles.next(r), ++k) {
        const auto* q = static_cast<const particle_t*>(r);
        const vec3 c = mult_point(placement, mult_point(m, q->position));
        // These are half axes: size_x 16 at scale 1 gives a quad 32 units wide.
        vec3 a{size_x * q->scale_x, 0.0f, 0.0f}, b{0.0f, size_y * q->scale_y, 0.0f};
        if (q->angle != 0.0f) {
            const f32 s = std::sin(q->angle * degrees_to_radians), co = std::cos(q->angle * degrees_to_radians);
            // Both axes turn together and stay perpendicular; at 90 degrees a points up and b
            // points left.
            a = vec3{co, s, 0.0f} * (size_x * q->scale_x);
            b = vec3{-s, co, 0.0f} * (size_y * q->scale_y);
        }
        // Axes are directions, so they use mult_normal, while the centre is a point and takes
        // mult_point.
        a = mult_normal(placement, a);
        b = mult_normal(placement, b);
        const u32 colour = rgb_scale(q->colour, tint);
        for (i32 v = 0; v < particle_vertices; ++v) {
            // Particle 2, vertex 3 is vertex 15, whose texture coordinates are floats 30 and 31.
            const u32 at = k * particle_vertices + static_cast<u32>(v);
            positions[at] = c + a * corner_a[v] + b * corner_b[v];
            texcoords[2 * at] = uv[v][0];
            texcoords[2 * at + 1] = uv[v][1];
            colours[at] = colour;
        }
    }
    vertex_count = k * particle_vertices;
    // Instances registered after construction: the prototype takes the particles' one then.
    if (!proto->inst) proto->inst = gfx_shader_inst_find(particle_instance);
    // Quads share no vertices, so both counts are equal: 10 particles give 60.
    proto->vertices = proto->indices = static_cast<i32>(vertex_count);
    gfx_proto_add_ref(proto);
    return proto;
}
