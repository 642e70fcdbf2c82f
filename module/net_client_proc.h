// An entity processor that mirrors a server's entities: it polls a host socket for datagrams,
// creates the entities the server replicates and routes their updates. It also keeps the lists
// of entities to pre-draw and draw and their draw pass, which the game world uses while it
// replaces the network operations with empty ones.
#pragma once

#include "module/game_entity_proc.h"
#include "tolv/bmem_manager.h"
#include "tolv/net_types.h"
#include "tolv/vptrlist.h"

class mbio_t;

// Message types of a datagram.
constexpr u8 net_msg_accepted = 2;        // server to client: the client connects to the sender
constexpr u8 net_msg_rejected = 3;
constexpr u8 net_msg_disconnect = 5;
constexpr u8 net_msg_replicate = 10;      // entity id (i16), path length (u8), the path
constexpr u8 net_msg_update = 11;         // packed reference (u32: id << 16 | part), the part's data
// Datagrams one receive call reads at most, so that a socket that never runs dry cannot hold
// the frame.
constexpr i32 net_datagrams_per_call = 64;
constexpr u32 net_path_size = 256;        // a replicated path, terminator included

// An update an entity sends: its data, the flag handed to the host, its packed reference.
struct net_message_t {
    u8 data[1024];
    u32 size;                              // bytes of data used
    u8 flag;                               // the host's send flag
    u32 reference;                         // entity id << 16 | part index
};

class net_client_proc : public game_entity_proc {
public:
    i32 socket = 0;                        // host socket; 0 when none
    bmem_manager_t list_pool;              // nodes of both lists
    vptrlist_t draw_list;                  // entity items whose draw runs; borrowed (the processor holds them)
    vptrlist_t pre_draw_list;              // entity items whose pre_draw runs; borrowed
    intptr_t word = 0;                     // stored by set_word

    explicit net_client_proc(i32 priority);
    ~net_client_proc() override;

    virtual void send(const net_message_t* message);
    // Clones the script at path into this processor; the new entity item or null.
    virtual c_item_t* spawn(const char* path);
    // Handles one message whose type byte was read; the reader is at its body.
    virtual void dispatch(u8 type, mbio_t* reader, u32 address, u16 port);
    // Reads every pending datagram and dispatches its messages.
    virtual void receive();
    virtual void draw_entities();
    void set_word(intptr_t value) { word = value; }

    // Whether a path read off the network names a file of the data folders: absolute, without
    // "..", backslashes, drive letters or control characters.
    static bool data_path_ok(const char* path);

protected:
    void replicate(mbio_t* reader);
    void update(mbio_t* reader);
};
