/*
 * Keeps a table of grass kinds, a cache of square ground blocks grown from it, and draws the
 * blocks around the camera. load_def fills the table and sets loaded, without which draw returns
 * at once. draw walks the window and calls draw_block, which takes a block from the cache or has
 * build_block run the generator and copy its scratch arrays into a cache item with packets and
 * prototypes. Cached prototypes use the table's materials, so blocks have to be freed before the
 * table is released; load_def, destroy and the destructor keep that order.
 */
#include "environment/utility/env_grass.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "environment/scenery/psm_server.h"
#include "environment/utility/water.h"
#include "environment/vegetation/plant_server.h"
#include "environment/weather/env_processor.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/whole_number.h"
#include "module/module.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_proc.h"
#include "tolv/gfx_view.h"
#include "tolv/material.h"
#include "tolv/matter_db.h"
#include "tolv/render_queue.h"
#include "world/world.h"

namespace {

constexpr u32 def_flags = 0xa00;               // resource flags of a definition file
constexpr u32 model_flags = 16;                // _psm_alloc's flag word
constexpr u32 block_item_flags = 0x12;         // held outside the cache's list, data of our own
// Keeps block arithmetic inside i32: at the limit plus the window's reach of 3, a block index is
// 1048579, and the generator's seed 512 * x + z comes to 537921027, well below 2^31.
constexpr i32 block_index_limit = 1 << 20;     // camera blocks are clamped to this many each way
constexpr const char* density_variable = "g_grass_density";
constexpr const char* density_default = "2";
constexpr u32 colour_white = 0xFFFFFFFFu;

// The entity of a bridge slot, or null.
entity_base_t* slot_entity(game_bridge_t* bridge, game_slot_t slot)
{
    // A slot whose item is not resident counts as empty, because its data pointer may not be
    // followed then. Callers get null for a missing bridge, an empty slot and an unloaded entity
    // alike.
    c_item_t* item = bridge ? bridge->get(slot) : nullptr;
    return item && (item->flags & ci_resident) ? static_cast<entity_base_t*>(item->data) : nullptr;
}

template <typename T> T* slot_as(game_bridge_t* bridge, game_slot_t slot)
{
    // The dynamic cast yields null for an entity of another type and can also cross over to an
    // interface such as grass_clearing_t, which is no entity itself.
    return dynamic_cast<T*>(slot_entity(bridge, slot));
}

const cd_geo_t* collision_of(const world_map_e* map)
{
    // The water is passed through here as well as the map, so water_t has to stay convertible to
    // world_map_e.
    return map ? map->collision : nullptr;
}

// The shader instance a material names, or null while it does not load or names none.
const r_shader_inst_t* material_instance(c_item_t* material)
{
    // The lock is held just for the lookup of the shader name; it is given back only when it was
    // obtained.
    const auto* m = static_cast<const material_t*>(cache_item_lock(material));
    const r_shader_inst_t* inst = m ? gfx_shader_inst_find(m->shader) : nullptr;
    if (m) cache_item_unlock(material);
    return inst;
}

// A density that is a number and not negative; one beyond any block's room is taken as the most.
bool usable(f32 v)
{
    // NaN fails this comparison and is refused. Infinity passes, and load_entry then cuts it to
    // grass_max_density.
    return v >= 0.0f;
}

}  // namespace

// The first number is the count of stages in the braces and has to change with them.
const entity_stages_t env_grass_t::init_stages = {4, {-11, -10, 0, 10}};
const entity_stages_t env_grass_t::destroy_stages = {1, {0}};

env_grass_t::env_grass_t()
{
    (void)blocks.init_mm(sizeof(grass_block_t), grass_blocks_per_chunk, &block_pool);
}

env_grass_t::~env_grass_t()
{
    // After destroy(0) both calls find nothing left: the cache is empty and the set counts are
    // zero. They do the work when the object goes away without that stage.
    free_all_blocks();
    release_table();
}

// ---- Life -----------------------------------------------------------------------------------

i32 env_grass_t::init(i32 stage)
{
    // The base runs first, and any answer of its other than 0 is passed up before this class does
    // its own part of the stage.
    const i32 base = object_e::init(stage);
    if (base != 0) return base;
    if (stage == -11) {
        // Without a bridge or an item of its own the grass stays unregistered, and the stage still
        // succeeds.
        if (game_bridge_t* bridge = game_world_bridge(proc); bridge && item)
            registered = bridge->register_slot(slot_grass, item);
        return 0;
    }
    if (stage == 0) {
        // The pool has to be fitted to the record size before the list draws records from it;
        // either one failing is reported.
        if (!block_pool.fit(sizeof(grass_block_t), grass_blocks_per_chunk) ||
            !blocks.init_mm(sizeof(grass_block_t), grass_blocks_per_chunk, &block_pool))
            error("cannot set up the block pool");
    }
    return 0;
}

void env_grass_t::destroy(i32 stage)
{
    if (stage == 0) {
        // Blocks first: freeing them detaches the materials that release_table gives back next.
        // The base's destroy follows, once nothing here is held any more.
        free_all_blocks();
        release_table();
        loaded = false;
    }
    object_e::destroy(stage);
}

intptr_t env_grass_t::mem_move(intptr_t delta)
{
    // The list refers to block_pool by address, and the pool is a member that moves along with
    // this object, so the list has to be told its new place.
    blocks.relocate_pool(&block_pool);
    return object_e::mem_move(delta);
}

bool env_grass_t::get_texgen_plane(i32 index, f32* out) const
{
    if (index < 0 || index > 1 || !out) return false;
    std::memcpy(out, planes[index], sizeof planes[index]);
    return true;
}

f32 env_grass_t::density_factor() const
{
    // A missing variable acts like the default "2", which gives a factor of 1.
    const cvar_t* variable = host->cvar_get ? host->cvar_get(density_variable) : nullptr;
    return grass_gen_t::density_factor(variable ? cvar_t::get_value(variable) : density_default);
}

// ---- Definition -----------------------------------------------------------------------------

bool env_grass_t::load_def(const char* path)
{
    // The lock object keeps the definition mapped until this function returns, which covers all of
    // load_table's reading from pool. A failure here leaves the old table and blocks as they were.
    res_lock_t file(path ? path : "", def_flags);
    const auto* pool = file.get<def_pool_t>();
    if (!pool) {
        error("%s not found", path ? path : "");
        return false;
    }
    // The cached blocks were grown from the old kinds and their prototypes use the old materials,
    // so they go before the table does.
    free_all_blocks();
    release_table();
    load_table(pool, path);
    (void)gen.reserve();   // reported by the builder; without its buffers blocks stay empty
    loaded = true;
    return true;
}

void env_grass_t::release_table()
{
    for (grass_row_t& row : table)
        for (grass_set_t& set : row.sets) {
            // Only the first count entries hold references. A material may be null, since a kind
            // is accepted without one. Clearing entry and count makes a second call harmless.
            for (u32 k = 0; k < set.count; ++k) {
                grass_entry_t& e = set.entries[k];
                if (e.material) host->ci_dec_refs(e.material);
                if (e.model) host->psm_free(e.model);
                e = grass_entry_t{};
            }
            set.count = 0;
        }
}

bool env_grass_t::load_entry(const def_obj_t* kind, const char* path, const char* where, grass_entry_t* out)
{
    *out = grass_entry_t{};
    // Missing numbers read as 0, so a kind without a density loads but grows nothing.
    out->density = kind->get_real("density", 0.0f);
    out->scale = kind->get_real("scale", 0.0f);
    out->variability = kind->get_real("variability", 0.0f);
    out->aligned = kind->get_bool("aligned", false);
    if (!usable(out->density) || !std::isfinite(out->scale) || !std::isfinite(out->variability)) {
        error("%s: kind %s has an unusable density, scale or variability; refused", where, kind->get_name());
        return false;
    }
    // The cut comes after the usability test, so an infinite density ends here too. The message
    // shows the definition's own text, not the parsed number.
    if (out->density > grass_max_density) {
        warning("%s: %s.set.%s.density = %s is out of range; %g is used", path, where, kind->get_name(),
                kind->get_dvalue("density", ""), static_cast<f64>(grass_max_density));
        out->density = grass_max_density;
    }
    const char* model = kind->get_dvalue("model", "");
    // An empty name leaves the model null and falls into the same refusal as a model that fails to
    // load.
    out->model = model[0] && host->_psm_alloc ? host->_psm_alloc(model, 0, 0, model_flags) : nullptr;
    // A handle whose info cannot be had is given back here, because the caller does not count a
    // refused entry and release_table would not see it.
    if (!out->model || !host->psm_get_info(out->model)) {
        error("%s: kind %s: cannot load model %s; refused", where, kind->get_name(), model);
        if (out->model) host->psm_free(out->model);
        out->model = nullptr;
        return false;
    }
    // The material is taken last, so none of the refusals above has one to release. An empty name
    // is accepted and leaves it null.
    const char* material = kind->get_dvalue("material", "");
    out->material = material[0] ? host->mm_precache(material) : nullptr;
    return true;
}

void env_grass_t::load_table(const def_pool_t* pool, const char* path)
{
    // Counted per matter and not per object, so two top-level objects with the same matter name
    // share one allowance of sets.
    u32 sets_used[grass_max_matters] = {};
    u32 packet_kinds = 0;   // kinds of every matter's first set: the packets a block may need
    (void)matter_db_request();   // the names are read while the table is filled
    for (i32 i = 0; pool && i < pool->count(); ++i) {
        const def_obj_t* matter = pool->get(i);
        const i32 index = matter_name2idx(matter->get_name());
        if (index < 0) {
            error("no terrain matter named %s; its grass is ignored", matter->get_name());
            continue;
        }
        // A known matter beyond the table is passed over without a message, unlike an unknown
        // name.
        if (index >= static_cast<i32>(grass_max_matters)) continue;
        for (i32 j = 0; j < matter->count(); ++j) {
            const def_obj_t* set_object = matter->get(j);
            if (strcasecmp(set_object->get_name(), "set") != 0) continue;
            u32& used = sets_used[index];
            if (used >= grass_max_sets) {
                error("%s: more than %u sets; the rest are refused", matter->get_name(), grass_max_sets);
                break;
            }
            // The generator grows from a matter's first set alone, so just those kinds use up the
            // packets of a block. With first sets of 5, 5, 5 and 4 kinds, 19 packets are spoken
            // for and the next matter's first set gets one kind; its others are refused.
            const bool first = used == 0;
            grass_set_t& set = table[index].sets[used++];
            for (i32 k = 0; k < set_object->count(); ++k) {
                const def_obj_t* kind = set_object->get(k);
                if (set.count >= grass_max_kinds) {
                    error("%s: a set holds at most %u kinds; %s is refused", matter->get_name(), grass_max_kinds,
                          kind->get_name());
                    continue;
                }
                if (first && packet_kinds >= grass_max_packets) {
                    error("%s: the first sets hold at most %u kinds together; %s is refused", matter->get_name(),
                          grass_max_packets, kind->get_name());
                    continue;
                }
                // A refused kind does not advance the count, so the next kind overwrites its entry
                // and the accepted ones stay without gaps.
                if (!load_entry(kind, path, matter->get_name(), &set.entries[set.count])) continue;
                ++set.count;
                if (first) ++packet_kinds;
            }
        }
    }
    (void)matter_db_release();
}

// ---- Blocks ---------------------------------------------------------------------------------

grass_sources_t env_grass_t::sources()
{
    // Gathered anew for each block built, so a change of map, water or density reaches later
    // blocks and leaves cached ones alone.
    grass_sources_t s;
    game_bridge_t* bridge = game_world_bridge(proc);
    s.ground = collision_of(slot_as<const world_map_e>(bridge, slot_map_script));
    s.water = collision_of(slot_as<const water_t>(bridge, slot_water));
    // Slots without a clearing are left out, so the array is filled from the front and
    // clearing_count gives its length.
    for (game_slot_t slot : {slot_avatar, slot_ai_environment})
        if (const auto* c = slot_as<const grass_clearing_t>(bridge, slot)) s.clearings[s.clearing_count++] = c;
    s.plants = slot_as<const plant_server_t>(bridge, slot_plant_server);
    s.statics = slot_as<const psm_server_t>(bridge, slot_psm_server);
    s.rows = table;
    s.density = density_factor();
    s.reporter = this;
    return s;
}

grass_block_t* env_grass_t::find_block(i32 x, i32 z)
{
    // A linear search over the cache. Moving the hit to the front is what makes the last record
    // the least recently used one, which new_block relies on. Blocks of the window that are culled
    // afterwards are moved as well.
    for (void* at = blocks.first(); at; at = blocks.next(at)) {
        auto* b = static_cast<grass_block_t*>(at);
        if (b->x != x || b->z != z) continue;
        blocks.move_first(at);
        return b;
    }
    return nullptr;
}

grass_block_t* env_grass_t::new_block()
{
    // The window has 49 blocks and the cache 98, so the last record of a full cache is not one
    // that the current draw has already touched.
    if (blocks.get_count() >= grass_cache_blocks) free_block(static_cast<grass_block_t*>(blocks.last()));
    return static_cast<grass_block_t*>(blocks.prepend());
}

void env_grass_t::free_block(grass_block_t* block)
{
    if (!block) return;
    if (c_item_t* item = block->item) {
        // A block kept without memory has no packets and no lock to give back, so both unlocks
        // belong inside this branch.
        if (auto* memory = static_cast<u8*>(cache_item_lock(item))) {
            auto* head = reinterpret_cast<grass_item_head_t*>(memory);
            auto* packets = reinterpret_cast<grass_packet_t*>(memory + sizeof(grass_item_head_t));
            for (u32 k = 0; k < head->packet_count; ++k) {
                grass_packet_t& p = packets[k];
                if (p.proto) {
                    // The material is detached and the prototype released before the two packets
                    // that were set on it.
                    gfx_proto_set_material(p.proto, nullptr);
                    (void)gfx_proto_release(p.proto);
                }
                (void)gfx_packet_release(p.vpacket);
                (void)gfx_packet_release(p.ipacket);
                p = grass_packet_t{};
            }
            head->packet_count = 0;
            cache_item_unlock(item);   // this call's lock
            cache_item_unlock(item);   // the lock that kept the block resident while it was cached
        }
        // The reference goes last, since the unlocks above still need the item.
        host->ci_dec_refs(item);
    }
    blocks.remove(block);
}

void env_grass_t::free_all_blocks()
{
    while (!blocks.empty()) free_block(static_cast<grass_block_t*>(blocks.first()));
    blocks.remove_all();
}

grass_block_t* env_grass_t::build_block(i32 x, i32 z)
{
    // The item is obtained before the record, because new_block may evict a cached block and
    // should not do so for a build that cannot go on.
    c_item_t* item = host->mm_sys_get_new_anitem(nullptr, nullptr);
    if (!item) return nullptr;
    grass_block_t* block = new_block();
    if (!block) {
        host->ci_dec_refs(item);
        return nullptr;
    }
    *block = grass_block_t{item, x, z, vec3(), 0.0f};
    item->flags |= block_item_flags;
    // The result lies in gen's scratch arrays, which the next block overwrites; build_packets
    // copies it out before this function returns.
    gen.generate(x, z, sources());
    const vec3 centre = (gen.box_min + gen.box_max) * 0.5f;
    block->centre = centre;
    // A block where nothing grew still has its y range inverted and gets radius 0, which
    // draw_block takes as nothing to draw. Otherwise this is half the box's diagonal: a box of 512
    // by 100 by 512 gives about 365.5.
    block->radius = gen.box_min.y <= gen.box_max.y ? (gen.box_max - centre).length() : 0.0f;
    const size_t bytes = grass_item_bytes(gen.packet_count, gen.vertex_count, gen.index_count);
    auto* memory = static_cast<u8*>(host->ci_alloc_mem_fix(item, bytes));
    if (!memory) return block;   // kept without geometry, so that it is not built every frame
    build_packets(block, memory);
    return block;   // the lock ci_alloc_mem_fix left keeps the item resident while it is cached
}

void env_grass_t::build_packets(grass_block_t* block, u8* memory)
{
    const u32 count = gen.packet_count;
    // Byte offsets from the start of the item: header, packet array, positions, uvs, indices. The
    // sum has to agree with grass_item_bytes, which sized the memory.
    const size_t positions = sizeof(grass_item_head_t) + size_t{count} * sizeof(grass_packet_t);
    const size_t uvs = positions + size_t{gen.vertex_count} * sizeof(vec3);
    const size_t indices = uvs + size_t{gen.vertex_count} * 2 * sizeof(f32);
    auto* head = reinterpret_cast<grass_item_head_t*>(memory);
    *head = grass_item_head_t{count, 0};
    std::memcpy(memory + positions, gen.positions, size_t{gen.vertex_count} * sizeof(vec3));
    std::memcpy(memory + uvs, gen.uvs, size_t{gen.vertex_count} * 2 * sizeof(f32));
    std::memcpy(memory + indices, gen.indices, size_t{gen.index_count} * sizeof(u16));
    auto* packets = reinterpret_cast<grass_packet_t*>(memory + sizeof(grass_item_head_t));
    for (u32 k = 0; k < count; ++k) {
        const grass_gen_packet_t& g = gen.packets[k];
        grass_packet_t& p = packets[k];
        const vec3 centre = (g.box_min + g.box_max) * 0.5f;
        // A packet without triangles has an inverted box; it takes the block's centre and radius 0
        // instead of values computed from that box.
        const bool grew = g.box_min.x <= g.box_max.x;
        p = grass_packet_t{nullptr,
                           nullptr,
                           nullptr,
                           g.vertex_count,
                           g.index_count,
                           static_cast<u32>(positions + g.position_offset),
                           static_cast<u32>(uvs + g.uv_offset),
                           static_cast<u32>(indices + g.index_offset),
                           g.normal,
                           grew ? centre : block->centre,
                           grew ? (g.box_max - centre).length() : 0.0f,
                           colour_white};
        // The packets are handed the address of the grass_planes_t base, which need not equal that
        // of the whole object because it is the second base.
        grass_planes_t* owner = this;
        p.vpacket = host->gfx_alloc_packet ? host->gfx_alloc_packet(&grass_pt1, owner) : nullptr;
        p.ipacket = host->gfx_alloc_packet ? host->gfx_alloc_packet(&grass_ipd, owner) : nullptr;
        // Needs both packets. When one is missing, the other stays in the record and free_block
        // releases it.
        p.proto = p.vpacket && p.ipacket ? gfx_proto_alloc(material_instance(g.material), 0, 0) : nullptr;
        for (r_packet_t* packet : {p.vpacket, p.ipacket}) {
            if (!packet) continue;
            packet->set_item(block->item);
            // k is the packet's place in the item's array, so item and index together lead back to
            // its grass_packet_t.
            packet->index = k;
        }
        if (!p.proto) continue;   // reported by the host; the packet draws nothing
        (void)p.proto->set_vpacket(0, p.vpacket);
        p.proto->set_ipacket(p.ipacket);
        p.proto->set_state_drv(&grass_state_driver);
        gfx_proto_set_material(p.proto, g.material);
    }
}

void env_grass_t::draw_block(i32 x, i32 z)
{
    grass_block_t* block = find_block(x, z);
    if (!block) block = build_block(x, z);
    // Written as a negated comparison so that a NaN radius is turned away together with the 0 of
    // an empty block.
    if (!block || !(block->radius > 0.0f)) return;
    if (!gfx_sphere_visible(&block->centre.x, block->radius)) return;
    auto* memory = static_cast<u8*>(cache_item_lock(block->item));
    // Reached by a block that grew grass but got no memory for it: it has a radius and is skipped
    // here on each draw.
    if (!memory) return;
    game_bridge_t* bridge = game_world_bridge(proc);
    const auto* env = slot_as<const env_processor_t>(bridge, slot_environment);
    u32 colour = colour_white;
    if (env) colour = env->light_word();
    game_world_t* world = game_world_of(proc);
    const auto* head = reinterpret_cast<const grass_item_head_t*>(memory);
    auto* packets = reinterpret_cast<grass_packet_t*>(memory + sizeof(grass_item_head_t));
    for (u32 k = 0; k < head->packet_count; ++k) {
        grass_packet_t& p = packets[k];
        // The light is written at draw time, so cached blocks follow changes of light without
        // being rebuilt.
        p.colour = colour;
        if (p.vertex_count > 0 && p.proto && world) (void)world->queue_proto(p.proto);
    }
    // Ends this call's lock; the one left from building still keeps the block resident.
    cache_item_unlock(block->item);
}

void env_grass_t::draw()
{
    // Turning the density to 0 stops drawing but frees nothing, so the cached blocks are there
    // when it is turned on again.
    if (!loaded || !(density_factor() > 0.0f)) return;
    // The camera's block; a camera that is not at a number draws no grass, one beyond the blocks'
    // reach draws the blocks at its end.
    const vec3 camera = gfx_get_camera();
    const f64 scale = grass_block_scale;
    i32 cx = 0, cz = 0;
    if (!whole_clamped(camera.x * scale, -block_index_limit, block_index_limit, &cx) ||
        !whole_clamped(camera.z * scale, -block_index_limit, block_index_limit, &cz))
        return;
    // With the camera in block 2 this covers blocks -1 to 5 on that axis.
    for (i32 x = cx - grass_window_reach; x <= cx + grass_window_reach; ++x)
        for (i32 z = cz - grass_window_reach; z <= cz + grass_window_reach; ++z) draw_block(x, z);
}
