/*
 * Loads the model a definition file names and shows it in the editor; derived entities use the
 * same loading at run time. load_model goes through alloc_model, which reads the file, precaches
 * the model item and makes either a static editor instance or a run-time instance that build_geom
 * must accept. The entity owns the instance and a cached wireframe, and free_model releases both.
 */
#include "environment/scenery/psm_model.h"

#include <strings.h>

#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/def_pool.h"
#include "tolv/edit_draw_list.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"
#include "tolv/render_queue.h"

// The entries are chained by address and the last one continues in object_e's table, so inserting
// an entry means adjusting the links around it.
const evalue_def_t psm_model_t::defs[] = {
    {"editor_wireframe", "false", ev_bool, 0, sizeof(bool), ev_field<&psm_model_t::editor_wireframe>, nullptr,
     nullptr, &defs[1]},
    {"drop_to_ground", "false", ev_bool, 0, sizeof(bool), ev_field<&psm_model_t::drop_to_ground>, nullptr, nullptr,
     &defs[2]},
    {"model_scale", "1 1 1", ev_vec3, 0, sizeof(vec3), ev_field<&psm_model_t::model_scale>, nullptr, nullptr,
     &defs[3]},
    {"model_rotation", "0 0 0", ev_vec3, 0, sizeof(vec3), ev_field<&psm_model_t::model_rotation>, nullptr, nullptr,
     &defs[4]},
    {"def_name", "", ev_string, 0, psm_model_name_size, ev_field<&psm_model_t::def_name>, nullptr, nullptr,
     object_e::defs},
};

namespace {

constexpr u32 def_flags = 0xa00;        // resource flags of a definition file
constexpr i32 static_all_parts = -1;    // _psm_set_static: every part
constexpr u32 wireframe_colour = 0xFFFFFFFFu;

// The model hands its light requests to the editor's callback through the entity it belongs to.
void model_lights(void* user, const vec3*)
{
    // user is the entity that give_callbacks registered along with this function.
    auto* self = static_cast<psm_model_t*>(user);
    if (self && self->lights) (void)self->lights(self);
}

}  // namespace

psm_model_t::psm_model_t() = default;

psm_model_t::~psm_model_t()
{
    // Harmless after edit_destroy, since free_model leaves both owned pointers null.
    free_model();
}

psm_t* psm_model_t::info() const
{
    return model ? host->psm_get_info(model) : nullptr;
}

void psm_model_t::model_transform(axial_t* out) const
{
    out->identity();
    out->translate(position);
    out->rotate(model_rotation);
    (void)out->scale(model_scale);   // a zero factor leaves the model unscaled rather than singular
}

bool psm_model_t::build_geom(c_item_t*)
{
    return true;
}

c_item_t* psm_model_t::alloc_editor_model(const char* def_path)
{
    return alloc_model(def_path, true, nullptr);
}

bool psm_model_t::load_model(bool editor)
{
    // The old pointer is overwritten without being freed, so free_model has to run before a second
    // load.
    model = alloc_model(def_name, editor, this);
    return model != nullptr;
}

c_item_t* psm_model_t::alloc_model(const char* def_path, bool editor, psm_model_t* geom_owner)
{
    if (!def_path || !def_path[0]) return nullptr;
    char psx[psm_model_name_size] = {};
    char variant_name[psm_model_name_size] = {};
    {
        // The inner scope limits the lock to reading; both names are copied into buffers that
        // outlive it.
        res_lock_t file(def_path, def_flags);
        const auto* pool = file.get<def_pool_t>();
        const def_obj_t* object = pool && pool->count() > 0 ? pool->get(0) : nullptr;
        if (!object) return nullptr;
        // At most 63 bytes go into a zeroed buffer of 64, so even a name that is cut short ends
        // with a terminator.
        std::strncpy(psx, object->get_dvalue("psx", ""), sizeof psx - 1);
        std::strncpy(variant_name, object->get_dvalue("lod", "", 0), sizeof variant_name - 1);
    }
    if (!psx[0]) return nullptr;
    c_item_t* psx_item = host->mm_precache(psx);
    if (!psx_item) return nullptr;
    // A definition without a level-0 variant name shows the file's first variant.
    const i32 variant = variant_name[0] ? host->psx_variant2idx(psx_item, variant_name) : 0;
    // A variant name the model does not have ends here, and the reference taken by mm_precache is
    // given back first.
    if (variant < 0) {
        host->ci_dec_refs(psx_item);
        return nullptr;
    }
    c_item_t* made = nullptr;
    if (editor) {
        made = host->_psx_alloc(psx, variant, psm_model_alloc_flags);
        // Only the editor form is made static here; the run-time form below goes to build_geom
        // instead.
        if (psm_t* psm = made ? host->psm_get_info(made) : nullptr) host->_psm_set_static(psm, static_all_parts);
    } else {
        made = host->_psx_alloc_inst(psx_item, variant, psm_model_alloc_flags);
        if (made && geom_owner) {
            geom_owner->model = made;   // build_geom reads the model it builds for
            if (!geom_owner->build_geom(psx_item)) {
                host->psm_free(made);
                made = nullptr;
            }
            // Cleared whether build_geom accepted or not: load_model stores the returned instance,
            // which is null after a refusal.
            geom_owner->model = nullptr;
        }
    }
    host->ci_dec_refs(psx_item);   // the instance keeps its own reference on the model item
    return made;
}

void psm_model_t::free_model()
{
    if (model) host->psm_free(model);
    model = nullptr;
    drop_wireframe();
}

void psm_model_t::give_callbacks()
{
    psm_t* psm = info();
    if (!psm) return;
    // Without a light callback both arguments are null, so the model holds no pointer to this
    // entity.
    host->psm_set_light_callback(psm, lights ? &model_lights : nullptr, lights ? this : nullptr);
    host->psm_set_fog_callback(psm, nullptr, nullptr);
}

void psm_model_t::edit_post_init(edit_trace_fn, edit_light_fn light)
{
    // Has to be stored before give_callbacks, which chooses what to register by it.
    lights = light;
    free_model();
    (void)load_model(true);   // an empty or unusable def_name shows nothing
    give_callbacks();
}

bool psm_model_t::edit_val_changed(const char* value_name, i32, const char*, const char*, edit_trace_fn trace,
                                   edit_move_fn move)
{
    if (!value_name) return false;
    if (strcasecmp(value_name, "def_name") == 0) {
        free_model();
        (void)load_model(true);
        // A reload makes a new instance, which needs the callbacks registered again.
        give_callbacks();
        return true;
    }
    if (strcasecmp(value_name, "drop_to_ground") == 0) {
        // Whatever the new value, a change drops: toggling twice drops twice.
        const vec3 from(position.x, position.y + psm_model_drop_reach, position.z);
        // At height 200 the trace runs from 50200 down to -49800, so ground above the entity is
        // found as well.
        const vec3 to(position.x, position.y - psm_model_drop_reach, position.z);
        vec3 hit;
        // The entity moves only when both callbacks exist and the trace hits; otherwise it stays
        // where it is.
        if (trace && trace(&from, &to, &hit) && move) move(&hit);
        return true;
    }
    // The wireframe's points are stored in world space, so a change to any of these three makes
    // them stale. The next edit_draw that needs them builds them again.
    if (strcasecmp(value_name, "position") == 0 || strcasecmp(value_name, "model_rotation") == 0 ||
        strcasecmp(value_name, "model_scale") == 0)
        drop_wireframe();
    return false;
}

void psm_model_t::edit_destroy()
{
    free_model();
}

void psm_model_t::edit_draw_3d(i32)
{
    game_world_t* world = game_world_of(proc);
    if (!model || !world || !gfx_table_find("default")) return;
    axial_t xf;
    model_transform(&xf);
    if (!gfx_push_mult(&xf.m.m[0][0], &xf.inv.m[0][0])) return;
    (void)world->queue_model_parts(model);
    (void)gfx_pop();
}

void psm_model_t::drop_wireframe()
{
    if (wireframe) host->mem_sys_free(wireframe);
    // Null is what tells edit_draw to build a new wireframe.
    wireframe = nullptr;
    wireframe_points = 0;
}

// Every edge of every triangle of the visible parts, in the world by the model transform. Built
// once and kept until the position, rotation or scale change.
bool psm_model_t::build_wireframe()
{
    const psm_t* psm = info();
    if (!psm) return false;
    // Each triangle needs six points, two for each of its three edges: 300 indices are 100
    // triangles and 600 points.
    u32 points = 0;
    for (u32 p = 0; p < psm->part_count; ++p)
        if (psm->part_visible[p]) points += psm->parts[p].index_count / 3 * 6;
    if (points == 0) return false;
    auto* block = static_cast<vec3*>(host->mem_sys_alloc(points * sizeof(vec3)));
    if (!block) {
        error("[psm_model_t] cannot allocate the wireframe (%u points)", points);
        return false;
    }
    axial_t xf;
    model_transform(&xf);
    u32 n = 0;
    for (u32 p = 0; p < psm->part_count; ++p) {
        // Must skip the same parts as the counting loop above, or the points would not match the
        // size of the block.
        if (!psm->part_visible[p]) continue;
        const psm_part_t& part = psm->parts[p];
        // The bound leaves out an incomplete last triangle, just as the division in the count
        // does: 8 indices give two triangles in both places.
        for (u32 i = 0; i + 2 < part.index_count; i += 3) {
            const vec3 a = xf.transform_point(part.corners[part.indices[i]]);
            const vec3 b = xf.transform_point(part.corners[part.indices[i + 1]]);
            const vec3 c = xf.transform_point(part.corners[part.indices[i + 2]]);
            const vec3 edges[6] = {a, b, b, c, c, a};
            for (const vec3& e : edges) block[n++] = e;
        }
    }
    // The members are set only once the block is filled, so an early return leaves no partial
    // wireframe behind.
    wireframe = block;
    wireframe_points = n;
    return true;
}

void psm_model_t::edit_draw(i32 edit_state, edit_draw_list_t* list)
{
    if (!list || !(editor_wireframe || edit_state == 1)) return;
    // A failed build leaves wireframe null, so the next draw tries again.
    if (!wireframe && !build_wireframe()) return;
    (void)list->add(edit_draw_kind_t::lines, wireframe, wireframe_points, wireframe_colour);
}

bool psm_model_t::edit_get_range(vec3* min, vec3* max) const
{
    const psm_t* psm = info();
    // Both corners are read as well as written below, so the caller must give them starting
    // values; on false they are unchanged.
    if (!psm || !min || !max || psm->part_count == 0) return false;
    for (u32 p = 0; p < psm->part_count; ++p) {
        const vec4& s = psm->parts[p].bsphere;
        const vec3 centre = position + vec3(s.x, s.y, s.z);
        const vec3 reach(s.w, s.w, s.w);
        *min = vec3::min(*min, centre - reach);
        *max = vec3::max(*max, centre + reach);
    }
    return true;
}
