/*
 * Ties a set of decal placements to the life of a block entity: init takes a start of the block
 * cache and then sets up the placements, place and drop_oldest pass requests on to them, and
 * destroy undoes both in reverse order. A reset takes the entity out of the cache, handler counts
 * the fade down and ends the block, and draw queues one prototype per visible placement. The
 * placements and the fade live in wrap, whose mark settings the exposed values reach directly.
 */
#include "world/entities/decals_wrap_e.h"

#include "module/base/game_world.h"
#include "tolv/entity_proc.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"
#include "world/world.h"

namespace {

constexpr const char* decal_instance = "decal";   // shader instance of the placements

// The field function of a member of the entity's placement system.
template <auto member> void* wrap_field(entity_base_t* entity)
{
    // The cast holds only for a decals_wrap_e, so these functions belong in that class's own value
    // table and in no base's.
    return &(static_cast<decals_wrap_e*>(entity)->wrap.*member);
}

}  // namespace

const entity_stages_t decal_generic::stages = {3, {-10, 0, 10}};

i32 decal_generic::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    // The flag pairs each start of the cache with one release, so a destroy without a completed
    // stage 0 gives nothing back.
    if (base == 0 && stage == 0 && !cache_held) {
        (void)eblock_cache_init(-1);
        cache_held = true;
    }
    return base;
}

void decal_generic::destroy(i32 stage)
{
    if (stage == 0 && cache_held) {
        // Removal comes before the release, while this entity still holds its start of the cache,
        // and before the base tears the entity down.
        eblock_cache_remove(item, true);
        (void)eblock_cache_release();
        cache_held = false;
    }
    object_e::destroy(stage);
}

const evalue_def_t decals_wrap_e::defs[] = {
    {"material", nullptr, ev_string, 0, sizeof(decals_wrap_t::material_name), wrap_field<&decals_wrap_t::material_name>,
     nullptr, nullptr, &defs[1]},
    {"x_scale", nullptr, ev_float, 0, sizeof(f32), wrap_field<&decals_wrap_t::x_scale>, nullptr, nullptr, &defs[2]},
    {"y_scale", nullptr, ev_float, 0, sizeof(f32), wrap_field<&decals_wrap_t::y_scale>, nullptr, nullptr, &defs[3]},
    {"color", nullptr, ev_vec4, 0, sizeof(vec4), ev_field<&decals_wrap_e::color>, nullptr, nullptr, &defs[4]},
    {"alpha", nullptr, ev_float, 0, sizeof(f32), ev_field<&decals_wrap_e::alpha>, nullptr, nullptr, &defs[5]},
    {"angle", nullptr, ev_float, 0, sizeof(f32), ev_field<&decals_wrap_e::angle>, nullptr, nullptr, &defs[6]},
    {"max_points", nullptr, ev_uint, 0, sizeof(u32), wrap_field<&decals_wrap_t::max_points>, nullptr, nullptr,
     &defs[7]},
    {"wrap_type", nullptr, ev_uint, 0, sizeof(u32), wrap_field<&decals_wrap_t::wrap_type>, nullptr, nullptr,
     object_e::defs},
};

i32 decals_wrap_e::init(i32 stage)
{
    const i32 base = decal_generic::init(stage);
    if (base != 0 || stage != 0) return base;
    return wrap.init() ? 0 : -1;
}

bool decals_wrap_e::place(const cd_hit_t* hit, const void* description, bool persistent)
{
    return wrap.place(hit, static_cast<const decal_desc_t*>(description), persistent);
}

bool decals_wrap_e::drop_oldest(i32 n)
{
    const bool dropped = wrap.drop_oldest(n);
    if (wrap.fade > 0.0f) eblock_cache_remove(item, false);   // emptied: the system reset itself
    return dropped;
}

void decals_wrap_e::reset()
{
    eblock_cache_remove(item, false);
    wrap.reset();
}

void decals_wrap_e::reset_frame()
{
    eblock_cache_remove(item, false);
    wrap.reset_keeping();
}

void decals_wrap_e::destroy(i32 stage)
{
    if (stage == 0) wrap.release();
    decal_generic::destroy(stage);
}

void decals_wrap_e::handler()
{
    object_e::handler();
    // A true tick means the fade has run out. Destroying the block stays the last step, because
    // the entity should not be touched after it.
    if (proc && wrap.tick(static_cast<f32>(proc->timer.get_delta()))) (void)proc->destroy_eblock(item);
}

void decals_wrap_e::draw()
{
    const r_shader_inst_t* inst = gfx_shader_inst_find(decal_instance);
    game_world_t* running = game_world_of(proc);
    for (void* at = wrap.placements.first(); at; at = wrap.placements.next(at)) {
        auto* r = static_cast<decal_record_t*>(at);
        if (!r->geom || r->vertex_count == 0) continue;
        // Vertex positions are relative to the geom, so the mark follows the geom's current
        // position. The first vertex serves as the centre of the culling sphere: (1, 0, 0) on a
        // geom at (10, 5, 0) gives (11, 5, 0).
        const vec3 centre = r->positions[0] + r->geom->xf.position;
        const f32 c[3] = {centre.x, centre.y, centre.z};
        if (!gfx_sphere_visible(c, r->radius)) continue;
        if (!wrap.record_packets(r)) continue;   // refused and reported by the host
        r->translation = mat4::identity();
        r->translation.m[3][0] = r->geom->xf.position.x;   // the last row translates
        r->translation.m[3][1] = r->geom->xf.position.y;
        r->translation.m[3][2] = r->geom->xf.position.z;
        // The prototype may outlive the placement (dropped before the queue pass): it takes its
        // matrix from the frame's data and counts on the packets, which the record detaches.
        const void* world = running ? running->frame_copy(&r->translation.m[0][0], sizeof r->translation) : nullptr;
        // Without a running world or a frame copy the placement is left out this frame; past this
        // check running is not null, which the queue call below relies on.
        if (!world) continue;
        r_proto_t* proto = gfx_proto_alloc(inst, 0, 0);
        if (!proto) continue;
        (void)proto->set_vpacket(0, r->vpacket);
        proto->set_ipacket(r->ipacket);
        proto->world = static_cast<const f32*>(world);
        gfx_proto_set_material(proto, wrap.material);
        (void)running->queue_proto(proto);
        (void)gfx_proto_release(proto);
    }
}
