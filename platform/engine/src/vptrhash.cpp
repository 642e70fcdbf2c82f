/*
 * Adapts a table of byte records to one pointer per key: each record holds the pointer's bytes,
 * moved by memcpy so that records need no pointer alignment, and for_each unpacks them before the
 * caller's visitor runs.
 */
#include "tolv/vptrhash.h"

#include <cstring>

namespace {

struct visit_pass_t {
    vptrhash_t::visit_fn visit;   // the caller's visitor
    void* user;                   // the caller's word
};

bool visit_value(const void* key, u32 key_size, void* record, void* user)
{
    auto* pass = static_cast<visit_pass_t*>(user);
    void* value;
    std::memcpy(&value, record, sizeof value);
    return pass->visit(key, key_size, value, pass->user);
}

}  // namespace

// Null means either no such key or a key stored with a null value.
void* vptrhash_t::find(const void* key, u32 key_size) const
{
    void* record = table.find(key, key_size);
    if (!record) return nullptr;
    void* value;
    std::memcpy(&value, record, sizeof value);
    return value;
}

void vptrhash_t::for_each(visit_fn visit, void* user) const
{
    visit_pass_t pass{visit, user};
    table.for_each(visit_value, &pass);
}

bool vptrhash_t::insert(const void* key, u32 key_size, void* value)
{
    void* record = table.insert(key, key_size);
    if (!record) return false;
    std::memcpy(record, &value, sizeof value);
    return true;
}
