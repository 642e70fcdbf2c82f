#include "tolv/render_queue.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <new>

#include "engine_mem.h"

namespace {

constexpr i32 max_tables = 4;

struct registry_t {
    queue_table_t* tables[max_tables];       // borrowed: allocated tables
    r_shader_inst_t insts[gfx_max_shader_insts];
    u32 inst_keys[gfx_max_shader_insts];     // name_key of each instance's name
    i32 inst_count;
    i32 shader_path;                         // path whose shaders are set up, 0 for none
    gfx_fbuffer_t* shader_fbuffer;           // borrowed: the frame buffer they were set up for
    i32 live_protos;
    void* spare_protos;                      // released prototype blocks kept for reuse, linked
    i32 spare_count;
    r_shader_t shaders[gfx_max_shaders];
    i32 shader_count;
    u8 skips_told[gfx_max_shader_insts + 1];   // per instance (the last: none): skip_* reasons reported
    // Every draw of a part asks for its instance's shader and queue by name. Each instance keeps
    // both once found, with the count of changes to the shaders (or the queues) they were found
    // at: a shader or queue registered or let go since makes them be found again.
    u32 inst_changes;                        // instances registered or cleared
    u32 shader_changes;                      // shaders registered or cleared
    u32 queue_changes;                       // tables and queues made, registered or let go
    const r_shader_t* inst_shaders[gfx_max_shader_insts];   // borrowed from shaders
    u32 inst_shader_stamps[gfx_max_shader_insts];           // shader_changes + 1 when found; 0 never
    const queue_table_t* inst_tables[gfx_max_shader_insts]; // the table inst_queues was found in
    r_queue_t* inst_queues[gfx_max_shader_insts];           // borrowed from that table
    u32 inst_queue_stamps[gfx_max_shader_insts];            // queue_changes + 1 when found; 0 never
};
registry_t registry{};

// The registry's slot of an instance, or -1 for an instance record of someone else's.
i32 inst_slot(const r_shader_inst_t* inst)
{
    const auto at = reinterpret_cast<uintptr_t>(inst), base = reinterpret_cast<uintptr_t>(registry.insts);
    if (at < base || (at - base) % sizeof(r_shader_inst_t) != 0) return -1;
    const uintptr_t slot = (at - base) / sizeof(r_shader_inst_t);
    return slot < static_cast<uintptr_t>(registry.inst_count) ? static_cast<i32>(slot) : -1;
}

// The shader an instance names, found once while the shaders stay as they are.
const r_shader_t* shader_of(const r_shader_inst_t* inst)
{
    const i32 slot = inst_slot(inst);
    if (slot < 0) return gfx_shader_find(inst->shader);
    const u32 stamp = registry.shader_changes + 1;
    if (registry.inst_shader_stamps[slot] != stamp) {
        registry.inst_shaders[slot] = gfx_shader_find(inst->shader);
        registry.inst_shader_stamps[slot] = stamp;
    }
    return registry.inst_shaders[slot];
}

// True while some queue table lives, that is while frames are drawn and prototypes come and go
// every frame.
bool any_table()
{
    for (const queue_table_t* t : registry.tables)
        if (t) return true;
    return false;
}

// r_proto_t::pull_counts, inline for the queue's draw of every part.
inline void pull_counts_of(r_proto_t* p)
{
    if (p->vpackets[0]) p->vertices = static_cast<i32>(p->vpackets[0]->count());
    if (p->ipacket) p->indices = static_cast<i32>(p->ipacket->count());
}

// Moves a counted packet slot to another packet: a count on the new one, the old one's dropped
// and the packet freed through the host when that was its last.
void rebind_packet(r_packet_t** slot, r_packet_t* packet)
{
    if (*slot == packet) return;
    if (packet) ++packet->refs;
    r_packet_t* old = *slot;
    *slot = packet;
    (void)gfx_packet_release(old);
}

void copy_name(char* out, const char* name)
{
    std::strncpy(out, name ? name : "", gfx_name_size - 1);
    out[gfx_name_size - 1] = '\0';
}

// A name's hash regardless of case: a lookup compares the names of the instances whose key
// matches only (models look their materials' instances up at every draw of a part).
u32 name_key(const char* name)
{
    u32 key = 2166136261u;
    for (const char* c = name; *c; ++c) key = (key ^ static_cast<u8>(std::tolower(static_cast<u8>(*c)))) * 16777619u;
    return key;
}

struct flag_name_t {
    const char* name;
    u32 bit;
};
constexpr flag_name_t flag_names[] = {
    {"two_sided", gfx_inst_two_sided},
    {"depth_offset", gfx_inst_depth_offset},
    {"shadow", gfx_inst_shadow},
    {"blend_oneone", gfx_inst_blend_oneone},
};

// Reads a flag list; false for a name no flag has.
bool parse_flags(const char* text, u32* out)
{
    *out = 0;
    if (!text) return true;
    const char* at = text;
    while (*at) {
        while (*at == ' ' || *at == ',') ++at;
        const char* end = at;
        while (*end && *end != ' ' && *end != ',') ++end;
        if (end == at) break;
        const size_t n = static_cast<size_t>(end - at);
        bool known = false;
        for (const flag_name_t& f : flag_names) {
            if (std::strlen(f.name) == n && std::strncmp(f.name, at, n) == 0) {
                *out |= f.bit;
                known = true;
            }
        }
        if (!known) return false;
        at = end;
    }
    return true;
}

// The library's extra flag bits for an instance's flags.
u32 extra_flags(u32 inst_flags)
{
    u32 extra = 0;
    if (inst_flags & gfx_inst_two_sided) extra |= gfx_extra_two_sided;
    if (inst_flags & gfx_inst_depth_offset) extra |= gfx_extra_depth_offset;
    if (inst_flags & gfx_inst_shadow) extra |= gfx_extra_shadow;
    if (inst_flags & gfx_inst_blend_oneone) extra |= gfx_extra_blend_oneone;
    return extra;
}

// Why a queue cannot draw a prototype: no shader would set up its state and streams.
enum skip_t : u8 { skip_no_instance = 0x1, skip_no_shader = 0x2, skip_no_path = 0x4, skip_no_material = 0x8 };

// The reason a prototype without a build callback cannot be drawn by its instance's shader, or 0
// when the shader can draw it.
u8 skip_reason(const r_proto_t* p, const r_shader_t* shader)
{
    if (!p->inst) return skip_no_instance;
    if (!shader || !shader->dispatch) return skip_no_shader;
    if (registry.shader_path == 0) return skip_no_path;
    return p->material ? 0 : skip_no_material;
}

// Reports a skipped prototype once for each instance and reason until the instances are cleared.
void tell_skip(const r_queue_t* queue, const r_proto_t* p, u8 reason)
{
    const i32 slot = p->inst ? static_cast<i32>(p->inst - registry.insts) : gfx_max_shader_insts;
    u8& told = registry.skips_told[slot >= 0 && slot < gfx_max_shader_insts ? slot : gfx_max_shader_insts];
    if (told & reason) return;
    told |= reason;
    const char* why = reason == skip_no_instance ? "it has no shader instance"
                      : reason == skip_no_shader ? "its shader is not registered"
                      : reason == skip_no_path   ? "no rendering path has its shaders set up"
                                                 : "it has no material";
    engine_error("[gfx] render queue %s: prototype of %s (shader %s) skipped: %s", queue->name,
                 p->inst ? p->inst->name : "no instance", p->inst ? p->inst->shader : "none", why);
}

}  // namespace

// ---- Tables and queues ------------------------------------------------------------------------

queue_table_t* gfx_table_alloc(const char* name)
{
    i32 slot = -1;
    for (i32 i = 0; i < max_tables; ++i)
        if (!registry.tables[i]) slot = slot < 0 ? i : slot;
    if (slot < 0) {
        engine_error("[gfx] no room for the queue table %s", name ? name : "");
        return nullptr;
    }
    void* block = engine_alloc(sizeof(queue_table_t));
    if (!block) {
        engine_error("[gfx] cannot allocate the queue table %s", name ? name : "");
        return nullptr;
    }
    auto* table = new (block) queue_table_t{};
    copy_name(table->name, name);
    registry.tables[slot] = table;
    ++registry.queue_changes;
    return table;
}

void gfx_table_free(queue_table_t* table)
{
    if (!table) return;
    for (queue_table_t*& t : registry.tables)
        if (t == table) t = nullptr;
    ++registry.queue_changes;
    if (table->count > 0) engine_warning("[gfx] queue table %s freed with %d queues registered", table->name, table->count);
    engine_free(table);
    if (!any_table()) gfx_proto_trim();
}

queue_table_t* gfx_table_find(const char* name)
{
    for (queue_table_t* t : registry.tables)
        if (t && name && strcasecmp(t->name, name) == 0) return t;
    return nullptr;
}

r_queue_t* gfx_queue_alloc()
{
    void* block = engine_alloc(sizeof(r_queue_t));
    if (!block) {
        engine_error("[gfx] cannot allocate a render queue");
        return nullptr;
    }
    return new (block) r_queue_t{};
}

bool gfx_queue_free(r_queue_t* queue)
{
    if (!queue) return false;
    if (queue->name[0]) {
        engine_error("[gfx] render queue %s is still registered", queue->name);
        return false;
    }
    gfx_queue_flush(queue);
    while (r_transform_block_t* b = queue->transforms) {
        queue->transforms = b->next;
        engine_free(b);
    }
    engine_free(queue);
    return true;
}

const f32* r_queue_t::queue_transform(const f32* matrix)
{
    r_transform_block_t* b = transforms;
    while (b && b->used == gfx_transforms_per_block) b = b->next;
    if (!b) {
        void* block = engine_alloc(sizeof(r_transform_block_t));
        if (!block) {
            engine_error("[gfx] no room for a world matrix in render queue %s", name);
            return nullptr;
        }
        b = new (block) r_transform_block_t{};
        b->next = transforms;
        transforms = b;
    }
    f32* out = b->matrices[b->used++];
    std::memcpy(out, matrix, 16 * sizeof(f32));
    return out;
}

bool gfx_queue_register(queue_table_t* table, r_queue_t* queue, const char* name, i32)
{
    if (!table || !queue || !name || !*name || queue->name[0]) return false;
    if (gfx_queue_find(table, name)) {
        engine_error("[gfx] render queue %s already registered in %s", name, table->name);
        return false;
    }
    if (table->count >= gfx_max_queues) {
        engine_error("[gfx] queue table %s is full (%d queues)", table->name, table->count);
        return false;
    }
    copy_name(queue->name, name);
    table->queues[table->count++] = queue;
    ++registry.queue_changes;
    return true;
}

bool gfx_queue_unregister(queue_table_t* table, r_queue_t* queue)
{
    if (!table || !queue) return false;
    for (i32 i = 0; i < table->count; ++i) {
        if (table->queues[i] != queue) continue;
        for (i32 j = i + 1; j < table->count; ++j) table->queues[j - 1] = table->queues[j];
        table->queues[--table->count] = nullptr;
        queue->name[0] = '\0';
        ++registry.queue_changes;
        return true;
    }
    return false;
}

r_queue_t* gfx_queue_find(const queue_table_t* table, const char* name)
{
    if (!table || !name) return nullptr;
    for (i32 i = 0; i < table->count; ++i)
        if (strcasecmp(table->queues[i]->name, name) == 0) return table->queues[i];
    return nullptr;
}

r_queue_t* gfx_queue_peek(const queue_table_t* table, const r_proto_t* proto)
{
    if (!proto || !proto->inst) return nullptr;
    const i32 slot = inst_slot(proto->inst);
    if (slot < 0 || !table) return gfx_queue_find(table, proto->inst->queue);
    const u32 stamp = registry.queue_changes + 1;
    if (registry.inst_queue_stamps[slot] != stamp || registry.inst_tables[slot] != table) {
        registry.inst_queues[slot] = gfx_queue_find(table, proto->inst->queue);
        registry.inst_tables[slot] = table;
        registry.inst_queue_stamps[slot] = stamp;
    }
    return registry.inst_queues[slot];
}

bool gfx_queue_insert(r_queue_t* queue, r_proto_t* proto)
{
    if (!queue || !proto) return false;
    gfx_proto_add_ref(proto);
    proto->next = nullptr;
    if (queue->tail) queue->tail->next = proto;
    else queue->head = proto;
    queue->tail = proto;
    ++queue->count;
    return true;
}

i32 gfx_queue_render(gfx_fbuffer_t* context, r_queue_t* queue, i32)
{
    if (!queue) return 0;
    i32 drawn = 0;
    for (r_proto_t* p = queue->head; p; p = p->next) {
        pull_counts_of(p);
        if (p->vertices == 0) continue;   // nothing to draw (a released decal placement, an empty system)
        if (p->inst && p->inst->build) {
            if (p->state_drv && p->state_drv->apply) p->state_drv->apply(context, p);
            if (p->inst->build(context, p)) ++drawn;
            continue;
        }
        const r_shader_t* shader = p->inst ? shader_of(p->inst) : nullptr;
        if (const u8 reason = skip_reason(p, shader)) {
            tell_skip(queue, p, reason);   // a draw without a shader would take the last draw's streams
            continue;
        }
        if (p->state_drv && p->state_drv->apply) p->state_drv->apply(context, p);
        (void)shader->dispatch(registry.shader_path, context, p, extra_flags(p->inst->flags));
        ++drawn;
    }
    return drawn;
}

void gfx_queue_flush(r_queue_t* queue)
{
    if (!queue) return;
    r_proto_t* p = queue->head;
    queue->head = queue->tail = nullptr;
    queue->count = 0;
    for (r_transform_block_t* b = queue->transforms; b; b = b->next) b->used = 0;
    while (p) {
        r_proto_t* next = p->next;
        p->next = nullptr;
        (void)gfx_proto_release(p);
        p = next;
    }
}

namespace {

// Stable insertion sort of a prototype list by a strict order (before(a, b): a goes first),
// giving the new head and tail.
template <typename before_t> void insertion_sort(r_proto_t** head, r_proto_t** tail, before_t before)
{
    r_proto_t* sorted = nullptr;
    r_proto_t* sorted_tail = nullptr;
    r_proto_t* p = *head;
    while (p) {
        r_proto_t* next = p->next;
        p->next = nullptr;
        if (!sorted || !before(p, sorted_tail)) {
            if (sorted_tail) sorted_tail->next = p;
            else sorted = p;
            sorted_tail = p;
        } else if (before(p, sorted)) {
            p->next = sorted;
            sorted = p;
        } else {
            r_proto_t* at = sorted;
            while (at->next && !before(p, at->next)) at = at->next;
            p->next = at->next;
            at->next = p;
        }
        p = next;
    }
    *head = sorted;
    *tail = sorted_tail;
}

// The plain material order, stably: a frame's queue holds some 1,700 parts of a few materials, so
// the parts are dealt to one list a key in their order and the lists joined by key. Past
// key_lists keys the lists dealt so far are joined, followed by the parts not yet dealt, and that
// list is sorted by insertion: a stable sort of it gives the order the whole list would.
void sort_by_key(r_proto_t** head, r_proto_t** tail)
{
    constexpr i32 key_lists = 32;
    struct key_list_t {
        u32 key;
        r_proto_t* head;
        r_proto_t* tail;
    };
    key_list_t lists[key_lists];
    i32 count = 0, last = -1;
    r_proto_t* p = *head;
    while (p) {
        const u32 key = p->sort_key;
        if (last < 0 || lists[last].key != key) {
            last = -1;
            for (i32 i = 0; i < count; ++i)
                if (lists[i].key == key) {
                    last = i;
                    break;
                }
            if (last < 0) {
                if (count == key_lists) break;
                lists[count] = {key, nullptr, nullptr};
                last = count++;
            }
        }
        r_proto_t* next = p->next;
        key_list_t& l = lists[last];
        if (l.tail) l.tail->next = p;
        else l.head = p;
        l.tail = p;
        p = next;
    }
    r_proto_t* const rest = p;
    // Few keys: the lists in key order by insertion.
    for (i32 i = 1; i < count; ++i) {
        const key_list_t l = lists[i];
        i32 j = i;
        for (; j > 0 && lists[j - 1].key > l.key; --j) lists[j] = lists[j - 1];
        lists[j] = l;
    }
    r_proto_t* joined = nullptr;
    r_proto_t* joined_tail = nullptr;
    for (i32 i = 0; i < count; ++i) {
        if (joined_tail) joined_tail->next = lists[i].head;
        else joined = lists[i].head;
        joined_tail = lists[i].tail;
    }
    if (joined_tail) joined_tail->next = rest;
    if (!rest) {
        *head = joined;
        *tail = joined_tail;
        return;
    }
    *head = joined;
    insertion_sort(head, tail, [](const r_proto_t* a, const r_proto_t* b) { return a->sort_key < b->sort_key; });
}

}  // namespace

// Insertion sort: queues hold tens of parts, and equal materials keep their order. The plain
// material order is compared inline.
void r_queue_t::qsort(i32 (*compare)(const r_proto_t* a, const r_proto_t* b))
{
    if (!compare || !head) return;
    if (compare == &gfx_plain_material_compare) sort_by_key(&head, &tail);
    else insertion_sort(&head, &tail, [compare](const r_proto_t* a, const r_proto_t* b) { return compare(a, b) < 0; });
}

i32 gfx_plain_material_compare(const r_proto_t* a, const r_proto_t* b)
{
    return a->sort_key < b->sort_key ? -1 : (a->sort_key > b->sort_key ? 1 : 0);
}

// ---- Prototypes -------------------------------------------------------------------------------

namespace {

// Unbinds what a prototype no one holds counts and gives its block to the spares (or the host).
void free_proto(r_proto_t* proto)
{
    if (proto->material) gfx_proto_set_material(proto, nullptr);
    if (proto->lmap) proto->set_lmap(nullptr);
    for (r_packet_t*& packet : proto->vpackets) rebind_packet(&packet, nullptr);
    rebind_packet(&proto->ipacket, nullptr);
    proto->~r_proto_t();
    if (any_table() && registry.spare_count < gfx_proto_spares) {
        *reinterpret_cast<void**>(proto) = registry.spare_protos;
        registry.spare_protos = proto;
        ++registry.spare_count;
    } else {
        engine_free(proto);
    }
}

}  // namespace

r_proto_t* gfx_proto_alloc(const r_shader_inst_t* inst, i32 vertices, i32 indices)
{
    void* block = registry.spare_protos;
    if (block) {
        registry.spare_protos = *static_cast<void**>(block);
        --registry.spare_count;
    } else {
        block = engine_alloc(sizeof(r_proto_t));
    }
    if (!block) {
        engine_error("[gfx] cannot allocate a render prototype");
        return nullptr;
    }
    ++registry.live_protos;
    r_proto_t* proto = new (block) r_proto_t{};
    proto->refs = 1;
    proto->inst = inst;
    proto->vertices = vertices;
    proto->indices = indices;
    return proto;
}

void gfx_proto_add_ref(r_proto_t* proto)
{
    if (proto) ++proto->refs;
}

i32 gfx_proto_release(r_proto_t* proto)
{
    if (!proto) return 0;
    if (--proto->refs > 0) return proto->refs;
    --registry.live_protos;
    if (!proto->kept) free_proto(proto);   // a kept one is parked for its drawer's next draw
    return 0;
}

void gfx_proto_keep(r_proto_t* proto)
{
    if (proto) proto->kept = true;
}

bool gfx_proto_unpark(r_proto_t* proto)
{
    if (!proto || !proto->kept || proto->refs != 0) return false;
    proto->refs = 1;
    ++registry.live_protos;
    return true;
}

void gfx_proto_let_go(r_proto_t* proto)
{
    if (!proto) return;
    proto->kept = false;
    if (proto->refs == 0) free_proto(proto);
}

void gfx_proto_trim()
{
    while (void* block = registry.spare_protos) {
        registry.spare_protos = *static_cast<void**>(block);
        engine_free(block);
    }
    registry.spare_count = 0;
}

i32 gfx_live_protos()
{
    return registry.live_protos;
}

i32 gfx_packet_release(r_packet_t* packet)
{
    if (!packet) return 0;
    if (--packet->refs > 0) return packet->refs;
    if (tolv_host()->gfx_free_packet) tolv_host()->gfx_free_packet(packet);
    return 0;
}

bool r_proto_t::set_vpacket(i32 stream, r_packet_t* packet)
{
    if (stream < 0 || stream >= gfx_proto_streams) {
        engine_error("[gfx] no vertex stream %d (0-%d)", stream, gfx_proto_streams - 1);
        return false;
    }
    rebind_packet(&vpackets[stream], packet);
    if (stream == 0 && packet) vertices = static_cast<i32>(packet->count());
    return true;
}

void r_proto_t::set_ipacket(r_packet_t* packet)
{
    rebind_packet(&ipacket, packet);
    if (packet) indices = static_cast<i32>(packet->count());
}

void r_proto_t::set_material(c_item_t* item)
{
    gfx_proto_set_material(this, item);
}

void r_proto_t::set_lmap(c_item_t* texture)
{
    if (lmap == texture) return;
    const host_api_t* host = tolv_host();
    if (texture) (void)host->ci_inc_refs(texture);
    if (lmap) (void)host->ci_dec_refs(lmap);
    lmap = texture;
}

void r_proto_t::pull_counts()
{
    pull_counts_of(this);
}

void gfx_proto_set_material(r_proto_t* proto, c_item_t* material)
{
    if (!proto || proto->material == material) return;
    const host_api_t* host = tolv_host();
    if (material) (void)host->ci_inc_refs(material);
    if (proto->material) (void)host->ci_dec_refs(proto->material);
    proto->material = material;
}

// ---- Shader instances and shaders ---------------------------------------------------------------

bool gfx_shader_inst_register(const char* instance, const char* shader, const char* queue, const char* flags,
                              gfx_build_fn build)
{
    if (!instance || !*instance || !shader || !queue) return false;
    if (gfx_shader_inst_find(instance)) {
        engine_error("[gfx] shader instance %s already registered", instance);
        return false;
    }
    if (registry.inst_count >= gfx_max_shader_insts) {
        engine_error("[gfx] no room for the shader instance %s", instance);
        return false;
    }
    u32 bits = 0;
    if (!parse_flags(flags, &bits)) {
        engine_error("[gfx] shader instance %s has unknown flags (%s)", instance, flags);
        return false;
    }
    registry.inst_keys[registry.inst_count] = name_key(instance);
    registry.inst_shader_stamps[registry.inst_count] = 0;
    registry.inst_queue_stamps[registry.inst_count] = 0;
    ++registry.inst_changes;
    r_shader_inst_t& s = registry.insts[registry.inst_count++];
    copy_name(s.name, instance);
    copy_name(s.shader, shader);
    copy_name(s.queue, queue);
    s.flags = bits;
    s.build = build;
    return true;
}

const r_shader_inst_t* gfx_shader_inst_find(const char* instance)
{
    if (!instance) return nullptr;
    const u32 key = name_key(instance);
    for (i32 i = 0; i < registry.inst_count; ++i)
        if (registry.inst_keys[i] == key && strcasecmp(registry.insts[i].name, instance) == 0) return &registry.insts[i];
    return nullptr;
}

i32 gfx_shader_inst_count()
{
    return registry.inst_count;
}

const r_shader_inst_t* gfx_shader_inst_get(i32 index)
{
    return index >= 0 && index < registry.inst_count ? &registry.insts[index] : nullptr;
}

u32 gfx_shader_inst_epoch()
{
    return registry.inst_changes + 1;
}

void gfx_shader_inst_clear()
{
    registry.inst_count = 0;
    ++registry.inst_changes;
    std::memset(registry.skips_told, 0, sizeof registry.skips_told);
}

bool gfx_shader_register(const r_shader_t* shader)
{
    if (!shader || !shader->name || !*shader->name) return false;
    if (gfx_shader_find(shader->name)) {
        engine_error("[gfx] shader %s already registered", shader->name);
        return false;
    }
    if (registry.shader_count >= gfx_max_shaders) {
        engine_error("[gfx] no room for the shader %s", shader->name);
        return false;
    }
    registry.shaders[registry.shader_count++] = *shader;
    ++registry.shader_changes;
    if (registry.shader_path != 0 && shader->init) shader->init(registry.shader_path, registry.shader_fbuffer);
    return true;
}

const r_shader_t* gfx_shader_find(const char* name)
{
    for (i32 i = 0; i < registry.shader_count; ++i)
        if (name && strcasecmp(registry.shaders[i].name, name) == 0) return &registry.shaders[i];
    return nullptr;
}

i32 gfx_shader_count()
{
    return registry.shader_count;
}

void gfx_shader_clear()
{
    for (i32 i = 0; i < registry.shader_count; ++i)
        if (registry.shader_path != 0 && registry.shaders[i].shutdown) registry.shaders[i].shutdown(registry.shader_path);
    registry.shader_count = 0;
}

bool gfx_init_shaders(i32 path, gfx_fbuffer_t* fbuffer)
{
    if (registry.shader_path != 0) {
        engine_error("[gfx] shaders of path %d are set up; path %d refused", registry.shader_path, path);
        return false;
    }
    if (path <= 0 || !fbuffer) return false;
    registry.shader_path = path;
    registry.shader_fbuffer = fbuffer;
    for (i32 i = 0; i < registry.shader_count; ++i)
        if (registry.shaders[i].init) registry.shaders[i].init(path, fbuffer);
    return true;
}

bool gfx_shutdown_shaders(i32 path, gfx_fbuffer_t* fbuffer)
{
    if (registry.shader_path == 0 || path != registry.shader_path || fbuffer != registry.shader_fbuffer) return false;
    for (i32 i = 0; i < registry.shader_count; ++i)
        if (registry.shaders[i].shutdown) registry.shaders[i].shutdown(path);
    registry.shader_path = 0;
    registry.shader_fbuffer = nullptr;
    return true;
}

i32 gfx_shader_path()
{
    return registry.shader_path;
}
