/*
 * Keeps track of running objects by moving nodes between a free and an active circular list inside
 * one block. Create must succeed before anything can be taken; from then on take and give_back
 * only relink nodes, and release drops both lists at once.
 */
#include "rules/ranges/run_list.h"

#include "module/base/host_table.h"

namespace {

void make_empty(run_node_t* sentinel)
{
    // A sentinel linked to itself is an empty list, so append and unlink need no null checks.
    sentinel->prev = sentinel;
    sentinel->next = sentinel;
    sentinel->data = nullptr;
}

}  // namespace

run_list_t::~run_list_t()
{
    release();
}

bool run_list_t::create(u32 n)
{
    release();
    // With n = 3 the nodes are 0 to 2, the free sentinel is 3 and the active one 4.
    auto* block = static_cast<run_node_t*>(host->mem_sys_alloc(sizeof(run_node_t) * (n + 2)));
    if (!block) {
        host->error("[run_list_t] no memory for %u nodes", n);
        return false;
    }
    nodes = block;
    // Must be set before the sentinels are touched, as their addresses are computed from it.
    count = n;
    make_empty(free_nodes());
    make_empty(active());
    for (u32 i = 0; i < n; ++i) {
        nodes[i].data = nullptr;
        append(free_nodes(), &nodes[i]);
    }
    return true;
}

void run_list_t::release()
{
    if (nodes) host->mem_sys_free(nodes);
    nodes = nullptr;
    count = 0;
}

u32 run_list_t::active_count() const
{
    u32 n = 0;
    for (const run_node_t* node = first(); node; node = next(node)) ++n;
    return n;
}

run_node_t* run_list_t::take(void* data)
{
    if (!nodes) return nullptr;
    run_node_t* node = free_nodes()->next;
    if (node == free_nodes()) return nullptr;
    unlink(node);
    node->data = data;
    append(active(), node);
    return node;
}

bool run_list_t::remove(const void* data)
{
    for (run_node_t* node = first(); node; node = next(node)) {
        if (node->data != data) continue;
        give_back(node);
        return true;
    }
    return false;
}

// The node must be linked in a list of this block. Its links are rewritten, so a walk must not
// continue from it afterwards.
void run_list_t::give_back(run_node_t* node)
{
    unlink(node);
    node->data = nullptr;
    append(free_nodes(), node);
}

void run_list_t::clear()
{
    while (run_node_t* node = first()) give_back(node);
}

void run_list_t::unlink(run_node_t* node)
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

void run_list_t::append(run_node_t* sentinel, run_node_t* node)
{
    node->prev = sentinel->prev;
    node->next = sentinel;
    sentinel->prev->next = node;
    sentinel->prev = node;
}
