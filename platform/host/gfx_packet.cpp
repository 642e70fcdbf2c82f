// Render packets of the recording back end: host memory holding a descriptor, an owner and the
// item and index the descriptor's accessors read. Counting is the holders' business; freeing
// a packet frees it whatever its count.
#include <new>

#include "platform/host/host.h"

r_packet_t* tw_gfx_alloc_packet(const r_packet_desc_t* desc, void* owner)
{
    if (!desc) {
        tw_error("[gfx] packet refused (no descriptor)");
        return nullptr;
    }
    void* block = tw_mem_sys_alloc(sizeof(r_packet_t));
    if (!block) {
        tw_error("[gfx] cannot allocate a render packet (%s)", desc->name ? desc->name : "");
        return nullptr;
    }
    return new (block) r_packet_t{1, desc, nullptr, 0, owner};
}

void tw_gfx_free_packet(r_packet_t* packet)
{
    if (packet) tw_mem_sys_free(packet);
}
