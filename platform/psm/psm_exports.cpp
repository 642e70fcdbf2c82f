// The model functions with a body: model instances made from .psx items, animation files,
// descriptors, bones, skinning, root motion and part segment tests. A bad handle, part, bone or
// descriptor is answered with 0, -1 or nothing; damaged files are reported by their readers.
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/host/host.h"
#include "platform/psm/psm_inst.h"
#include "tolv/material.h"
#include "tolv/psm_collide.h"
#include "tolv/render_queue.h"

extern "C" {
#define HOST_FN(family, ret, name, params)
#define HOST_FMT(family, ret, name, params, fmt)
#define PSM_FN(family, ret, name, params) __attribute__((visibility("default"))) ret name params;
#include "tolv/host_fns.inc"
#undef HOST_FN
#undef HOST_FMT
#undef PSM_FN
}

namespace {

// The models read so far, shared by their instances: one entry per model item, dropped with
// its last instance. The instances hold a reference on the item, so the key stays valid.
struct model_entry_t {
    c_item_t* item;        // borrowed through the instances' references
    psx_model_t* model;    // owned
    u32 users;             // instances made from it
};
constexpr u32 max_models = 256;
model_entry_t models[max_models];
u32 model_count = 0;

void instance_free(c_item_t* item);
i32 instance_load(c_item_t*)
{
    return 0;   // an instance lives in memory only; it cannot be loaded again
}

ci_ops_t instance_ops = {&instance_load, nullptr, &instance_free, nullptr, nullptr, nullptr, nullptr, 20, 0};
bool ops_ready = false;

// Runs use on an item's data, loading it first when it is not resident; false when it cannot
// be loaded. The item is locked meanwhile and afterwards handed to the cache's recently used
// list, as the cache does with what it loads.
template <typename use_fn>
bool with_item_data(c_item_t* item, use_fn&& use)
{
    if (!(item->flags & ci_resident)) {
        if (!item->ops || !item->ops->mem_load || !item->ops->mem_load(item)) return false;
        item->flags |= ci_resident;   // a loader that answers success has made the data valid
    }
    ++item->locks;
    use(item->data, item->size);
    --item->locks;
    if (item->locks == 0 && !(item->flags & (ci_in_mru | ci_held)) && item->owner == 0) tw_ci_mlru_add(item);
    return true;
}

psx_model_t* model_acquire(c_item_t* item)
{
    for (u32 i = 0; i < model_count; ++i)
        if (models[i].item == item) {
            ++models[i].users;
            return models[i].model;
        }
    if (model_count >= max_models) {
        tw_error("[psm] too many models in use (%u)", max_models);
        return nullptr;
    }
    // The raw bytes of the item are read under a lock and copied; the item may drop them later.
    psx_model_t* model = nullptr;
    bool ok = false;
    const bool loaded = with_item_data(item, [&](const void* data, size_t size) {
        void* mem = tw_mem_sys_alloc(sizeof(psx_model_t));
        model = mem ? new (mem) psx_model_t() : nullptr;
        if (!model) tw_error("[psm] cannot allocate the model of %s", tw_ci_get_name(item));
        ok = model && data && model->read(data, size, tw_ci_get_name(item));
    });
    if (!loaded) tw_error("[psm] cannot load model %s", tw_ci_get_name(item));
    if (!ok) {
        if (model) {
            model->~psx_model_t();
            tw_mem_sys_free(model);
        }
        return nullptr;
    }
    models[model_count++] = {item, model, 1};
    return model;
}

void model_release(c_item_t* item)
{
    for (u32 i = 0; i < model_count; ++i) {
        if (models[i].item != item) continue;
        if (--models[i].users == 0) {
            models[i].model->~psx_model_t();
            tw_mem_sys_free(models[i].model);
            models[i] = models[--model_count];
        }
        return;
    }
}

void instance_free(c_item_t* item)
{
    auto* impl = static_cast<psm_impl_t*>(item->data);
    if (!impl) return;
    c_item_t* model_item = impl->model_item;
    impl->~psm_impl_t();
    tw_mem_sys_free(impl);
    item->data = nullptr;
    model_release(model_item);
    tw_ci_dec_refs(model_item);
}

psm_impl_t* impl_of(const psm_t* psm)
{
    return psm ? psm->impl : nullptr;
}

// The descriptor of a handle, or null for a bad instance or descriptor.
psm_adesc_t* adesc_of(const psm_t* psm, i32 adesc)
{
    psm_impl_t* impl = impl_of(psm);
    return impl ? impl->adesc(adesc) : nullptr;
}

psm_impl_t* impl_of_item(c_item_t* item)
{
    if (!item || item->ops != &instance_ops || !item->data) return nullptr;
    return static_cast<psm_impl_t*>(item->data);
}

// The part a packet reads: the packet holds the instance item and the part index. Prototypes
// and their packets live until the queues' flush in the frame that drew them, while the drawing
// entity still holds the instance.
const psm_part_t* part_of_packet(const r_packet_t* packet)
{
    psm_impl_t* impl = impl_of_item(packet->item);
    if (!impl || packet->index >= impl->pub.part_count) return nullptr;
    return &impl->pub.parts[packet->index];
}

// An accessor of one field of the packet's part: a stream's data or a count; null or 0 for a
// part that is gone.
template <auto field>
auto part_field(const r_packet_t* packet)
{
    const psm_part_t* p = part_of_packet(packet);
    using out_t = std::conditional_t<std::is_pointer_v<std::remove_reference_t<decltype(p->*field)>>, const void*, u32>;
    return p ? static_cast<out_t>(p->*field) : out_t{};
}

void part_bounds(const r_packet_t* packet, vec3* centre, f32* radius)
{
    const psm_part_t* p = part_of_packet(packet);
    *centre = p ? vec3(p->bsphere.x, p->bsphere.y, p->bsphere.z) : vec3();
    *radius = p ? p->bsphere.w : 0.0f;
}

// A part's streams: positions and normals (three floats) and texture coordinates (two floats)
// in the slots the lit shaders read, and its 16-bit indices.
const r_packet_desc_t part_vpd = {"psm_vpd_vertex",
                                  {{0x01000306u, &part_field<&psm_part_t::current>},
                                   {0, nullptr},
                                   {0x01000306u, &part_field<&psm_part_t::current_normals>},
                                   {0, nullptr},
                                   {0, nullptr},
                                   {0, nullptr},
                                   {0, nullptr},
                                   {0, nullptr},
                                   {0x01000206u, &part_field<&psm_part_t::uvs>}},
                                  &part_field<&psm_part_t::vertex_count>,
                                  &part_bounds};
const r_packet_desc_t part_ipd = {"psm_ipd", {{0x01000103u, &part_field<&psm_part_t::indices>}}, &part_field<&psm_part_t::index_count>, nullptr};

// A packet of one part, or null (reported by the host).
// The instance's packet of a part's vertices or indices, made at the part's first draw; the
// instance keeps its count until it goes.
r_packet_t* part_packet(psm_impl_t* impl, const r_packet_desc_t* desc, c_item_t* item, i32 part)
{
    r_packet_t*& packet = impl->packets[part][desc == &part_ipd ? 1 : 0];
    if (packet) return packet;
    packet = tw_gfx_alloc_packet(desc, nullptr);
    if (!packet) return nullptr;
    packet->set_item(item);
    packet->index = static_cast<u32>(part);
    return packet;
}

// Hands a packet to the prototype, which takes its own count.
void bind_part_packet(r_proto_t* proto, r_packet_t* packet, bool vertices)
{
    if (!packet) return;
    if (vertices) (void)proto->set_vpacket(0, packet);
    else proto->set_ipacket(packet);
}

// What a part naming no material draws with, and what stands for a material that cannot be
// loaded.
constexpr const char* fallback_material_path = "/materials/builtin/notfound.mat";
// The shader instance of a part whose material names none that is registered.
constexpr const char* default_instance = "model";

// The instance a part draws with when its material names none that is registered, found again
// only when the instances change.
const r_shader_inst_t* default_inst()
{
    static const r_shader_inst_t* found = nullptr;
    static u32 epoch = 0;
    if (epoch != gfx_shader_inst_epoch()) {
        found = gfx_shader_inst_find(default_instance);
        epoch = gfx_shader_inst_epoch();
    }
    return found;
}

// The shader instance a material item names (its "shader" key), loading the material when its
// data was dropped: "model" for a material naming no registered instance. False, with no
// instance, for an item that is no material (a file of another kind, one that does not load):
// the shaders read a material's data and must never be handed another's. The instance is found
// once for the material's data and kept with it: a material loaded again finds it anew.
bool material_instance(c_item_t* material, const r_shader_inst_t** out)
{
    bool is_material = false;
    *out = nullptr;
    if (material)
        (void)with_item_data(material, [&](const void*, size_t) {
            const material_t* m = material_of_item(material);
            is_material = m != nullptr;
            if (!m) return;
            const u32 epoch = gfx_shader_inst_epoch();
            if (m->inst_epoch != epoch) {
                const r_shader_inst_t* named = gfx_shader_inst_find(m->shader);
                m->inst = named ? named : default_inst();
                m->inst_epoch = epoch;
            }
            *out = m->inst;
        });
    return is_material;
}

// Maps the model's material table for the instance, once, at its first draw: each material by
// its path, the fallback for one that cannot be loaded as a material (reported).
void map_materials(psm_impl_t* impl)
{
    if (impl->table_mapped) return;
    impl->table_mapped = true;
    const r_shader_inst_t* inst = nullptr;
    impl->fallback_material = tw_mm_map(fallback_material_path, 0);
    if (impl->fallback_material && !material_instance(impl->fallback_material, &inst)) {
        tw_ci_dec_refs(impl->fallback_material);
        impl->fallback_material = nullptr;
    }
    if (!impl->fallback_material) tw_error("[psm] cannot load the fallback material %s", fallback_material_path);
    for (u32 i = 0; i < impl->model->material_count; ++i) {
        c_item_t* material = tw_mm_map(impl->model->materials[i], 0);
        if (material && !material_instance(material, &inst)) {
            tw_ci_dec_refs(material);
            material = nullptr;
        }
        if (!material) {
            tw_warning("[psm] %s: cannot load material %s; its parts draw with %s", impl->pub.model_name,
                       impl->model->materials[i], fallback_material_path);
            material = impl->fallback_material;
            if (material) tw_ci_inc_refs(material);
        }
        impl->table_materials[i] = material;
    }
}

// The material a part draws with and its shader instance: the one psm_set_material gave it
// (when that is a material), else its own from the model's table, else the fallback; no
// material only when even the fallback cannot be loaded.
c_item_t* part_material(psm_impl_t* impl, u32 part, const r_shader_inst_t** inst)
{
    if (impl->materials[part] && material_instance(impl->materials[part], inst)) return impl->materials[part];
    map_materials(impl);
    const i32 index = impl->parts[part].material;
    c_item_t* material = index >= 0 && static_cast<u32>(index) < impl->model->material_count
                             ? impl->table_materials[index]
                             : impl->fallback_material;
    if (!material_instance(material, inst)) *inst = default_inst();
    return material;
}

// The prototype an instance keeps for a part, handed out again as a new one would be made, or
// null when it cannot be: it is parked (no queue holds it since its last draw) and reads nothing
// but the part's own two packets. What a caller set on it last (its world matrix, instance, owner,
// order) is set back.
r_proto_t* hand_out_again(r_proto_t* kept, psm_impl_t* impl, u32 part, const r_shader_inst_t* inst,
                          c_item_t* material)
{
    static_assert(sizeof(r_proto_t) == 120, "a prototype handed out again sets back each of its fields");
    r_packet_t* const* own = impl->packets[part];
    if (!kept || kept->refs != 0 || !own[0] || !own[1] || kept->vpackets[0] != own[0] || kept->ipacket != own[1] ||
        kept->vpackets[1] || kept->vpackets[2] || kept->vpackets[3] || kept->lmap || !gfx_proto_unpark(kept))
        return nullptr;
    const psm_part_t& p = impl->pub.parts[part];
    kept->inst = inst;
    kept->vertices = static_cast<i32>(p.vertex_count);
    kept->indices = static_cast<i32>(p.index_count);
    kept->world = nullptr;
    kept->owner = nullptr;
    kept->sort_key = 0;
    kept->next = nullptr;
    kept->state_drv = nullptr;
    gfx_proto_set_material(kept, material);
    return kept;
}

}  // namespace

// Makes an instance of a model item: the variant's parts, no animation yet. The instance item
// holds one reference on the model item; the caller owns the instance item's reference.
c_item_t* _psx_alloc_inst(c_item_t* model, i32 variant, u32 flags)
{
    (void)flags;
    if (!model) return nullptr;
    if (!ops_ready) {
        tw_ci_makeup_ops(&instance_ops);
        ops_ready = true;
    }
    psx_model_t* m = model_acquire(model);
    if (!m) return nullptr;
    if (variant < 0 || variant >= static_cast<i32>(m->variant_count)) {
        tw_error("[psm] %s has no variant %d", tw_ci_get_name(model), variant);
        model_release(model);
        return nullptr;
    }
    void* mem = tw_mem_sys_alloc(sizeof(psm_impl_t));
    psm_impl_t* impl = mem ? new (mem) psm_impl_t(model, m, static_cast<u32>(variant)) : nullptr;
    if (!impl || !impl->init_parts()) {
        tw_error("[psm] cannot allocate an instance of %s", tw_ci_get_name(model));
        if (impl) impl->~psm_impl_t();
        tw_mem_sys_free(mem);
        model_release(model);
        return nullptr;
    }
    c_item_t* item = tw_mm_sys_get_new_anitem(&instance_ops, impl);
    if (!item) {
        impl->~psm_impl_t();
        tw_mem_sys_free(mem);
        model_release(model);
        return nullptr;
    }
    tw_ci_inc_refs(model);
    impl->self = item;
    return item;
}

c_item_t* _psx_alloc(const char* path, i32 variant, u32 flags)
{
    c_item_t* model = path ? tw_mm_map(path, 16) : nullptr;
    if (!model) {
        tw_error("[psm] cannot map model %s", path ? path : "(null)");
        return nullptr;
    }
    c_item_t* inst = _psx_alloc_inst(model, variant, flags);
    tw_ci_dec_refs(model);
    return inst;
}

i32 psx_variant2idx(c_item_t* model, const char* name)
{
    if (!model || !name) return -1;
    psx_model_t* m = model_acquire(model);
    if (!m) return -1;
    const i32 index = m->find_variant(name);
    model_release(model);
    return index;
}

c_item_t* _psm_alloc(const char* path, i32 variant, i32 reserved, u32 flags)
{
    (void)reserved;
    return _psx_alloc(path, variant, flags);
}

psm_t* psm_get_info(c_item_t* item)
{
    psm_impl_t* impl = impl_of_item(item);
    return impl ? &impl->pub : nullptr;
}

void psm_free(c_item_t* item)
{
    if (item && item->ops == &instance_ops) tw_ci_dec_refs(item);
}

void _psm_set_static(psm_t* psm, i32 mode)
{
    if (psm_impl_t* impl = impl_of(psm)) impl->static_mode = mode;
}

void psm_update_skeleton(psm_t* psm)
{
    if (psm_impl_t* impl = impl_of(psm)) impl->update_pose();
}

i32 psm_update_gdata(psm_t* psm, u32 part)
{
    psm_impl_t* impl = impl_of(psm);
    return impl && impl->update_part(part) ? 1 : 0;
}

i32 _psm_anim_add_file(psm_t* psm, const char* path)
{
    psm_impl_t* impl = impl_of(psm);
    return impl ? impl->add_anim(path) : -1;
}

i32 psm_get_num_anims(const psm_t* psm)
{
    return psm ? static_cast<i32>(psm->anim_count) : 0;
}

i32 psm_anim_find(const psm_t* psm, const char* path)
{
    const psm_impl_t* impl = impl_of(psm);
    if (!impl || !path) return -1;
    for (u32 i = 0; i < impl->anim_count; ++i)
        if (std::strcmp(impl->anims[i].anim->path, path) == 0) return static_cast<i32>(i);
    return -1;
}

i32 psm_anim_get_frames(const psm_t* psm, i32 anim)
{
    const psm_impl_t* impl = impl_of(psm);
    if (!impl || anim < 0 || anim >= static_cast<i32>(impl->anim_count)) return 0;
    return static_cast<i32>(impl->anims[anim].anim->frame_count);
}

float psm_anim_get_length(const psm_t* psm, i32 anim)
{
    const psm_impl_t* impl = impl_of(psm);
    if (!impl || anim < 0 || anim >= static_cast<i32>(impl->anim_count)) return 0.0f;
    return impl->anims[anim].anim->length;
}

i32 psm_get_num_parts(const psm_t* psm)
{
    return psm ? static_cast<i32>(psm->part_count) : 0;
}

i32 psm_get_num_parts_item(c_item_t* item)
{
    psm_impl_t* impl = impl_of_item(item);
    return impl ? static_cast<i32>(impl->pub.part_count) : 0;
}

// The render prototype of one part of an instance: its vertex and index packets, which read the
// part's current positions, normals, texture coordinates and indices, and its material (a
// psm_set_material override, else its own from the model's table, looked up once per instance,
// else "/materials/builtin/notfound.mat"), drawn with the shader instance that material names
// ("model" when it names none registered; null when that is not registered either: no queue
// takes the prototype). The caller owns the one reference. A hidden part gives no prototype; so
// does a bad part index, which is reported. The two reserved arguments and the level of detail
// (-1: the current one; a model has one level) change nothing.
r_proto_t* _psm_draw_part(c_item_t* model, i32 part, i32 reserved0, i32 reserved1, i32 lod)
{
    (void)reserved0;
    (void)reserved1;
    (void)lod;
    psm_impl_t* impl = impl_of_item(model);
    if (!impl) return nullptr;
    const psm_t& psm = impl->pub;
    if (part < 0 || static_cast<u32>(part) >= psm.part_count) {
        tw_error("[psm] %s: no part %d (%u parts)", psm.model_name, part, psm.part_count);
        return nullptr;
    }
    if (!psm.part_visible[part]) return nullptr;
    // A part a bone moves is drawn as the pose stands now, not as it was last skinned for a
    // query: an animal's legs walk, its head and ears go down with it when it dies.
    if (psm.parts[part].flags & psm_part_deformed) (void)impl->update_part(static_cast<u32>(part));
    const r_shader_inst_t* inst = nullptr;
    c_item_t* material = part_material(impl, static_cast<u32>(part), &inst);
    r_proto_t*& kept = impl->protos[part];
    if (r_proto_t* again = hand_out_again(kept, impl, static_cast<u32>(part), inst, material)) return again;
    const psm_part_t& p = psm.parts[part];
    r_proto_t* proto =
        gfx_proto_alloc(inst, static_cast<i32>(p.vertex_count), static_cast<i32>(p.index_count));
    if (!proto) return nullptr;
    bind_part_packet(proto, part_packet(impl, &part_vpd, model, part), true);
    bind_part_packet(proto, part_packet(impl, &part_ipd, model, part), false);
    if (material) gfx_proto_set_material(proto, material);
    // The instance keeps the new one in place of one it cannot hand out again; one still queued
    // (the part drawn twice in a frame) goes at its last release.
    gfx_proto_let_go(kept);
    gfx_proto_keep(proto);
    kept = proto;
    return proto;
}

i32 psm_part_find(const psm_t* psm, const char* name)
{
    if (!psm || !name) return -1;
    for (u32 i = 0; i < psm->part_count; ++i)
        if (std::strcmp(psm->parts[i].name, name) == 0) return static_cast<i32>(i);
    return -1;
}

i32 psm_bone_find(const psm_t* psm, const char* name)
{
    if (!psm || !name) return -1;
    for (u32 i = 0; i < psm->bone_count; ++i)
        if (std::strcmp(psm->bones[i].name, name) == 0) return static_cast<i32>(i);
    return -1;
}

// Our models have one skeleton, so a global look-up is the model's own.
i32 psm_bone_find_global(const psm_t* psm, const char* name)
{
    return psm_bone_find(psm, name);
}

i32 psm_bone_get_matrix(psm_t* psm, i32 bone, mat4* out)
{
    psm_impl_t* impl = impl_of(psm);
    if (!impl || !out || bone < 0 || bone >= static_cast<i32>(psm->bone_count)) return 0;
    impl->update_pose();
    *out = impl->global[bone];
    return 1;
}

i32 psm_bone_comp_inv_matrix(psm_t* psm, i32 bone, mat4* out)
{
    mat4 m;
    if (!psm_bone_get_matrix(psm, bone, &m)) return 0;
    return mat4_invert(&m, out) ? 1 : 0;
}

i32 psm_part_get_visible(const psm_t* psm, u32 part)
{
    return psm && part < psm->part_count ? psm->part_visible[part] : 0;
}

void psm_part_set_visible(psm_t* psm, u32 part, i32 visible)
{
    psm_impl_t* impl = impl_of(psm);
    if (impl && part < psm->part_count) impl->visible[part] = visible ? 1 : 0;
}

i32 _psm_adesc_create(psm_t* psm, i32 anim, i32 start_frame, u32 flags, i32 priority)
{
    psm_impl_t* impl = impl_of(psm);
    return impl ? impl->create_adesc(anim, start_frame, flags, priority) : -1;
}

i32 _psm_adesc_create_simple(psm_t* psm, i32 anim, i32 start_frame, u32 flags)
{
    return _psm_adesc_create(psm, anim, start_frame, flags, 0);
}

void psm_adesc_remove(psm_t* psm, i32 adesc)
{
    psm_impl_t* impl = impl_of(psm);
    if (psm_adesc_t* ad = impl ? impl->adesc(adesc) : nullptr) {
        ad->used = 0;
        impl->pose_dirty = true;
    }
}

void psm_adesc_break(psm_t* psm, i32 adesc)
{
    if (psm_adesc_t* ad = adesc_of(psm, adesc)) ad->broken = 1;
}

void psm_adesc_stop(psm_t* psm, i32 adesc)
{
    if (psm_adesc_t* ad = adesc_of(psm, adesc)) ad->stopped = 1;
}

void psm_adesc_unstop(psm_t* psm, i32 adesc)
{
    if (psm_adesc_t* ad = adesc_of(psm, adesc)) ad->stopped = 0;
}

void psm_adesc_set_priority(psm_t* psm, i32 adesc, i32 priority)
{
    psm_impl_t* impl = impl_of(psm);
    if (psm_adesc_t* ad = impl ? impl->adesc(adesc) : nullptr) {
        ad->priority = priority;
        impl->pose_dirty = true;
    }
}

i32 psm_adesc_get_priority(const psm_t* psm, i32 adesc)
{
    const psm_adesc_t* ad = adesc_of(psm, adesc);
    return ad ? ad->priority : 0;
}

void psm_adesc_set_cur_weight(psm_t* psm, i32 adesc, float weight)
{
    psm_impl_t* impl = impl_of(psm);
    if (psm_adesc_t* ad = impl ? impl->adesc(adesc) : nullptr) {
        ad->weight = weight > 0.0f ? (weight < 1.0f ? weight : 1.0f) : 0.0f;
        impl->pose_dirty = true;
    }
}

float psm_adesc_get_cur_weight(const psm_t* psm, i32 adesc)
{
    const psm_adesc_t* ad = adesc_of(psm, adesc);
    return ad ? ad->weight : 0.0f;
}

void psm_add_time(psm_t* psm, float seconds)
{
    psm_impl_t* impl = impl_of(psm);
    if (!impl) return;
    for (u32 i = 0; i < impl->adesc_end; ++i)
        if (impl->adescs[i].used) impl->advance(&impl->adescs[i], seconds);
}

void psm_adesc_add_time(psm_t* psm, i32 adesc, float seconds)
{
    psm_impl_t* impl = impl_of(psm);
    if (psm_adesc_t* ad = impl ? impl->adesc(adesc) : nullptr) impl->advance(ad, seconds);
}

float psm_adesc_get_rtime(const psm_t* psm, i32 adesc)
{
    const psm_adesc_t* ad = adesc_of(psm, adesc);
    return ad ? ad->time : 0.0f;
}

void _psm_adesc_reset_anim(psm_t* psm, i32 adesc)
{
    psm_impl_t* impl = impl_of(psm);
    if (psm_adesc_t* ad = impl ? impl->adesc(adesc) : nullptr) {
        ad->time = 0.0f;
        ad->stopped = 0;
        impl->pose_dirty = true;
    }
}

void psm_adesc_set_stop_frame(psm_t* psm, i32 adesc, i32 frame)
{
    if (psm_adesc_t* ad = adesc_of(psm, adesc)) ad->stop_frame = frame < 0 ? psm_no_stop_frame : frame;
}

i32 _psm_part_collide(c_item_t* item, const vec3* start, const vec3* end, u32 part, vec3* hit, u32 flags)
{
    psm_impl_t* impl = impl_of_item(item);
    if (!impl || !start || !end || part >= impl->pub.part_count || !impl->visible[part]) return 0;
    vec3* normal = hit && (flags & psm_collide_normal) ? hit + 1 : nullptr;
    return impl->collide_part(part, *start, *end, hit, normal) ? 1 : 0;
}

void psm_update_coll_info(psm_t* psm)
{
    psm_impl_t* impl = impl_of(psm);
    if (!impl) return;
    for (u32 i = 0; i < psm->part_count; ++i) (void)impl->update_part(i);
}

void psm_bone_set_ext_rot(psm_t* psm, i32 bone, const quat_t* rotation)
{
    psm_impl_t* impl = impl_of(psm);
    if (!impl || bone < 0 || bone >= static_cast<i32>(psm->bone_count)) return;
    impl->has_ext[bone] = rotation ? 1 : 0;
    if (rotation) impl->ext_rot[bone] = *rotation;
    impl->pose_dirty = true;
}

i32 psm_get_part_bsphere(const psm_t* psm, u32 part, vec3* centre, float* radius)
{
    if (!psm || part >= psm->part_count) return 0;
    const vec4& s = psm->parts[part].bsphere;
    if (centre) *centre = {s.x, s.y, s.z};
    if (radius) *radius = s.w;
    return 1;
}

u32 psm_get_part_color(const psm_t* psm, u32 part)
{
    psm_impl_t* impl = impl_of(psm);
    return impl && part < psm->part_count ? impl->colours[part] : 0;
}

i32 psm_set_material(psm_t* psm, u32 part, const char* path)
{
    psm_impl_t* impl = impl_of(psm);
    if (!impl || part >= psm->part_count) return 0;
    c_item_t* material = path && path[0] ? tw_mm_precache(path) : nullptr;
    if (impl->materials[part]) tw_ci_dec_refs(impl->materials[part]);
    impl->materials[part] = material;
    return 1;
}

void psm_set_part_color(psm_t* psm, u32 part, u32 colour)
{
    psm_impl_t* impl = impl_of(psm);
    if (impl && part < psm->part_count) impl->colours[part] = colour;
}

// The root motion gathered since the last read, in the model frame; reading it starts anew.
void psm_get_move_delta(psm_t* psm, vec3* out)
{
    psm_impl_t* impl = impl_of(psm);
    if (!out) return;
    *out = impl ? impl->move_delta : vec3{0, 0, 0};
    if (impl) impl->move_delta = {0, 0, 0};
}

void psm_reset_move_delta(psm_t* psm)
{
    if (psm_impl_t* impl = impl_of(psm)) impl->move_delta = {0, 0, 0};
}

void psm_set_light_callback(psm_t* psm, psm_light_fn callback, void* user)
{
    if (psm_impl_t* impl = impl_of(psm)) {
        impl->light_fn = callback;
        impl->light_user = user;
    }
}

void psm_set_fog_callback(psm_t* psm, psm_fog_fn callback, void* user)
{
    if (psm_impl_t* impl = impl_of(psm)) {
        impl->fog_fn = callback;
        impl->fog_user = user;
    }
}
