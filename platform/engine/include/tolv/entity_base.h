// The root of every entity: its class, name, cache item and processor, its place in the tree of
// its block, its type and flag words, its exposed values, and the table of virtual operations
// that the entity processor, the editor and the game call.
#pragma once

#include "tolv/evalue.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
struct entity_reg_t;
class edit_draw_list_t;
struct pin_def_t;
class entity_proc_t;

// Stages at which an entity's init or destroy runs (see entity_proc_t for the order).
constexpr i32 entity_max_stages = 8;
struct entity_stages_t {
    i32 count;                       // stages listed [0, entity_max_stages]
    i32 stage[entity_max_stages];    // any order; a stage listed twice runs once
};

// Values of entity_base_t::flags, read when the entity is inserted into a world.
constexpr u8 entity_on_draw_list = 0x2;      // its draw runs every frame
constexpr u8 entity_on_pre_draw_list = 0x4;  // its pre_draw runs every frame

// How match_type_user compares the user type with the mask.
constexpr i32 match_any = 1;    // some bit of the mask is set
constexpr i32 match_all = 2;    // every bit of the mask is set
constexpr i32 match_only = 3;   // some bit of the mask is set and none outside it

// Callbacks of the editor's operations.
using edit_trace_fn = bool (*)(const vec3* from, const vec3* to, vec3* hit);   // ground under a segment
using edit_light_fn = void* (*)(void* object);                                // lights for a model
using edit_move_fn = void (*)(const vec3* point);                             // moves the edited object
using edit_writer_fn = void (*)(void* context, const char* format, ...);      // appends to the saved level

class TOLV_API entity_base_t {
public:
    static constexpr int name_size = 64;

    const entity_reg_t* reg = nullptr;     // class record; borrowed from the registry
    c_item_t* item = nullptr;              // the cache item whose data this is; the item owns
                                           //   the entity and destroys it when removed
    entity_proc_t* proc = nullptr;         // processor it is inserted into, or null; borrowed
    entity_base_t* parent = nullptr;       // tree of the block: borrowed links, cleared when
    entity_base_t* first_child = nullptr;  //   the processor removes the entity
    entity_base_t* next_sibling = nullptr;
    entity_base_t* block_prev = nullptr;   // entities of one cloned block in script order
    entity_base_t* block_next = nullptr;   //   (the first is the one clone_eblock returned)
    entity_base_t* proc_prev = nullptr;    // the processor's list, insertion order
    entity_base_t* proc_next = nullptr;
    entity_base_t* pending_next = nullptr; // the processor's list of removals it deferred
    char name[name_size];                  // instance name; the default name until set
    char script[name_size];                // path of the script it was cloned from, for messages
                                           //   (cut to name_size - 1); empty when code made it
    i32 script_line = 0;                   // line of its "entity" word in that script; 0 when
                                           //   code made it
    u32 eflags = 0;                        // engine flag word; bits are the classes' own
    u32 user_type = 0;                     // kind bits that match_type_user tests
    u32 parent_types = 0;                  // class-family bits that parent_type tests
    u8 flags = 0;                          // entity_on_draw_list, entity_on_pre_draw_list
    u8 proc_state = 0;                     // the processor's es_* bits (entity_proc.h)
    i16 net_id = -1;                       // replication id; -1 when not replicated
    i16 net_owner_id = -1;                 // replication id of the replicated entity above it
    c_item_t** net_parts = nullptr;        // replicated parts: items whose net_receive takes an
                                           //   update, null slots allowed; borrowed (the class owns it)
    i32 net_part_count = 0;                // slots of net_parts

    entity_base_t();
    entity_base_t(const entity_base_t&) = delete;
    entity_base_t& operator=(const entity_base_t&) = delete;

    // The virtual operations, in the slot order every class follows.
    // Root of the exposed-value chain; the base has none.
    virtual const evalue_def_t* get_evalue_root() const;
    // Root of the pin chain (tolv/pin.h); the base has none.
    virtual const pin_def_t* get_pin_root() const;
    virtual ~entity_base_t();
    // Runs when the entity's item is removed, before the class's destroy function.
    virtual void pre_destructor();
    virtual void reserved_slot();
    // Editor: whether a value may be edited now.
    virtual bool edit_evalue_valid(const char* value_name) const;
    // Editor: appends what the editor draws for the entity in its draw state (outlines, links,
    // markers) to list; the base draws nothing.
    virtual void edit_draw(i32 edit_state, edit_draw_list_t* list);
    virtual void edit_draw_3d(i32 edit_state);
    virtual void edit_draw_icon(i32 edit_state);
    virtual void edit_set_initial();
    virtual void edit_init();
    virtual void edit_post_init(edit_trace_fn trace, edit_light_fn lights);
    // Editor: the user changed a value (the field already holds it). True when the entity
    // corrected that value or others in answer, so the editor shows them again.
    virtual bool edit_val_changed(const char* value_name, i32 index, const char* old_text, const char* new_text,
                                  edit_trace_fn trace, edit_move_fn move);
    virtual void edit_destroy();
    virtual bool edit_camera_ctrl(i32 action, f32 amount);
    virtual bool edit_get_camera(placement_t* out) const;
    // Editor: true with a reason (terminated, cut to size) when the entity should not be saved
    // as it is; false with an empty reason when it is fine.
    virtual bool edit_check_me(char* reason, u32 size) const;
    virtual bool edit_save(void* context, const char* level, i32 number, const vec3* vector, edit_writer_fn writer);
    virtual bool edit_post_save(void* context, const char* level, i32 number, const vec3* vector,
                                edit_writer_fn writer);
    virtual bool edit_get_range(vec3* min, vec3* max) const;
    // Name an instance gets at creation; the base answers "entity".
    virtual const char* get_default_name() const;
    // Takes over the state of another entity of the same class; the base answers false.
    virtual bool copy_from(const entity_base_t* other);
    // Once a frame while the entity is awake and initialised.
    virtual void handler();
    // One init stage: 0 or more to go on, -1 to be discarded.
    virtual i32 init(i32 stage);
    // One destroy stage: releases what the entity took at the matching init stage.
    virtual void destroy(i32 stage);
    virtual void precache();
    virtual void pre_draw();
    virtual void draw();
    virtual bool use(entity_base_t* user);
    virtual bool pin_io(i32 pin, intptr_t value);
    virtual bool net_send(void* writer);
    virtual bool net_receive(void* reader);
    virtual bool store_state(void* writer);
    virtual bool restore_state(void* reader);
    virtual bool store_user_state(void* writer);
    virtual bool restore_user_state(void* reader);
    // The entity's memory moved by delta bytes; answers the delta. Our cache never moves it.
    virtual intptr_t mem_move(intptr_t delta);
    // Stages of init and destroy; the base lists stage 0 for both.
    virtual const entity_stages_t* get_init_list() const;
    virtual const entity_stages_t* get_destroy_list() const;

    // Exposed values by name. get_value writes the text form into buffer (cut to size - 1,
    // always terminated) and returns its full length, or -1 when there is no such value or
    // element. set_value sets from text; false (and nothing changes) for an unknown name or a
    // refused text. index is -1 for a plain value; for an array it names an element, and
    // set_value with -1 or the element count appends.
    i32 get_value(const char* value_name, char* buffer, u32 size, i32 index = -1) const;
    [[nodiscard]] bool set_value(const char* value_name, const char* text, i32 index = -1);
    // 1 for a plain value, the element count of an array, -1 for an unknown name.
    i32 value_count(const char* value_name) const;
    // Sets every value that has a default text to it, base class values first.
    void apply_defaults();

    // Sets the name, cut to name_size - 1 characters; null gives the default name.
    void set_name(const char* new_name);
    // Remembers the script and line the entity was cloned from (path cut to name_size - 1).
    void set_script(const char* path, i32 line);
    // True when the class has one of the bits of the parent type mask.
    bool parent_type(u32 mask) const { return (parent_types & mask) != 0; }
    // Tests the user type against the mask in one of the match_* ways; false for other ways.
    bool match_type_user(u32 mask, i32 how) const;
};
