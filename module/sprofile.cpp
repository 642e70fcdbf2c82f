#include "module/sprofile.h"

#include <cstdlib>
#include <cstring>

#include "module/base/host_table.h"
#include "tolv/def_obj.h"

namespace {

const char* const owner = "sprofile_t";
const char* const scores_path = "/saves/scores.def";
constexpr u32 score_slot_align = 8;   // bytes; alignment of each record in the sorting slots

}  // namespace

bool sprofile_t::get_score(i32 game, i32 index, void* record, u32 size) const
{
    const def_obj_t* table = game >= 0 ? pool.find("mini_game", game) : nullptr;
    u32 length = 0;
    const u8* bytes = table && index >= 0 ? table->get_binary("score", &length, index) : nullptr;
    if (!bytes) return false;
    if (length != size) {
        host->error("minigame %ud score %ud corrupted (expected %d read %ud bytes)", static_cast<u32>(game),
                    static_cast<u32>(index), static_cast<i32>(size), length);
        return false;
    }
    std::memcpy(record, bytes, size);
    return true;
}

bool sprofile_t::load()
{
    const save_read_t read = save_file_read(owner, scores_path, &pool);
    keep_file = false;
    if (read == save_read_t::refused) {
        keep_file = true;   // nothing is known of the file: nothing may be saved over it
        host->error("[sprofile_t] %s is not read (out of memory); scores are not saved", scores_path);
    } else if (read == save_read_t::damaged) {
        char kept[save_kept_size];
        if (save_file_keep(owner, scores_path, kept)) {
            host->warning("[sprofile_t] %s cannot be read; kept as %s, starting without scores", scores_path, kept);
        } else {
            keep_file = true;
            host->error("[sprofile_t] %s cannot be read nor kept aside; scores are not saved", scores_path);
        }
    }
    return read == save_read_t::ok;
}

bool sprofile_t::save() const
{
    if (keep_file) {
        host->error("[sprofile_t] cannot save %s (the damaged file there is kept)", scores_path);
        return false;
    }
    return save_file_write(owner, scores_path, &pool);
}

void sprofile_t::clear(i32 game)
{
    def_obj_t* table = game >= 0 ? pool.find("mini_game", game) : nullptr;
    if (!table) return;
    table->clear();
    (void)save();   // a failure is reported; the table stays empty in memory
}

i32 sprofile_t::add_score(i32 game, const void* record, u32 size, score_compare_fn compare)
{
    if (size == 0 || size > score_record_max || game < 0) {
        host->error("[sprofile_t] cannot add a score of %u bytes to mini game %d", size, game);
        return -1;
    }
    // Six slots, the new record and the five stored ones, each the record and its mark byte,
    // padded so that every record starts aligned and a comparison may read it in place.
    const u32 stride = (size + 1 + score_slot_align - 1) / score_slot_align * score_slot_align;
    alignas(score_slot_align) u8 slots[(score_table_size + 1) * (score_record_max + score_slot_align)];
    std::memset(slots, 0, static_cast<size_t>(score_table_size + 1) * stride);
    std::memcpy(slots, record, size);
    slots[size] = 1;
    def_obj_t* table = pool.find("mini_game", game, true);
    u32 count = 1;
    for (i32 index = 0; index < score_table_size; ++index) {
        u32 length = 0;
        const u8* bytes = table->get_binary("score", &length, index);
        if (!bytes) break;
        if (length != size) {   // checked before anything is copied: the slot holds size bytes
            host->error("minigame %ud score %d corrupted (expected %d read %ud bytes)", static_cast<u32>(game), index,
                        static_cast<i32>(size), length);
            continue;
        }
        std::memcpy(slots + count * stride, bytes, size);
        ++count;
    }
    std::qsort(slots, count, stride, compare);
    table->clear();
    i32 rank = -1;
    for (u32 i = 0; i < count && i < static_cast<u32>(score_table_size); ++i) {
        const u8* slot = slots + i * stride;
        table->set_binary("score", slot, size, static_cast<i32>(i));
        if (slot[size]) rank = static_cast<i32>(i);
    }
    if (rank >= 0) (void)save();   // a failure is reported; the table stays in memory
    return rank;
}
