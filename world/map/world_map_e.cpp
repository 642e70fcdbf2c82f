#include "world/map/world_map_e.h"

#include <cstdio>

#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "tolv/entity_proc.h"
#include "tolv/gfx_view.h"
#include "tolv/material.h"
#include "tolv/render_queue.h"
#include "tolv/ui_window.h"
#include "world/map/gdt_chunk.h"
#include "world/map/map_e.h"
#include "world/map/map_items.h"
#include "world/map/map_reader.h"
#include "world/map/vtree.h"
#include "world/world.h"

namespace {

// The module-wide shading of map geometry. Its grid depends on nothing but the noise, so the
// first map entity's constructor fills it once for the module's life.
map_shade_t shade_settings;
bool shade_filled = false;

constexpr const char* map_default_instance = "surface";   // meshes whose material names no instance

// The renderer's view test; a mesh with a view distance must also lie within it of the camera.
bool camera_sees(void* ctx, const vec3& centre, float radius, float distance)
{
    const f32 at[3] = {centre.x, centre.y, centre.z};
    if (!gfx_sphere_visible(at, radius)) return false;
    if (distance <= 0.0f) return true;
    const vec3& camera = *static_cast<const vec3*>(ctx);
    const vec3 d(centre.x - camera.x, centre.y - camera.y, centre.z - camera.z);
    const float reach = distance + radius;
    return d.x * d.x + d.y * d.y + d.z * d.z <= reach * reach;
}

// The shader instance of a mesh's material item, when it is loaded and names a registered one.
const r_shader_inst_t* mesh_instance(const gdt_mesh_t* mesh)
{
    const auto* item = reinterpret_cast<const c_item_t*>(mesh->material);
    const auto* material = item && (item->flags & ci_resident) ? static_cast<const material_t*>(item->data) : nullptr;
    const r_shader_inst_t* inst = material ? gfx_shader_inst_find(material->shader) : nullptr;
    return inst ? inst : gfx_shader_inst_find(map_default_instance);
}

}  // namespace

bool world_map_set_purge_period(entity_base_t* entity, float period)
{
    auto* map = dynamic_cast<world_map_e*>(entity);
    return map && map->chunks.set_purge_period(period);
}

bool world_map_get_bounds(const entity_base_t* entity, vec3* min, vec3* max)
{
    const auto* map = dynamic_cast<const world_map_e*>(entity);
    // A folder without a collision index leaves the box at the origin: no bounds to give.
    if (!map || !map->collision || map->collision->no_index) return false;
    const cd_bvnode_t& box = map->collision->bounds;
    *min = vec3(box.min[0], box.min[1], box.min[2]);
    *max = vec3(box.max[0], box.max[1], box.max[2]);
    return true;
}

const entity_stages_t world_map_e::init_stages = {2, {-10, 10}};
const entity_stages_t world_map_e::destroy_stages = {1, {0}};

world_map_e::world_map_e()
{
    if (!shade_filled) {
        shade_settings.fill();
        shade_filled = true;
    }
    chunks.shade = &shade_settings;
}

world_map_e::~world_map_e() { release_all(); }

void world_map_e::release_all()
{
    if (collision && phys) (void)phys_geom_remove(phys, collision);
    phys = nullptr;
    if (collision) collision->release(1);
    collision = nullptr;
    chunks.close();
    if (vtree) {
        if (vtree->flags & ci_resident) cache_item_unlock(vtree);
        item_ref_reset(&vtree);
    }
}

i32 world_map_e::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    if (base != 0 || stage != -10) return base;
    if (!chunks.open(path)) {
        error("cannot open the map folder \"%s\"", path);
        return -1;
    }
    char name[256];
    std::snprintf(name, sizeof(name), "%s/%s", path, "vtree.bsp");
    vtree = host->mm_map_fld(name, 0, &chunks, &vtree_item_maker);
    if (vtree && !cache_item_lock(vtree)) {
        error("the visibility tree %s does not load", name);
        item_ref_reset(&vtree);
        chunks.close();
        return -1;
    }
    collision = new map_e(&chunks, path);
    if (!collision) {
        error("cannot allocate the map's collision");
        release_all();
        return -1;
    }
    collision->map_entity = this;   // not its owner: the filters would read the map's types
    collision->settle_on_build = ui_get_splash() ? 1 : 0;
    game_world_t* world = game_world_of(proc);
    physproc* world_phys = world ? world->physics() : nullptr;
    if (world_phys) {
        if (!phys_geom_insert(world_phys, collision)) {
            error("the map's collision cannot join the world's physics");
            release_all();
            return -1;
        }
        phys = world_phys;
    }
    return 0;
}

void world_map_e::destroy(i32 stage)
{
    if (stage == 0) release_all();
    object_e::destroy(stage);
}

void world_map_e::handler()
{
    const float dt = proc ? proc->timer.get_delta() : 0.0f;
    chunks.now = proc ? proc->timer.get_time() : chunks.now + dt;
    chunks.frame(dt);
    if (!collision) {
        object_e::handler();
        return;
    }
    // Behind the loading screen the regions the level's first queries open are refitted and
    // copied whole as they are built; in play the ageing pass spreads that work over frames once
    // no chunk has loaded for a while.
    collision->settle_on_build = ui_get_splash() ? 1 : 0;
    if (chunks.now - chunks.last_load > map_age_delay) collision->age_sectors();
    object_e::handler();
}

void world_map_e::draw()
{
    const f32* camera = gfx_camera_matrix();
    vec3 at(camera[12], camera[13], camera[14]);
    draw_chunks(at, &camera_sees, &at);
}

void world_map_e::draw_mesh(u32 chunk, u32 index, gdt_mesh_t* mesh)
{
    if (!proc) {
        ++drawn;
        return;
    }
    const map_chunk_t& loaded = chunks.chunks[chunk];
    const map_packets_t& packets = loaded.packets;
    r_proto_t* p = index < packets.count ? gfx_proto_alloc(mesh_instance(mesh), static_cast<i32>(mesh->vertex_count),
                                                           static_cast<i32>(mesh->index_count))
                                         : nullptr;
    if (p) {
        p->world = draw_world;
        (void)p->set_vpacket(0, packets.vertex[index]);
        p->set_ipacket(packets.index[index]);
        p->set_material(reinterpret_cast<c_item_t*>(mesh->material));
        p->set_lmap(loaded.lmaps.of(index));   // null for a mesh without light map
    }
    if (p && draw_queue && draw_queue->queue_proto(p)) ++drawn;
    else if (unqueued++ == 0) error("mesh of %u indices not queued", mesh->index_count);
    if (p) (void)gfx_proto_release(p);
}

void world_map_e::test_mesh(u32 chunk, u32 index, gdt_mesh_t* mesh, map_sphere_visible_fn visible, void* ctx)
{
    if (mesh->frame == draw_frame) return;
    mesh->frame = draw_frame;
    if (!visible(ctx, mesh->centre, mesh->radius, static_cast<float>(mesh->max_view))) return;
    if (mesh->index_count == 0) {
        if (empty_meshes++ == 0) error("gdata with 0 indices encountered !!!");
        return;
    }
    draw_mesh(chunk, index, mesh);
}

void world_map_e::draw_area(const vtree_node_t* node, map_sphere_visible_fn visible, void* ctx)
{
    const vtree_node_t* pending[map_tree_depth_limit + 1];
    int top = 0;
    pending[top++] = node;
    while (top > 0) {
        const vtree_node_t* n = pending[--top];
        if (!visible(ctx, vec3(n->v[0], n->v[1], n->v[2]), n->v[3], 0.0f)) continue;
        if (!n->is_leaf()) {
            pending[top++] = n->second;   // the first child is drawn first
            pending[top++] = n->first;
            continue;
        }
        for (u32 i = 0; i < n->count; ++i) {
            const map_mesh_ref_t r = chunks.index.refs[n->values[i]];
            gdt_chunk_t* data = chunks.acquire(r.chunk);
            if (!data) continue;   // reported once by the chunk store
            if (r.mesh < data->count) test_mesh(r.chunk, r.mesh, data->meshes[r.mesh], visible, ctx);
            chunks.release(r.chunk);
        }
    }
}

void world_map_e::draw_chunks(const vec3& camera, map_sphere_visible_fn visible, void* ctx)
{
    ++draw_frame;
    drawn = 0;
    draw_queue = game_world_of(proc);   // once per draw, not per mesh
    if (chunks.index.chunk_count == 0) return;
    if (vtree && vtree->data) {
        const auto* tree = static_cast<const vtree_t*>(vtree->data);
        const vtree_node_t* leaf = vtree_locate(tree, camera);
        for (u32 i = 0; i < leaf->count; ++i) draw_area(tree->areas[leaf->values[i]]->root, visible, ctx);
        return;
    }
    for (u32 c = 0; c < chunks.index.chunk_count; ++c) {
        gdt_chunk_t* data = chunks.acquire(c);
        if (!data) continue;
        for (u32 m = 0; m < data->count; ++m)
            if (data->meshes[m]->flags & gdt_mesh_fallback) test_mesh(c, m, data->meshes[m], visible, ctx);
        chunks.release(c);
    }
}
