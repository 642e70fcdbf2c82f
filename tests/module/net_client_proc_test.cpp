// The replication client base: datagrams read from the socket and their messages dispatched in
// order, oversized datagrams consumed and reported, replicated paths checked against the data
// folders, and ids taken for the replicated entities.
#include "module/net_client_proc.h"

#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/platform/engine/entity_test_classes.h"
#include "tolv/entity.h"
#include "tolv/entity_reg.h"
#include "tolv/mbio.h"

namespace {

// A socket fed by the test: each datagram is read whole by one recvfrom.
std::deque<std::vector<u8>> datagrams;

// Returns the size of the next datagram, or 0 once the queue is empty, whichever socket is asked.
i32 fake_avail(i32)
{
    return datagrams.empty() ? 0 : static_cast<i32>(datagrams.front().size());
}
// Takes the datagram off the queue even when the buffer is too small for it; the bytes that do not
// fit are lost, as with a UDP socket.
i32 fake_recvfrom(i32, void* buffer, i32 size, u32* address, u16* port)
{
    if (datagrams.empty()) return 0;
    // Copied before the pop, which destroys the front element.
    const std::vector<u8> d = datagrams.front();
    datagrams.pop_front();
    const i32 n = static_cast<i32>(d.size()) < size ? static_cast<i32>(d.size()) : size;
    std::memcpy(buffer, d.data(), static_cast<size_t>(n));
    if (address) *address = 0x7f000001;
    if (port) *port = 4000;
    return n;
}

class plain_entity_t : public entity_t {};
const entity_reg_t plain_class = {"test.plain", 0, 0, nullptr, nullptr, sizeof(plain_entity_t),
                                  &test_create<plain_entity_t>, &test_destroy};

// Updates each part took, as "name:first byte".
std::vector<std::string> received;

// Its update payload is a single byte. Reading just that byte and logging it under the entity's
// name shows which part an update reached.
class part_entity_t : public entity_t {
public:
    bool net_receive(void* reader) override
    {
        u8 value = 0;
        // The reader arrives as void* and has to be an mbio_t. A message that ends before the byte
        // makes the update fail.
        if (!static_cast<mbio_t*>(reader)->read_u8(&value)) return false;
        received.push_back(std::string(name) + ":" + std::to_string(value));
        return true;
    }
};
const entity_reg_t part_class = {"test.part", 0, 0, nullptr, nullptr, sizeof(part_entity_t),
                                 &test_create<part_entity_t>, &test_destroy};

// A replicated entity whose part table is {first child, empty slot, second child}.
class parted_entity_t : public part_entity_t {
public:
    // Plain pointers to the children's items, with no reference taken here. The array lives in the
    // entity, so net_parts stays valid as long as the entity does.
    c_item_t* slots[3] = {};
    i32 init(i32 stage) override
    {
        // The children must already be linked when init runs. Slot 1 stays null and the count
        // stays 3 even if children are missing, so part 1 is in range but empty.
        if (first_child) {
            slots[0] = first_child->item;
            if (first_child->next_sibling) slots[2] = first_child->next_sibling->item;
        }
        net_parts = slots;
        net_part_count = 3;
        return entity_t::init(stage);
    }
};
const entity_reg_t parted_class = {"test.parted", 0, 0, nullptr, nullptr, sizeof(parted_entity_t),
                                   &test_create<parted_entity_t>, &test_destroy};

// Records the types it is handed before the base handles them.
class recording_client_t : public net_client_proc {
public:
    recording_client_t() : net_client_proc(0) {}
    std::vector<u8> types;
    // Noting the type first means that a type the base rejects is listed too.
    void dispatch(u8 type, mbio_t* reader, u32 address, u16 port) override
    {
        types.push_back(type);
        net_client_proc::dispatch(type, reader, address, port);
    }
};

class net_client_proc_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        host_api_bind(&table, host_module(), 1, 13, nullptr, nullptr);
        // The fakes go in after the bind and before the table is handed to the module, so the
        // client reads from the queue above instead of a real socket.
        table.net_sock_avail = &fake_avail;
        table.net_sock_recvfrom = &fake_recvfrom;
        module_set_host(&table);
        datagrams.clear();
        ASSERT_TRUE(entity_register(&plain_class));
        ASSERT_TRUE(entity_register(&part_class));
        ASSERT_TRUE(entity_register(&parted_class));
        received.clear();
        write_file("/scripts/thing.esc", "entity \"test.plain\" { }\n");
        client = new recording_client_t();
        client->lock();
        // This name is the "net: " prefix in the log lines the tests expect.
        client->set_name("net");
    }
    void TearDown() override
    {
        // The client goes first, because the entities it replicated are instances of the classes
        // unregistered below.
        client->shutdown();
        client->unlock();
        (void)entity_unregister(&parted_class);
        (void)entity_unregister(&part_class);
        (void)entity_unregister(&plain_class);
        datagrams.clear();
        host_fixture_t::TearDown();
    }

    // Layout: type, id in two bytes with the low one first, path length in one byte, then the path
    // without a terminator. Id 7 becomes 7, 0 and id -1 becomes 0xff, 0xff. The length byte limits
    // a path to 255 characters.
    static std::vector<u8> replicate(i16 id, const std::string& path)
    {
        std::vector<u8> m = {net_msg_replicate, static_cast<u8>(id & 0xff), static_cast<u8>((id >> 8) & 0xff),
                             static_cast<u8>(path.size())};
        m.insert(m.end(), path.begin(), path.end());
        return m;
    }

    host_api_t table{};
    recording_client_t* client = nullptr;
};

TEST_F(net_client_proc_t, messages_of_one_datagram_are_dispatched_in_order)
{
    // Five bytes: the type and a four-byte reference with part 0 and id 9. Since nobody holds id
    // 9, no payload is read, and the next message must start right behind the reference.
    std::vector<u8> d = {net_msg_update, 0, 0, 9, 0};   // an update for id 9, which nobody has
    const std::vector<u8> r = replicate(3, "/scripts/thing.esc");
    d.insert(d.end(), r.begin(), r.end());
    datagrams.push_back(d);
    client->receive();
    EXPECT_EQ(client->types, (std::vector<u8>{net_msg_update, net_msg_replicate}));
    EXPECT_TRUE(client->ids.is_used(3));
    EXPECT_EQ(client->entity_count(), 1u);
    EXPECT_EQ(log_count(msg_message, "net: [net/cl] replicating: /scripts/thing.esc @ ebid: 3"), 1);
}

TEST_F(net_client_proc_t, a_full_datagram_is_read_and_a_larger_one_is_dropped_and_reported)
{
    // An accepted message is its type byte alone, so a datagram of net_datagram_max bytes gives
    // that many dispatches.
    std::vector<u8> full(net_datagram_max, net_msg_accepted);
    datagrams.push_back(full);
    client->receive();
    EXPECT_EQ(client->types.size(), static_cast<size_t>(net_datagram_max));
    EXPECT_EQ(log_count_containing(msg_error, "frame error!!!"), 0);

    client->types.clear();
    // One byte over the limit. None of its messages may be dispatched, while the normal datagram
    // behind it must still be handled by the same receive().
    datagrams.push_back(std::vector<u8>(net_datagram_max + 1, net_msg_accepted));
    datagrams.push_back(replicate(-1, "/scripts/thing.esc"));
    client->receive();
    EXPECT_EQ(log_count(msg_error, "net: [net/cl] frame error!!!"), 1);
    EXPECT_TRUE(datagrams.empty());   // consumed, not polled for ever
    EXPECT_EQ(client->types, (std::vector<u8>{net_msg_replicate}));
    EXPECT_EQ(client->ids.get_in_use(), 1);   // id -1 took a free id
}

TEST_F(net_client_proc_t, a_replicated_entity_carries_its_id_and_its_block_the_owner_id)
{
    // The part table takes in just hull and mast, the direct children. Keel and flag lie one level
    // deeper, and show that the owner id reaches the whole block.
    write_file("/scripts/boat.esc",
               "entity \"test.parted\" { name \"boat\"\n"
               "  entity \"test.part\" { name \"hull\" entity \"test.part\" { name \"keel\" } }\n"
               "  entity \"test.part\" { name \"mast\" entity \"test.part\" { name \"flag\" } }\n"
               "}\n");
    datagrams.push_back(replicate(7, "/scripts/boat.esc"));
    datagrams.push_back(replicate(-1, "/scripts/boat.esc"));
    client->receive();
    ASSERT_EQ(client->ids.get_in_use(), 2);
    // The test does not fix which free id is chosen; it looks through the first 64 for one in use
    // other than 7.
    i32 any = -1;   // the id -1 took
    for (i32 i = 0; i < 64 && any < 0; ++i)
        if (i != 7 && client->ids.is_used(i)) any = i;
    for (const i32 id : {7, any}) {
        SCOPED_TRACE(id);
        // The id table stores the cache item, not the entity. The entity is reached by locking the
        // item, which is unlocked at the end of the pass.
        auto* item = static_cast<c_item_t*>(client->ids.get_data(id));
        ASSERT_NE(item, nullptr);
        auto* boat = static_cast<entity_base_t*>(cache_item_lock(item));
        ASSERT_NE(boat, nullptr);
        EXPECT_EQ(boat->net_id, id);
        // The root carries the id itself and has no owner. Its descendants are the other way
        // round: owner id set, own id -1.
        EXPECT_EQ(boat->net_owner_id, -1);
        std::vector<std::string> owned;
        const entity_base_t* hull = boat->first_child;
        ASSERT_NE(hull, nullptr);
        ASSERT_NE(hull->next_sibling, nullptr);
        for (const entity_base_t* e : std::initializer_list<const entity_base_t*>{hull, hull->first_child, hull->next_sibling, hull->next_sibling->first_child}) {
            ASSERT_NE(e, nullptr);
            owned.push_back(std::string(e->name) + ":" + std::to_string(e->net_owner_id) + ":" + std::to_string(e->net_id));
        }
        const std::string o = std::to_string(id);
        EXPECT_EQ(owned, (std::vector<std::string>{"hull:" + o + ":-1", "keel:" + o + ":-1", "mast:" + o + ":-1",
                                                   "flag:" + o + ":-1"}));
        cache_item_unlock(item);
    }
}

TEST_F(net_client_proc_t, an_update_goes_to_the_part_its_reference_names)
{
    write_file("/scripts/boat.esc",
               "entity \"test.parted\" { name \"boat\"\n"
               "  entity \"test.part\" { name \"hull\" }\n"
               "  entity \"test.part\" { name \"mast\" }\n"
               "}\n");
    datagrams.push_back(replicate(5, "/scripts/boat.esc"));
    client->receive();
    ASSERT_TRUE(client->ids.is_used(5));

    // reference = id << 16 | part, little-endian, then the part's byte.
    struct row_t { u16 part; u8 value; const char* received; const char* error; };
    // Part 2 of id 5 is the reference 0x00050002, sent as 2, 0, 5, 0, and reaches mast through
    // slot 2. Part 0xffff is reported as -1, so the part number is signed and needs a check at
    // both ends of the range.
    const row_t rows[] = {
        {0, 11, "hull:11", nullptr},
        {2, 22, "mast:22", nullptr},
        {1, 33, nullptr, nullptr},   // an empty slot takes nothing
        {3, 44, nullptr, "net: [net/cl] rid (3) out of range!!!"},
        {0xffff, 55, nullptr, "net: [net/cl] rid (-1) out of range!!!"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.part);
        received.clear();
        datagrams.push_back({net_msg_update, static_cast<u8>(r.part & 0xff), static_cast<u8>(r.part >> 8), 5, 0, r.value});
        client->receive();
        EXPECT_EQ(received, r.received ? std::vector<std::string>{r.received} : std::vector<std::string>{});
        if (r.error) {
            EXPECT_EQ(log_count(msg_error, r.error), 1);
        }
    }
    // An id nobody holds is ignored.
    received.clear();
    // The payload byte is present, but id 6 was not replicated, so no part may receive it.
    datagrams.push_back({net_msg_update, 0, 0, 6, 0, 1});
    client->receive();
    EXPECT_TRUE(received.empty());
}

TEST_F(net_client_proc_t, a_replicated_path_outside_the_data_folders_is_refused)
{
    struct row_t { const char* path; bool ok; };
    // A path must start with '/' and hold neither a backslash nor ".." as a whole component.
    // "/a..b/c.esc" passes because its dots are part of a longer name.
    const row_t rows[] = {
        {"/scripts/thing.esc", true}, {"/../etc/passwd", false}, {"/scripts/../../x.esc", false},
        {"scripts/thing.esc", false}, {"C:/game/x.esc", false},   {"/a\\b.esc", false},
        {"/a..b/c.esc", true},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(net_client_proc::data_path_ok(r.path), r.ok);
    }
    // The refusal has to come before anything is created: no entity exists afterwards and id 4 is
    // still free.
    datagrams.push_back(replicate(4, "/../../etc/passwd"));
    client->receive();
    EXPECT_EQ(log_count(msg_error, "net: [net/cl] replicated path refused (/../../etc/passwd)"), 1);
    EXPECT_EQ(client->entity_count(), 0u);
    EXPECT_FALSE(client->ids.is_used(4));
}

TEST_F(net_client_proc_t, an_unknown_type_is_reported_and_ends_the_datagram)
{
    // The length of an unknown message cannot be known, so nothing behind it can be located. The
    // accepted message that follows 42 is therefore not dispatched.
    datagrams.push_back({42, net_msg_accepted});
    client->receive();
    EXPECT_EQ(log_count(msg_error, "net: [net/cl] unknown message type: 42"), 1);
    EXPECT_EQ(client->types, (std::vector<u8>{42}));
}

}  // namespace
