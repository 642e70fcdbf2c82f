// The behaviour processors: the manner and addon tables, the tokeniser of their values, the
// reading of one processor, the chain choice, the weighted random step, and the set's switching
// between processors.
#include "ai/brain/ai_processor.h"

#include "ai/brain/ai_brain.h"
#include "module/base/host_table.h"

u32 ai_manner_id(const char* name)
{
    (void)name;
    return ai_manner_unknown;
}

const char* ai_manner_name(u32 id)
{
    (void)id;
    return nullptr;
}

i32 ai_addon_group(const char* name)
{
    (void)name;
    return -1;
}

const char* ai_addon_group_name(u32 group)
{
    (void)group;
    return nullptr;
}

const char* ai_processor_name(u32 kind)
{
    (void)kind;
    return nullptr;
}

i32 ai_next_token(const char** cursor, char* out)
{
    (void)cursor;
    out[0] = '\0';
    return ai_token_end;
}

ai_processor_t* ai_processor_t::create(u32 chains, u32 states)
{
    (void)chains, (void)states;
    return nullptr;
}

void ai_processor_t::destroy(ai_processor_t* processor)
{
    (void)processor;
}

ai_processor_t* ai_processor_t::load(const def_obj_t* definition)
{
    (void)definition;
    return nullptr;
}

f32 ai_processor_t::edge_weight(u32 from, u32 to, u32 repeat_count, f32 alertness) const
{
    (void)from, (void)to, (void)repeat_count, (void)alertness;
    return 0.0f;
}

bool ai_processor_t::band_holds(f32 alertness) const
{
    (void)alertness;
    return false;
}

bool ai_processor_t::choose_chain(f32 alertness, i32 playing_manner, bool on_switch)
{
    (void)alertness, (void)playing_manner, (void)on_switch;
    return false;
}

void ai_processor_t::random_step(f32 alertness)
{
    (void)alertness;
}

ai_processor_set_t::ai_processor_set_t()
{
    for (i32& m : behaviour_manner) m = -1;
    for (i32& p : postures) p = -1;
    for (i32& h : head_directions) h = -1;
}

ai_processor_set_t::~ai_processor_set_t()
{
    free_processors();
}

void ai_processor_set_t::free_processors()
{
    for (ai_processor_t*& p : processors) {
        ai_processor_t::destroy(p);
        p = nullptr;
    }
    current = ai_processor_none;
}

i32 ai_processor_set_t::playing_manner() const
{
    return -1;
}

void ai_processor_set_t::change_processor(u32 number)
{
    (void)number;
}

void ai_processor_set_t::reset_processor() {}

i32 ai_processor_set_t::next_manner(f32 alertness, bool replay)
{
    (void)alertness, (void)replay;
    return 0;
}
