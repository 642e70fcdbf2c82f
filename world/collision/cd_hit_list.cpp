/*
 * Keeps a doubly linked list whose nodes are taken from a borrowed pool and go back to it. Records
 * enter singly through insert, which can first prune farther ones, or in bulk through append_new,
 * which copies another list onto the tail. A pool must be chosen beforehand, as both fail without
 * one.
 */
#include "world/collision/cd_hit_list.h"

void cd_hit_list_t::set_up(bmem_manager_t* from)
{
    (void)from->set_pars(sizeof(cd_hit_node_t), nodes_per_block);
}

void cd_hit_list_t::unlink(cd_hit_node_t* node)
{
    if (node->prev) node->prev->next = node->next;
    else head = node->next;
    if (node->next) node->next->prev = node->prev;
    else tail = node->prev;
    --count;
    pool->free(node);
}

void cd_hit_list_t::release_all()
{
    cd_hit_node_t* n = head;
    while (n) {
        // Read before the free, after which n belongs to the pool.
        cd_hit_node_t* next = n->next;
        pool->free(n);
        n = next;
    }
    head = tail = nullptr;
    count = 0;
}

bool cd_hit_list_t::insert(const cd_hit_t& rec, bool prune, float tolerance)
{
    if (!pool) return false;
    if (prune)
        while (tail && tail->hit.key > rec.key + tolerance) unlink(tail);
    // One match is enough, as neither way in leaves two records with the same four fields. The
    // older one goes even if it was nearer.
    for (cd_hit_node_t* n = head; n; n = n->next) {
        const cd_hit_t& h = n->hit;
        if (h.contact == rec.contact && h.geom == rec.geom && h.feature == rec.feature &&
            h.feature2 == rec.feature2) {
            unlink(n);
            break;
        }
    }
    void* block = pool->alloc();
    if (!block) return false;
    cd_hit_node_t* node = static_cast<cd_hit_node_t*>(block);
    node->hit = rec;
    node->hit.flag = 0;
    // With keys 1, 2, 2, 3 and rec.key 2 the search stops at 3, so equal keys keep their order of
    // arrival.
    cd_hit_node_t* before = nullptr;   // insert in front of this node; null appends
    if (!prune)
        for (cd_hit_node_t* n = head; n; n = n->next)
            if (n->hit.key > rec.key) {
                before = n;
                break;
            }
    node->next = before;
    node->prev = before ? before->prev : tail;
    if (node->prev) node->prev->next = node;
    else head = node;
    if (before) before->prev = node;
    else tail = node;
    ++count;
    return true;
}

bool cd_hit_list_t::append_new(const cd_hit_list_t& buffer)
{
    if (!pool) return false;
    for (const cd_hit_node_t* b = buffer.head; b; b = b->next) {
        bool present = false;
        // Unlike insert, this ignores the contact word. It also sees copies just appended, so of
        // two buffer records differing only in contact the first stays.
        for (const cd_hit_node_t* n = head; n && !present; n = n->next)
            present = n->hit.geom == b->hit.geom && n->hit.feature == b->hit.feature &&
                      n->hit.feature2 == b->hit.feature2;
        if (present) continue;
        void* block = pool->alloc();
        if (!block) return false;
        cd_hit_node_t* node = static_cast<cd_hit_node_t*>(block);
        node->hit = b->hit;
        node->hit.flag = 0;
        node->next = nullptr;
        node->prev = tail;
        if (tail) tail->next = node;
        else head = node;
        tail = node;
        ++count;
    }
    return true;
}
