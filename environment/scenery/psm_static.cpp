#include "environment/scenery/psm_static.h"

#include "environment/scenery/psm_server.h"
#include "module/base/host_table.h"

namespace {

// The merge of the save in progress: one server for the whole module, made by the first
// edit_save of a save and deleted by its first edit_post_save.
psm_server_t* merge = nullptr;     // owned
u32 merge_number = 0;              // counts merges; a static records the one it joined
u32 live_statics = 0;              // a merge left when the last static goes is dropped with it

void drop_merge()
{
    host_delete(merge);
    merge = nullptr;
}

}  // namespace

psm_static_t::psm_static_t()
{
    ++live_statics;
}

psm_static_t::~psm_static_t()
{
    if (--live_statics == 0) drop_merge();
}

bool psm_static_t::edit_save(void*, const char*, i32, const vec3*, edit_writer_fn)
{
    if (merge && merged_in == merge_number) drop_merge();
    if (!merge) {
        merge = host_new<psm_server_t>();
        if (!merge) {
            error("cannot make the merge of the static models");
            return false;
        }
        merge->set_name(nullptr);
        ++merge_number;
    }
    merged_in = merge_number;
    (void)merge->add_static(this);
    return true;
}

bool psm_static_t::edit_post_save(void* context, const char*, i32, const vec3*, edit_writer_fn writer)
{
    if (!merge) return true;
    if (writer) merge->write_entity_text(context, writer);
    drop_merge();
    return true;
}
