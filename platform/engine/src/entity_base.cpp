// The entity root: safe base bodies of the virtual operations and the exposed values by name.
#include "tolv/entity_base.h"

#include <cstdio>

#include "tolv/vtext.h"

namespace {

// Shared by the base get_init_list and get_destroy_list; it is static, so callers may keep the
// pointer but must not free it.
const entity_stages_t stage_zero = {1, {0}};

// A record without its own operations falls back to me_ops, so callers never have to test ops for
// null.
const evalue_ops_t* ops_of(const evalue_def_t* def)
{
    return def->ops ? def->ops : &me_ops;
}

// Base values first: a record's default is applied after those of the records behind it, so a
// derived class's re-declaration wins.
void apply_chain_defaults(entity_base_t* entity, const evalue_def_t* def, int depth)
{
    // The depth limit ends the recursion even if the records form a loop; at most 1025 records are
    // visited, counted from the derived end.
    if (!def || depth > 1024) return;
    apply_chain_defaults(entity, def->next, depth + 1);
    if (!def->default_text || (def->flags & ev_array) || !def->field) return;
    (void)ops_of(def)->set(entity, def, -1, def->default_text);
}

}  // namespace

// Both texts start empty so that they can be read before set_name and set_script have run.
entity_base_t::entity_base_t()
{
    name[0] = 0;
    script[0] = 0;
}

entity_base_t::~entity_base_t() = default;

// Null means no exposed values: apply_defaults then does nothing.
const evalue_def_t* entity_base_t::get_evalue_root() const { return nullptr; }
const pin_def_t* entity_base_t::get_pin_root() const { return nullptr; }
// Runs just before the class record destroys the entity, while the object is still whole; its item
// pointer is already null by then.
void entity_base_t::pre_destructor() {}
void entity_base_t::reserved_slot() {}
bool entity_base_t::edit_evalue_valid(const char*) const { return true; }
void entity_base_t::edit_draw(i32, edit_draw_list_t*) {}
void entity_base_t::edit_draw_3d(i32) {}
void entity_base_t::edit_draw_icon(i32) {}
void entity_base_t::edit_set_initial() {}
void entity_base_t::edit_init() {}
void entity_base_t::edit_post_init(edit_trace_fn, edit_light_fn) {}
bool entity_base_t::edit_val_changed(const char*, i32, const char*, const char*, edit_trace_fn, edit_move_fn)
{
    return false;
}
void entity_base_t::edit_destroy() {}
bool entity_base_t::edit_camera_ctrl(i32, f32) { return false; }
bool entity_base_t::edit_get_camera(placement_t*) const { return false; }
// Empties reason even though it returns false, so the caller never reads an unset buffer.
bool entity_base_t::edit_check_me(char* reason, u32 size) const
{
    if (reason && size > 0) reason[0] = 0;
    return false;
}
// Unlike most of the base bodies, the two save hooks answer true.
bool entity_base_t::edit_save(void*, const char*, i32, const vec3*, edit_writer_fn) { return true; }
bool entity_base_t::edit_post_save(void*, const char*, i32, const vec3*, edit_writer_fn) { return true; }
bool entity_base_t::edit_get_range(vec3*, vec3*) const { return false; }
const char* entity_base_t::get_default_name() const { return "entity"; }
bool entity_base_t::copy_from(const entity_base_t*) { return false; }
void entity_base_t::handler() {}
i32 entity_base_t::init(i32) { return 0; }
void entity_base_t::destroy(i32) {}
void entity_base_t::precache() {}
void entity_base_t::pre_draw() {}
void entity_base_t::draw() {}
bool entity_base_t::use(entity_base_t*) { return false; }
bool entity_base_t::pin_io(i32, intptr_t) { return false; }
bool entity_base_t::net_send(void*) { return false; }
bool entity_base_t::net_receive(void*) { return false; }
bool entity_base_t::store_state(void*) { return false; }
bool entity_base_t::restore_state(void*) { return false; }
bool entity_base_t::store_user_state(void*) { return false; }
bool entity_base_t::restore_user_state(void*) { return false; }
// Hands delta back unchanged.
intptr_t entity_base_t::mem_move(intptr_t delta) { return delta; }
const entity_stages_t* entity_base_t::get_init_list() const { return &stage_zero; }
const entity_stages_t* entity_base_t::get_destroy_list() const { return &stage_zero; }

// The buffer is emptied first, so an unknown name or a record without a field gives -1 and an
// empty text. A null buffer is passed on with size 0, whatever size the caller gave.
i32 entity_base_t::get_value(const char* value_name, char* buffer, u32 size, i32 index) const
{
    if (buffer && size > 0) buffer[0] = 0;
    const evalue_def_t* def = evalue_find(get_evalue_root(), value_name);
    if (!def || !def->field) return -1;
    return ops_of(def)->get(this, def, index, buffer, buffer ? size : 0);
}

// False covers an unknown name, a missing field, null text and a refusal by the operations.
// entity_from_node tells these apart by asking value_count, which is negative only when the name
// or field is missing.
bool entity_base_t::set_value(const char* value_name, const char* text, i32 index)
{
    const evalue_def_t* def = evalue_find(get_evalue_root(), value_name);
    if (!def || !def->field || !text) return false;
    return ops_of(def)->set(this, def, index, text);
}

// Gives -1 for an unknown name or missing field, 1 for a plain value, and the current number of
// elements for an array.
i32 entity_base_t::value_count(const char* value_name) const
{
    const evalue_def_t* def = evalue_find(get_evalue_root(), value_name);
    if (!def || !def->field) return -1;
    if (!(def->flags & ev_array)) return 1;
    // field takes a non-const entity, hence the cast; only the count is read here.
    return static_cast<i32>(static_cast<const ev_array_t*>(def->field(const_cast<entity_base_t*>(this)))->count);
}

// The root comes from a virtual call, so this must run after construction; inside a base
// constructor it would miss the derived class's records. entity_item_create_reg calls it once
// create has returned.
void entity_base_t::apply_defaults()
{
    apply_chain_defaults(this, get_evalue_root(), 0);
}

// Null picks the class's default name, while an empty string is taken as given.
void entity_base_t::set_name(const char* new_name)
{
    v_snprintf0(name, sizeof name, "%s", new_name ? new_name : get_default_name());
}

void entity_base_t::set_script(const char* path, i32 line)
{
    v_snprintf0(script, sizeof script, "%s", path ? path : "");
    script_line = line;
}

// With user_type 6, mask 2 passes match_any and match_all but not match_only, since bit 4 lies
// outside it; mask 7 passes match_any and match_only but not match_all. A zero mask passes
// match_all alone.
bool entity_base_t::match_type_user(u32 mask, i32 how) const
{
    switch (how) {
    case match_any: return (user_type & mask) != 0;
    case match_all: return (user_type & mask) == mask;
    case match_only: return (user_type & mask) != 0 && (user_type & ~mask) == 0;
    default: return false;
    }
}
