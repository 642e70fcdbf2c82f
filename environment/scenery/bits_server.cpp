#include "environment/scenery/bits_server.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/entity_proc.h"
#include "tolv/gfx_types.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"
#include "tolv/render_queue.h"
#include "tolv/vfs.h"
#include "tolv/vtext.h"

namespace {

constexpr u32 def_flags = 0xa00;              // resource flags of a definition file
constexpr u32 model_alloc_flags = 16;         // _psm_alloc's flag word for a static bit model
constexpr i32 model_static_mode = -1;         // _psm_set_static's mode for a bit model
constexpr f32 trail_clear_flag_size = 0.8f;   // prints with the flag clear are this much smaller
constexpr u32 bits_max_limit = 1024;          // slots a bit may ask for; larger asks are cut
constexpr u32 trail_max_entries = 32;         // sub-bits a trail may name
constexpr f32 box_empty = 3.37e38f;           // the empty box of a model's bounds
constexpr const char* decal_instance = "decal";   // queue of decal batches without a material of their own

// The local square of a decal of half-size s: two triangles in the x-y plane, and the (u, v)
// pair of each corner.
constexpr f32 square_corners[bit_corners][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
constexpr f32 square_uvs[bit_corners][2] = {{0, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}};

// A counter picks an entry when the entry's divisor divides it. A divisor of 0 (or an entry that
// did not read as a number) never matches, and is never divided by.
bool divides(u32 divisor, u32 counter)
{
    return divisor != 0 && counter % divisor == 0;
}

// Whether the host has every call of the model plug-in a model bit uses: a host that did not
// find the plug-in in its program folder has none of them bound.
bool model_plugin_bound()
{
    return host->_psm_alloc && host->psm_get_info && host->psm_free && host->_psm_set_static &&
           host->psm_get_num_parts_item && host->psm_set_material && host->psm_get_part_bsphere &&
           host->_psm_anim_add_file && host->_psm_adesc_create_simple && host->psm_add_time;
}

// A colon-separated list: its entry count, 0 when the text is missing or empty.
u32 list_length(const char* text)
{
    if (!text || !text[0]) return 0;
    u32 n = 1;
    for (const char* c = text; *c; ++c) n += *c == ':' ? 1 : 0;
    return n;
}

// Entry i of a colon-separated list as a number (0 when it does not start with one).
f64 list_number(const char* text, u32 i)
{
    for (; i > 0 && text; --i) {
        text = std::strchr(text, ':');
        if (text) ++text;
    }
    if (!text) return 0.0;
    char* end = nullptr;
    const f64 v = std::strtod(text, &end);
    return end == text || !(v == v) ? 0.0 : v;
}

// A slot count read from a definition: negative reads as 0, larger than bits_max_limit as it.
u32 slot_limit(f64 value)
{
    if (!(value > 0.0)) return 0;
    return value >= bits_max_limit ? bits_max_limit : static_cast<u32>(value);
}

// The per-entry value of an indexed key (value i), else the key's one value, else fallback.
const char* entry_text(const def_obj_t* object, const char* key, u32 i, const char* fallback)
{
    if (const char* own = object->get_value(key, static_cast<i32>(i))) return own;
    return object->get_dvalue(key, fallback);
}
f32 entry_real(const def_obj_t* object, const char* key, u32 i)
{
    if (object->find_key(key, static_cast<i32>(i))) return object->get_real(key, 0.0f, static_cast<i32>(i));
    return object->get_real(key, 0.0f);
}

// Makes room for one more record in a table that grows by bits_table_step; false, and the table
// as it was, when the host has no memory.
template <typename T> bool make_room(T** table, u32 count, u32* capacity)
{
    if (count < *capacity) return true;
    void* grown = host->mem_sys_realloc(*table, (*capacity + bits_table_step) * sizeof(T));
    if (!grown) return false;
    *table = static_cast<T*>(grown);
    *capacity += bits_table_step;
    return true;
}

// Puts position into a row matrix's translation row.
void move_to(mat4* m, const vec3& position)
{
    m->m[3][0] = position.x;
    m->m[3][1] = position.y;
    m->m[3][2] = position.z;
}

// The row matrix of a rotation quaternion, moved to position.
mat4 placed_matrix(const quat_t& rotation, const vec3& position)
{
    mat4 m;
    rotation.get_matrix(&m);
    move_to(&m, position);
    return m;
}

// A turn of degrees about the z axis.
quat_t z_spin(f32 degrees)
{
    quat_t q;
    q.set(vec3(0.0f, 0.0f, 1.0f), degrees);
    return q;
}

// The frame of a print on a surface: side = direction x normal, forward = normal x side, the
// normal as z; the side negated when mirror is set. False when direction runs along the normal
// (no side can be found).
bool surface_frame(const vec3& normal, const vec3& direction, bool mirror, axial_t* out)
{
    vec3 side = direction.cross(normal);
    if (!(side.normalize() > 0.0f)) return false;
    vec3 forward = normal.cross(side);
    (void)forward.normalize();
    return out->set(mirror ? -side : side, forward, normal);
}

}  // namespace

const entity_stages_t bits_server_t::init_stages = {3, {-10, 0, 10}};
const entity_stages_t bits_server_t::destroy_stages = {1, {0}};

bits_server_t::bits_server_t() = default;

bits_server_t::~bits_server_t()
{
    release_tables();
}

// ---- Loading --------------------------------------------------------------------------------

i32 bits_server_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    if (base != 0 || stage != 0) return base;
    // A second server is refused by the bridge with its message, and still loads its own bits.
    if (game_bridge_t* bridge = game_world_bridge(proc); bridge && item)
        (void)bridge->register_slot(slot_bits_server, item);
    load(bits_server_def_path);
    return 0;
}

// A missing or empty file leaves the server without bits, silently: every look-up answers -1
// and every spawn false. The file is asked for first so that the cache does not report it.
void bits_server_t::load(const char* path)
{
    vfs_stat_t info{};
    if (host->vfs_stat(path, &info) != 0 || !(info.mode & vfs_mode_file) || info.size == 0) return;
    res_lock_t file(path, def_flags);
    if (const auto* pool = file.get<def_pool_t>()) load_defs(pool);
}

void bits_server_t::load_defs(const def_pool_t* pool)
{
    for (i32 i = 0; i < pool->count(); ++i) {
        const def_obj_t* object = pool->get(i);
        const char* type = object->get_dvalue("type", "");
        if (strcasecmp(type, "model") == 0) {
            add_model(object);
        } else if (strcasecmp(type, "decal") == 0) {
            const i32 limit = object->get_int("limit", 0);
            (void)add_decal(object->get_name(), slot_limit(limit), object->get_dvalue("material", missing_material_path),
                            object->get_real("size", 0.0f));
        } else if (strcasecmp(type, "trail") == 0 || strcasecmp(type, "blood") == 0) {
            add_trail(object);
        }
    }
}

bit_record_t* bits_server_t::append_bit(const char* name)
{
    if (!make_room(&bits, bit_count, &bit_capacity)) {
        error("cannot grow the bit table to %u bits", bit_capacity + bits_table_step);
        return nullptr;
    }
    bit_record_t* bit = &bits[bit_count++];
    *bit = bit_record_t{};
    strncpy_term(bit->name, name, bit_name_size);
    return bit;
}

bit_trail_t* bits_server_t::append_trail(const char* name)
{
    if (!make_room(&trails, trail_count, &trail_capacity)) {
        error("cannot grow the trail table to %u trails", trail_capacity + bits_table_step);
        return nullptr;
    }
    bit_trail_t* trail = &trails[trail_count++];
    *trail = bit_trail_t{};
    strncpy_term(trail->name, name, bit_name_size);
    return trail;
}

// A decal bit: the local square, limit x 6 world corners and the (u, v) pairs of every slot in
// one block. A limit of 0 gives one slot; a bit whose block cannot be had keeps limit 0.
i32 bits_server_t::add_decal(const char* name, u32 limit, const char* material, f32 size)
{
    bit_record_t* bit = append_bit(name);
    if (!bit) return -1;
    const i32 index = static_cast<i32>(bit - bits);
    bit->type = bit_decal;
    bit->item = host->mm_precache(material);
    const u32 slots = limit == 0 ? 1 : limit;
    const size_t corners = static_cast<size_t>(slots) * bit_corners;
    void* block = host->mem_sys_alloc((bit_corners + corners) * sizeof(vec3) + corners * 2 * sizeof(f32));
    if (!block) {
        error("cannot allocate %u slots for (%s)", slots, bit->name);
        return index;
    }
    bit->limit = slots;
    bit->quad = static_cast<vec3*>(block);
    bit->slot_positions = bit->quad + bit_corners;
    bit->slot_uvs = reinterpret_cast<f32*>(bit->slot_positions + corners);
    for (u32 c = 0; c < bit_corners; ++c) {
        bit->quad[c] = vec3(square_corners[c][0] * size, square_corners[c][1] * size, 0.0f);
        bit->slot_positions[c] = bit->quad[c];
    }
    for (size_t c = 0; c < corners; ++c) {
        bit->slot_uvs[2 * c] = square_uvs[c % bit_corners][0];
        bit->slot_uvs[2 * c + 1] = square_uvs[c % bit_corners][1];
    }
    return index;
}

// A model bit: the static model, its parts' materials, the radius of the box around the parts'
// spheres, the animation, and one position and one orientation per slot.
void bits_server_t::add_model(const def_obj_t* object)
{
    bit_record_t* bit = append_bit(object->get_name());
    if (!bit) return;
    if (!model_plugin_bound()) {
        error("cannot load model %s of (%s): the model plug-in is not bound", object->get_dvalue("model", ""), bit->name);
        bit->type = bit_unusable;
        return;
    }
    bit->item = host->_psm_alloc(object->get_dvalue("model", ""), 0, 0, model_alloc_flags);
    psm_t* psm = bit->item ? host->psm_get_info(bit->item) : nullptr;
    if (!psm) {
        error("cannot use current bit - cannot load model");
        if (bit->item) host->psm_free(bit->item);
        bit->item = nullptr;
        bit->type = bit_unusable;
        return;
    }
    bit->type = bit_model;
    host->_psm_set_static(psm, model_static_mode);
    vec3 low(box_empty, box_empty, box_empty);
    vec3 high(-box_empty, -box_empty, -box_empty);
    const char* material = nullptr;   // the last value given for a lower part
    const i32 parts = host->psm_get_num_parts_item(bit->item);
    for (i32 p = 0; p < parts; ++p) {
        const char* own = object->get_value("material", p);
        if (!own && p == 0) own = object->get_value("material");   // a plain value is part 0's
        if (own) material = own;
        (void)host->psm_set_material(psm, static_cast<u32>(p), material);
        vec3 centre;
        f32 radius = 0.0f;
        if (!host->psm_get_part_bsphere(psm, static_cast<u32>(p), &centre, &radius)) continue;
        low = vec3::min(low, centre - vec3(radius, radius, radius));
        high = vec3::max(high, centre + vec3(radius, radius, radius));
    }
    // Per axis the larger of the box's two distances from the origin.
    vec3 reach;
    for (i32 k = 0; k < 3; ++k) reach[k] = std::fabs(low[k]) > std::fabs(high[k]) ? std::fabs(low[k]) : std::fabs(high[k]);
    bit->radius = parts > 0 ? reach.length() : 0.0f;
    const char* anim = object->get_dvalue("anim", "");
    if (anim[0]) {
        const i32 index = host->_psm_anim_add_file(psm, anim);
        if (index >= 0 && host->_psm_adesc_create_simple(psm, index, 0, 0) >= 0) {
            bit->animated = 1;
        } else {
            warning("cannot start animation %s of (%s)", anim, bit->name);
        }
    }
    const u32 limit = slot_limit(object->get_int("limit", 0));
    if (limit == 0) return;
    void* block = host->mem_sys_alloc(limit * (sizeof(vec3) + sizeof(quat_t)));
    if (!block) {
        error("cannot allocate %u slots for (%s)", limit, bit->name);
        return;
    }
    bit->limit = limit;
    bit->slot_positions = static_cast<vec3*>(block);
    bit->slot_turns = reinterpret_cast<quat_t*>(bit->slot_positions + limit);
}

// A trail: one decal sub-bit "<name>NN" per entry of "limits", chosen by the divisor of the same
// entry of "pattern". A trail whose lists are missing or of different lengths is not created.
void bits_server_t::add_trail(const def_obj_t* object)
{
    const char* name = object->get_name();
    const char* limits = object->get_value("limits");
    const char* pattern = object->get_value("pattern");
    const u32 entries = list_length(limits);
    if (entries == 0) {
        error("invalid trails limits for (%s)", name);
        return;
    }
    if (list_length(pattern) == 0) {
        error("invalid trails pattern (%s)", name);
        return;
    }
    if (list_length(pattern) != entries) {
        error("patterns count doesn't match limits count (%s)", name);
        return;
    }
    if (entries > trail_max_entries) {
        error("too many trail entries in (%s): %u, at most %u", name, entries, trail_max_entries);
        return;
    }
    auto* table = static_cast<bit_trail_entry_t*>(host->mem_sys_alloc(entries * sizeof(bit_trail_entry_t)));
    if (!table) {
        error("cannot allocate the entries of trail (%s)", name);
        return;
    }
    bit_trail_t* trail = append_trail(name);
    if (!trail) {
        host->mem_sys_free(table);
        return;
    }
    const u32 index = static_cast<u32>(trail - trails);
    trail->entries = table;
    for (u32 i = 0; i < entries; ++i) {
        char sub[bit_name_size];
        (void)v_snprintf0(sub, sizeof sub, "%s%.2u", trails[index].name, i);
        const f64 limit = list_number(limits, i);
        const f64 divisor = list_number(pattern, i);
        const i32 bit = add_decal(sub, limit < 1.0 ? 1 : slot_limit(limit), entry_text(object, "material", i, missing_material_path),
                                  entry_real(object, "size", i));
        if (bit < 0) return;   // the trail stays invalid: never found, never laid
        trails[index].entries[i] = {static_cast<u32>(bit), divisor >= 1.0 && divisor < 4294967296.0 ? static_cast<u32>(divisor) : 0};
        trails[index].entry_count = i + 1;
    }
    trails[index].valid = 1;
}

void bits_server_t::release_tables()
{
    if (!bits && !trails) return;   // never loaded, or released already
    for (u32 i = 0; i < trail_count; ++i) host->mem_sys_free(trails[i].entries);
    host->mem_sys_free(trails);
    trails = nullptr;
    trail_count = trail_capacity = 0;
    for (u32 i = 0; i < bit_count; ++i) {
        bit_record_t& bit = bits[i];
        if (bit.type == bit_decal) {
            host->mem_sys_free(bit.quad);
            if (bit.item) host->ci_dec_refs(bit.item);
        } else if (bit.type == bit_model) {
            host->mem_sys_free(bit.slot_positions);
            host->psm_free(bit.item);
        }
    }
    host->mem_sys_free(bits);
    bits = nullptr;
    bit_count = bit_capacity = 0;
}

void bits_server_t::destroy(i32 stage)
{
    if (stage == 0) release_tables();
    object_e::destroy(stage);
}

// ---- Look-ups -------------------------------------------------------------------------------

i32 bits_server_t::find_bit(const char* name) const
{
    if (!name) return -1;
    for (u32 i = 0; i < bit_count; ++i)
        if (bits[i].type != bit_unusable && strcasecmp(bits[i].name, name) == 0) return static_cast<i32>(i);
    return -1;
}

i32 bits_server_t::find_trail_type(const char* name) const
{
    if (!name) return -1;
    for (u32 i = 0; i < trail_count; ++i)
        if (trails[i].valid && strcasecmp(trails[i].name, name) == 0) return static_cast<i32>(i);
    return -1;
}

bool bits_server_t::get_bit_name(i32 bit, char* buffer, u32 size) const
{
    if (bit < 0 || static_cast<u32>(bit) >= bit_count || !buffer) return false;
    const bit_record_t& b = bits[bit];
    if (b.type == bit_unusable) return false;
    const size_t length = std::strlen(b.name);
    if (length >= size) return false;
    std::memcpy(buffer, b.name, length + 1);
    return true;
}

// ---- Instances ------------------------------------------------------------------------------

u32 bits_server_t::take_slot(bit_record_t* bit)
{
    const u32 slot = bit->next;
    if (bit->count < bit->limit) ++bit->count;
    bit->next = slot + 1 == bit->limit ? 0 : slot + 1;
    return slot;
}

void bits_server_t::lay_decal(bit_record_t* bit, const mat4& m)
{
    const u32 slot = take_slot(bit);
    _mult_point_matrix_fast(&m, bit->quad, sizeof(vec3), bit->slot_positions + slot * bit_corners, sizeof(vec3), bit_corners);
}

bool bits_server_t::decal_usable(i32 bit) const
{
    return bit >= 0 && static_cast<u32>(bit) < bit_count && bits[bit].type == bit_decal && bits[bit].limit != 0;
}

bool bits_server_t::spawn(i32 bit, const vec3* position, const vec3* direction)
{
    if (bit < 0 || static_cast<u32>(bit) >= bit_count || !position || !direction) return false;
    bit_record_t* b = &bits[bit];
    if (b->type != bit_model || b->limit == 0) return false;
    quat_t along;
    along.set_cartes(*direction);
    const f32 spin = 360.0f * host->sys_rand();
    const u32 slot = take_slot(b);
    b->slot_positions[slot] = *position;
    b->slot_turns[slot] = along * z_spin(spin);
    return true;
}

bool bits_server_t::spawn_at(i32 bit, const vec3* position, const vec3* normal, const vec3* direction, bool mirror)
{
    if (!decal_usable(bit) || !position || !normal) return false;
    axial_t frame;
    if (!direction || !surface_frame(*normal, *direction, mirror, &frame)) {
        // Without a usable direction the square faces the surface with a random spin.
        quat_t facing;
        facing.set_cartes(-*normal);
        const f32 spin = 360.0f * host->sys_rand();
        lay_decal(&bits[bit], placed_matrix(facing * z_spin(spin), *position));
        return true;
    }
    mat4 m = frame.m;
    move_to(&m, *position);
    lay_decal(&bits[bit], m);
    return true;
}

bool bits_server_t::spawn_trail(i32 trail, u32 counter, bool flag, const vec3* position, const vec3* normal,
                                const vec3* direction, f32 scale)
{
    if (trail < 0 || static_cast<u32>(trail) >= trail_count || !trails[trail].valid) return false;
    if (!position || !normal || !direction) return false;
    const bit_trail_t& t = trails[trail];
    // The last entry whose divisor divides the counter wins: with 1:4 every fourth print is entry 1.
    i32 bit = -1;
    for (u32 i = t.entry_count; i-- > 0;)
        if (divides(t.entries[i].divisor, counter)) {
            bit = static_cast<i32>(t.entries[i].bit);
            break;
        }
    if (!decal_usable(bit)) return false;
    axial_t frame;
    if (!surface_frame(*normal, *direction, !flag, &frame)) return false;
    mat4 m = frame.m;
    const f32 factor = flag ? scale : trail_clear_flag_size * scale;
    if (factor != 1.0f)
        for (i32 r = 0; r < 3; ++r)
            for (i32 c = 0; c < 3; ++c) m.m[r][c] *= factor;
    move_to(&m, *position);
    lay_decal(&bits[bit], m);
    return true;
}

// ---- Drawing --------------------------------------------------------------------------------

namespace {

// One batch of a decal bit's square or slots for the running world: the host copies the streams
// into a prototype, the world queues it, and the local reference goes back at once.
void queue_batch(game_world_t* world, u32 mode, const bit_record_t& bit, i32 vertices, const vec3* positions,
                        const f32* world_matrix)
{
    gfx_draw_desc_t desc{};
    desc.mode = mode;
    desc.material = bit.item;
    desc.inst = gfx_shader_inst_find(decal_instance);
    desc.vertex_count = vertices;
    desc.positions = &positions->x;
    desc.uvs = bit.slot_uvs;
    desc.world = world_matrix;
    r_proto_t* proto = host->gfx_cache_data(&desc);
    if (!proto) return;   // refused and reported by the host
    (void)world->queue_proto(proto);
    (void)host->gfx_free_proto(proto);
}

}  // namespace

void bits_server_t::place_static(i32 bit, const vec3* direction, f32 angle)
{
    if (bit < 0 || static_cast<u32>(bit) >= bit_count || bits[bit].type != bit_decal || !direction) return;
    const bit_record_t& b = bits[bit];
    game_world_t* world = game_world_of(proc);
    if (!world || !b.quad) return;
    quat_t rotation;
    rotation.set_cartes(-*direction);
    if (angle != 0.0f) rotation = rotation * z_spin(angle);
    mat4 turn;
    rotation.get_matrix(&turn);
    mat4 placed;
    mat4_mult(turn, *reinterpret_cast<const mat4*>(gfx_world_matrix()), &placed);
    const void* kept = world->frame_copy(&placed.m[0][0], sizeof placed);
    if (!kept) return;
    queue_batch(world, bit_static_draw_mode, b, bit_corners, b.quad, static_cast<const f32*>(kept));
}

void bits_server_t::draw_bit_model(i32 bit)
{
    if (bit < 0 || static_cast<u32>(bit) >= bit_count || bits[bit].type != bit_model) return;
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    (void)world->queue_model_parts(bits[bit].item);
    bits[bit].drawn = 1;
}

void bits_server_t::draw()
{
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    for (u32 i = 0; i < bit_count; ++i) {
        const bit_record_t& b = bits[i];
        if (b.count == 0) continue;
        if (b.type == bit_decal) {
            // The slots are already in world space: one batch of all of them.
            queue_batch(world, bit_decal_draw_mode, b, static_cast<i32>(b.count * bit_corners), b.slot_positions, nullptr);
        } else if (b.type == bit_model) {
            for (u32 s = 0; s < b.count; ++s) {
                const vec3& at = b.slot_positions[s];
                const f32 centre[3] = {at.x, at.y, at.z};
                if (!gfx_sphere_visible(centre, b.radius)) continue;
                const mat4 m = placed_matrix(b.slot_turns[s], at);
                if (!gfx_push_mult(&m.m[0][0], nullptr)) continue;
                (void)world->queue_model_parts(b.item);
                (void)gfx_pop();
            }
        }
    }
}

void bits_server_t::handler()
{
    object_e::handler();
    game_world_t* world = game_world_of(proc);
    const f32 dt = world ? world->frame_time() : 0.0f;
    for (u32 i = 0; i < bit_count; ++i) {
        bit_record_t& b = bits[i];
        if (b.type != bit_model || !b.animated || (b.count == 0 && !b.drawn)) continue;
        host->psm_add_time(host->psm_get_info(b.item), dt);
        b.drawn = 0;
    }
}

bits_server_t* bits_server_of(game_bridge_t* bridge)
{
    return dynamic_cast<bits_server_t*>(entity_of(bridge ? bridge->get(slot_bits_server) : nullptr));
}
