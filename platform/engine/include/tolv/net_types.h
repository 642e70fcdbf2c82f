// Records of the host's network sockets as the game hands them over.
#pragma once

#include "tolv/types.h"

constexpr i32 net_datagram_max = 4096;   // bytes of one datagram

// One part of a datagram that net_sock_sendv gathers: the parts are sent back to back.
struct net_part_t {
    const void* data;   // borrowed for the call
    u32 size;           // bytes
};
