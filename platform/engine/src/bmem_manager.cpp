/*
 * Hands out records of one size, cut from larger blocks. set_pars or fit must fix the record size
 * first; alloc then takes the head of the free list and adds a block only when the list is empty,
 * and free pushes a record back. Blocks return to the engine's allocator in release, which the
 * destructor also runs.
 */
#include "tolv/bmem_manager.h"

#include "engine_mem.h"

namespace {

// A block starts with the link to the next block, padded so that its records stay aligned.
constexpr size_t block_header = engine_round(sizeof(void*));

// Serves blocks and free records alike, as both keep their link in their first bytes. On a record
// in use it would overwrite the user's data.
void*& link_of(void* record) { return *static_cast<void**>(record); }

}  // namespace

bmem_manager_t::~bmem_manager_t()
{
    release();
}

bool bmem_manager_t::set_pars(u32 size, u32 records_per_block)
{
    if (size == 0 || records_per_block == 0) {
        engine_error("[bmem_manager_t] bad parameters (record size %u, %u per block)", size, records_per_block);
        return false;
    }
    const size_t rounded = engine_round(size);
    if (rounded > 0x7fffffffu || rounded * records_per_block > 0x7fffffffu) {
        engine_error("[bmem_manager_t] blocks of %u records of %u bytes are too large", records_per_block, size);
        return false;
    }
    // Existing records were cut with the old stride, so from the first block on only the same
    // pair, compared after rounding, is accepted.
    if (block_count > 0) {
        if (rounded == record_size && records_per_block == per_block) return true;
        engine_error("[bmem_manager_t] cannot change parameters to (%u, %u): blocks of (%u, %u) exist", size,
                     records_per_block, record_size, per_block);
        return false;
    }
    record_size = static_cast<u32>(rounded);
    per_block = records_per_block;
    return true;
}

bool bmem_manager_t::fit(u32 size, u32 records_per_block)
{
    if (record_size == 0) return set_pars(size, records_per_block);
    if (engine_round(size) <= record_size) return true;
    // No block means no record is in use, so the size can still grow.
    if (block_count == 0) return set_pars(size, per_block);
    engine_error("[bmem_manager_t] records of %u bytes cannot hold %u bytes", record_size, size);
    return false;
}

void* bmem_manager_t::alloc()
{
    if (record_size == 0) {
        engine_error("[bmem_manager_t] alloc before set_pars");
        return nullptr;
    }
    if (!free_list) {
        const size_t bytes = block_header + static_cast<size_t>(record_size) * per_block;
        auto* block = static_cast<char*>(engine_alloc(bytes));
        if (!block) {
            engine_error("[bmem_manager_t] out of memory for a block of %zu bytes", bytes);
            return nullptr;
        }
        link_of(block) = blocks;
        blocks = block;
        ++block_count;
        // Pushed in reverse so that records are handed out in address order.
        for (u32 i = per_block; i-- > 0;) {
            void* record = block + block_header + static_cast<size_t>(i) * record_size;
            link_of(record) = free_list;
            free_list = record;
        }
    }
    void* record = free_list;
    free_list = link_of(record);
    ++live;
    return record;
}

// Expects a record of this pool that is still in use; the next alloc returns it first.
void bmem_manager_t::free(void* record)
{
    if (!record) return;
    link_of(record) = free_list;
    free_list = record;
    --live;
}

void bmem_manager_t::release()
{
    while (blocks) {
        // Read before the free, because the link lies inside the block.
        void* next = link_of(blocks);
        engine_free(blocks);
        blocks = next;
    }
    // The list ran through the freed blocks. The record size stays set, so alloc can start again.
    free_list = nullptr;
    block_count = 0;
    live = 0;
}
