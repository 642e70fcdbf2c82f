/*
 * Applies a server's datagrams to local entities and runs their draw pass. Data flows from
 * receive, which reads a type byte, through dispatch to a handler that goes on with the same
 * reader. An entity has to be replicated before it can be updated: replicate stores its item in
 * ids, and update looks it up there. Drawing is separate and walks two lists that share one node
 * pool.
 */
#include "module/net_client_proc.h"

#include <cstring>
#include <initializer_list>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/entity_base.h"
#include "tolv/mbio.h"

namespace {

constexpr u32 list_records = 16;   // list nodes per pool block

}  // namespace

// The pool gets its node size before either list is attached to it.
net_client_proc::net_client_proc(i32 priority) : game_entity_proc(priority)
{
    (void)list_pool.set_pars(vptrlist_t::node_size, list_records);
    (void)draw_list.set_pool(&list_pool);
    (void)pre_draw_list.set_pool(&list_pool);
}

net_client_proc::~net_client_proc()
{
    // The lists are emptied here, while list_pool, which holds their nodes, still exists; members
    // are destroyed after this body.
    draw_list.remove_all();
    pre_draw_list.remove_all();
}

bool net_client_proc::data_path_ok(const char* path)
{
    if (!path || path[0] != '/') return false;
    for (const char* c = path; *c; ++c) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // and would be refused as control characters.
        if (*c == '\\' || *c == ':' || static_cast<unsigned char>(*c) < 0x20) return false;
        // Only a whole ".." component is refused: "/a/../b" and "/a/.." fail, "/a..b" passes.
        // Reading c[-1] is valid because the first character is known to be '/', so a dot has a
        // character before it.
        if (c[0] == '.' && c[1] == '.' && (c[2] == '/' || c[2] == '\0') && c[-1] == '/') return false;
    }
    return true;
}

void net_client_proc::send(const net_message_t* message)
{
    if (!message || message->size > sizeof message->data) return;
    const u8 type = net_msg_update;
    // Type, reference and data are sent as one unit without being joined in a buffer first; 10
    // data bytes make 15 in all.
    const net_part_t parts[3] = {{&type, 1}, {&message->reference, 4}, {message->data, message->size}};
    (void)host->net_sock_sendv(socket, parts, 3, message->flag);
}

c_item_t* net_client_proc::spawn(const char* path)
{
    c_item_t* script = host->mm_precache(path);
    if (!script) return nullptr;
    c_item_t* entity = clone_eblock(script, 0);
    // The script is needed only as the source of the clone, so its reference is dropped even when
    // cloning gave null.
    host->ci_dec_refs(script);
    return entity;
}

void net_client_proc::receive()
{
    u8 buffer[net_datagram_max];
    for (i32 n = 0; n < net_datagrams_per_call; ++n) {
        const i32 pending = host->net_sock_avail(socket);
        if (pending <= 0) return;
        u32 address = 0;
        u16 port = 0;
        // A datagram is read whole or not at all: one larger than a datagram can be is taken
        // off the socket and dropped, or it would be polled for ever.
        const i32 got = host->net_sock_recvfrom(socket, buffer, net_datagram_max, &address, &port);
        // The size comes from before the read, so it does not depend on what got reports for a cut
        // datagram. A dropped datagram still counts towards the limit per call.
        if (pending > net_datagram_max) {
            error("[%s/cl] frame error!!!", name);
            continue;
        }
        if (got <= 0) return;
        mbio_t reader;
        reader.open(static_cast<const void*>(buffer), static_cast<u32>(got));
        u8 type = 0;
        while (reader.read_u8(&type)) dispatch(type, &reader, address, port);
    }
}

void net_client_proc::dispatch(u8 type, mbio_t* reader, u32 address, u16 port)
{
    switch (type) {
    case net_msg_accepted:
        message("[%s/cl] client accepted !", name);
        (void)host->net_sock_iface(socket, address);
        (void)host->net_sock_connect(socket, port);
        break;
    case net_msg_rejected:
        message("[%s/cl] MSG_SC_CONNECT_REJ - client rejected!", name);
        shutdown();
        break;
    case net_msg_disconnect:
        message("[%s/cl] received disconnect message from server", name);
        host->net_sock_close(socket);
        shutdown();
        message("[%s/cl] terminating client", name);
        break;
    case net_msg_replicate:
        message("[%s/cl] MSG_SC_REPLICATE received", name);
        replicate(reader);
        break;
    case net_msg_update:
        update(reader);
        break;
    default:
        error("[%s/cl] unknown message type: %d", name, type);
        (void)reader->seek(reader->size);   // the rest cannot be framed
        break;
    }
}

void net_client_proc::replicate(mbio_t* reader)
{
    i16 id = 0;
    u8 length = 0;
    char path[net_path_size];
    if (!reader->read_i16(&id) || !reader->read_u8(&length) || !reader->read(path, length)) {
        error("[%s/cl] replicate message cut short", name);
        (void)reader->seek(reader->size);
        return;
    }
    // The length is one byte, at most 255, so the terminator lands at path[255] at the latest, the
    // last byte of the buffer.
    path[length] = '\0';
    message("[%s/cl] replicating: %s @ ebid: %d", name, path, id);
    // A zero among the counted bytes would end the string early and leave the rest unchecked. The
    // message has been read in full by now, so after a refusal the reader stands at the next one.
    if (std::memchr(path, '\0', length) || !data_path_ok(path)) {
        error("[%s/cl] replicated path refused (%s)", name, path);
        return;
    }
    c_item_t* item = spawn(path);
    if (!item || !init_eblock(item)) return;
    // Every negative id is passed as -1, and from here on the id that ids.get returned is used,
    // not the received one.
    const i32 taken = ids.get(id < 0 ? -1 : id);
    if (taken < 0) return;
    auto* entity = static_cast<entity_base_t*>(cache_item_lock(item));
    if (!entity) return;
    entity->net_id = static_cast<i16>(taken);
    (void)ids.set_data(taken, item);
    // Every entity below it learns its owner: depth first, children before siblings.
    for (entity_base_t* e = entity->first_child; e;) {
        e->net_owner_id = static_cast<i16>(taken);
        if (e->first_child) {
            e = e->first_child;
            continue;
        }
        while (e && e != entity && !e->next_sibling) e = e->parent;
        // With children A (holding A1) and B, the walk visits A and A1, climbs back to A and moves
        // on to B. Reaching the entity itself ends it, so the entity's own siblings are not
        // touched.
        e = (!e || e == entity) ? nullptr : e->next_sibling;
    }
    cache_item_unlock(item);
}

void net_client_proc::update(mbio_t* reader)
{
    u32 reference = 0;
    if (!reader->read_u32(&reference)) return;
    // A reference of 0x00050002 means part 2 of entity 5.
    auto* item = static_cast<c_item_t*>(ids.get_data(static_cast<i32>(reference >> 16)));
    if (!item) return;
    auto* entity = static_cast<entity_base_t*>(cache_item_lock(item));
    if (!entity) return;
    // The cast turns a low half of 0xffff into -1, which is why the range test also checks for
    // negative values.
    const i16 part = static_cast<i16>(reference & 0xffff);
    if (part < 0 || part >= entity->net_part_count) {
        error("[%s/cl] rid (%d) out of range!!!", name, part);
    } else if (c_item_t* part_item = entity->net_parts[part]) {
        if (auto* target = static_cast<entity_base_t*>(cache_item_lock(part_item))) {
            (void)target->net_receive(reader);
            cache_item_unlock(part_item);
        }
    }
    cache_item_unlock(item);
}

void net_client_proc::draw_entities()
{
    // The whole pre-draw list is finished before the first entity draws.
    for (vptrlist_t* list : {&pre_draw_list, &draw_list}) {
        const bool is_draw = list == &draw_list;
        // The next link is read after the entity's call returns, so that call must not remove its
        // own node.
        for (vptrlist_node_t* n = list->first(); n; n = n->next) {
            c_item_t* item = static_cast<c_item_t*>(n->data);
            auto* e = static_cast<entity_base_t*>(cache_item_lock(item));
            if (!e) continue;   // an item that cannot be made resident is skipped
            if (is_draw) e->draw();
            else e->pre_draw();
            cache_item_unlock(item);
        }
    }
}
