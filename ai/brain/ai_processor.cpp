// The behaviour processors: the manner and addon tables, the tokeniser of their values, the
// reading of one processor, the chain choice, the weighted random step, and the set's switching
// between processors.
#include "ai/brain/ai_processor.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "ai/brain/ai_brain.h"
#include "module/base/host_table.h"
#include "tolv/def_obj.h"

namespace {

// Manner names by identifier; null where no identifier is assigned.
constexpr const char* manner_names[ai_manner_max + 1] = {
    "stand", "walk", "gallop", "trott", "lay", "stand_look", "walk_look", "lay_look",
    "stand_graze", "stand_sniff", "walk_graze", "gallop_leap", "stand_scrape", "stand_graze_scrape", "ramp",
    "ramp_walk", "wound", "wound_look", nullptr, nullptr, "eyes", "ears", "shake", "head_ex",
    "chew", "sniff", "tail_flip", "tail_up", nullptr, nullptr, nullptr, "headshot",
    "heartshot", "lungshot", "spineshot", "wound2dead", "trophy0", "trophy1", "trophy2", "trophy3",
    "call", "food_appetite", "attack_hunter", "kill_hunter", "hit", "sstand", nullptr, nullptr,
    nullptr, nullptr, "look", "look_nw", "look_ne", "look_sw", "look_se", "alert",
    "alert_nw", "alert_ne", "alert_sw", "alert_se", "limp_lf", "limp_rf", "limp_lr", "limp_rr",
};

// The index here is the group number: ai_addon_group returns it and the allowed mask of a node
// uses it as a bit. The last two spellings differ from the manner names "tail_flip" and "tail_up",
// so the two tables cannot share entries.
constexpr const char* addon_names[ai_addon_group_count] = {"eyes", "ears", "shake", "head_ex",
                                                           "chew", "sniff", "tail", "tailup"};

constexpr const char* processor_names[ai_processor_count] = {"rest", "eat", "drink", "move",
                                                             "attack", "run_away", "scrape", "injury"};

// create refuses more than ai_node_max nodes, so no real chain index can equal this value.
constexpr u32 unowned = ai_node_max;     // chain of a state no chain owns yet
// Room for the longest token ai_next_token delivers plus its terminator.
constexpr u32 name_size = ai_token_max + 1;

bool token_char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_' ||
           c == '-';
}

// A real of a token; a token that is no number gives false.
bool parse_real(const char* token, f32* out)
{
    char* end = nullptr;
    *out = std::strtof(token, &end);
    // Both tests are needed: the first refuses an empty token, the second one with a tail, such as
    // "1.5x".
    return end != token && *end == '\0';
}

// An unsigned count of a token; a token that is no number, or a negative one, gives false.
bool parse_count(const char* token, u32* out)
{
    char* end = nullptr;
    const long v = std::strtol(token, &end, 10);
    // The upper cap keeps the count inside the positive range of a signed 32-bit value, so the
    // narrowing below loses nothing.
    if (end == token || *end != '\0' || v < 0 || v > 0x7fffffffL) return false;
    *out = static_cast<u32>(v);
    return true;
}

// A band bound: clamped into 0..1, anything that is no number 0.
f32 band_bound(const char* token)
{
    const f32 v = std::strtof(token, nullptr);
    // Written as a negated comparison so that a NaN lands here too, along with negatives and the 0
    // strtof gives for unreadable text.
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// The reading of one processor: the definition, the processor and the node names of the load
// (the hash of names the edges, memberships and addon lists refer to).
class processor_reader_t {
public:
    processor_reader_t(const def_obj_t* d, ai_processor_t* p, char* n) : def(d), proc(p), names(n) {}

    // The order matters: bands look up chain names, edges look up chains and states, and chain
    // assignment walks the edges. A failure in the pairs stops the reading, while a bad band only
    // clears the valid flag and the rest is still read.
    void read()
    {
        if (!read_pairs("chains", 0, proc->chain_count, true)) return;
        read_bands();
        if (!read_pairs("states", proc->chain_count, proc->node_count - proc->chain_count, false)) return;
        read_edges();
        assign_chains();
        read_allowed_addons();
        read_addons();
    }

private:
    const def_obj_t* def;
    ai_processor_t* proc;
    // Borrowed from load, which allocates it, clears the first byte of each slot and frees it
    // after read returns.
    char* names;                       // [node_count x name_size]; "" while unnamed
    u32 named = 0;                     // nodes whose name is registered
    // Scratch shared by the reading methods; each ai_next_token call overwrites its buffer, so a
    // name must be looked up or copied before the next item is read.
    char token[name_size];
    char second[name_size];

    const char* owner() const { return def->get_name(); }
    char* name_of(u32 node) { return names + static_cast<size_t>(node) * name_size; }
    // Clears one bit and keeps the others. Nothing in the reader sets it again, so one failure
    // marks the processor for good.
    void invalidate() { proc->flags = static_cast<u8>(proc->flags & ~ai_processor_valid); }

    // Node index of a registered name, -1 for none.
    i32 find(const char* name)
    {
        // The first match wins, and the test of the first byte keeps unnamed nodes from matching
        // an empty name.
        for (u32 i = 0; i < proc->node_count; ++i)
            if (name_of(i)[0] && std::strcmp(name_of(i), name) == 0) return static_cast<i32>(i);
        return -1;
    }

    // "chains" or "states": count pairs of a name and a manner, the pairs joined by ','. False
    // when the load ends here.
    bool read_pairs(const char* key, u32 first, u32 count, bool required)
    {
        const char* text = def->get_value(key);
        if (!text) {
            if (!required) return true;
            host->error("invalid ai definition file !");
            invalidate();
            return false;
        }
        const char* cursor = text;
        for (u32 k = 0; k < count; ++k) {
            const i32 a = ai_next_token(&cursor, token);
            // When the name is not followed by ':' the manner is not read at all, and b takes a
            // failing value so that the test below refuses the pair.
            const i32 b = a == ai_token_colon ? ai_next_token(&cursor, second) : ai_token_too_long;
            const bool last = k + 1 == count;
            // With a count of 2, "a:walk,b:stand" passes: the first pair ends at ',' and the
            // second at the end of text. With a count of 3 the text ends too early and is refused.
            // Text after the last counted pair is ignored.
            if (a != ai_token_colon || !token[0] || !second[0] || b == ai_token_too_long || b == ai_token_colon ||
                (b == ai_token_end && !last)) {
                host->error("invalid ai definition file !");
                invalidate();
                return false;
            }
            const u32 node = first + k;
            const u32 manner = ai_manner_id(second);
            if (manner == ai_manner_unknown) {
                host->error("invalid manner (%s)", second);
                invalidate();
                return false;
            }
            ai_node_t& n = proc->nodes[node];
            n.manner = manner;
            n.addons = 0;
            if (first == 0) {
                n.flags = ai_node_chain;
                // A chain node belongs to itself, which gives assign_chains its starting points.
                n.chain = node;
            } else {
                n.flags = 0;
                n.chain = unowned;
                // The node keeps its manner but stays unnamed, so edges using this name go to the
                // node that registered it first. Reading goes on to report further errors.
                if (find(token) >= 0) {
                    host->error("duplicate state name (%s) !", token);
                    invalidate();
                    continue;
                }
            }
            // Always fits: a token has at most ai_token_max characters and the slot has one byte
            // more.
            std::memcpy(name_of(node), token, std::strlen(token) + 1);
            ++named;
        }
        return true;
    }

    // "chain00" ...: a chain name and its alertness band.
    void read_bands()
    {
        for (u32 i = 0; i < proc->chain_count; ++i) {
            const char* text = def->get_value("chain", static_cast<i32>(i));
            if (!text) {
                host->error("cannot find chain%.2i", static_cast<i32>(i));
                invalidate();
                return;
            }
            const char* cursor = text;
            // A third buffer, because token must still hold the chain name and second receives the
            // upper bound.
            char low[name_size];
            const i32 a = ai_next_token(&cursor, token);
            const i32 b = a == ai_token_colon ? ai_next_token(&cursor, low) : ai_token_too_long;
            const i32 c = b == ai_token_colon ? ai_next_token(&cursor, second) : ai_token_too_long;
            if (a != ai_token_colon || b != ai_token_colon || c != ai_token_end || !low[0] || !second[0]) {
                host->error("invalid chain%.2i item", static_cast<i32>(i));
                invalidate();
                return;
            }
            const i32 node = find(token);
            // The line names its chain, so lines may come in a different order from the "chains"
            // list. The range check keeps the write below inside the bands array, which has two
            // reals per chain.
            if (node < 0 || static_cast<u32>(node) >= proc->chain_count) {
                host->error("invalid chain%.2i item name (%s)", static_cast<i32>(i), token);
                invalidate();
                return;
            }
            // Stored by node, not by line number: if chain00 names node 1, its bounds go to
            // bands[2] and bands[3]. Chains not reached keep the 0..0 that create wrote, which
            // holds only an alertness of exactly 0.
            proc->bands[2 * node] = band_bound(low);
            proc->bands[2 * node + 1] = band_bound(second);
        }
    }

    // "edge00" ... while present, in one of the three forms.
    void read_edges()
    {
        // The first missing number ends the list, so with edge00 and edge02 but no edge01, edge02
        // is not read. A malformed edge is only logged and the next one is still tried.
        for (i32 i = 0;; ++i) {
            const char* text = def->get_value("edge", i);
            if (!text) return;
            read_edge(text, i);
        }
    }

    // The items are from:to, then optionally repeat_min:weight_start:repeat_max:weight_end, then
    // optionally alert_low:factor_low:alert_high:factor_high. That gives the permitted lengths of
    // 2, 6 and 10.
    void read_edge(const char* text, i32 index)
    {
        constexpr u32 most = 10;
        char items[most][name_size];
        u32 n = 0;
        const char* cursor = text;
        for (;;) {
            // Tested before the next token is read, so an eleventh item is refused instead of
            // being written past the array.
            if (n == most) {
                host->error("invalid edge%.2i", index);
                return;
            }
            const i32 r = ai_next_token(&cursor, items[n]);
            if (r == ai_token_too_long || r == ai_token_comma || !items[n][0]) {
                host->error("invalid edge%.2i", index);
                return;
            }
            ++n;
            if (r == ai_token_end) break;
        }
        if (n != 2 && n != 6 && n != 10) {
            host->error("invalid edge%.2i", index);
            return;
        }
        const i32 from = find(items[0]);
        // Searched only when the first name was found, so the message can name the first one that
        // is missing.
        const i32 to = from >= 0 ? find(items[1]) : -1;
        if (from < 0 || to < 0) {
            host->error("cannot find manner %s - invalid edge%.2i", from < 0 ? items[0] : items[1], index);
            return;
        }
        // Filled locally and copied into the table at the end, so a line that fails halfway leaves
        // the table untouched. A later line for the same two nodes replaces the earlier one whole.
        ai_edge_t e;
        e.flags = ai_edge_exists;
        e.weight_end = 1.0f;
        if (n >= 6 && !(parse_count(items[2], &e.repeat_min) && parse_real(items[3], &e.weight_start) &&
                        parse_count(items[4], &e.repeat_max) && parse_real(items[5], &e.weight_end))) {
            host->error("invalid edge%.2i", index);
            return;
        }
        if (n == 10) {
            if (!(parse_real(items[6], &e.alert_low) && parse_real(items[7], &e.factor_low) &&
                  parse_real(items[8], &e.alert_high) && parse_real(items[9], &e.factor_high))) {
                host->error("invalid edge%.2i", index);
                return;
            }
            e.flags |= ai_edge_alert_factor;
        }
        *proc->edge(static_cast<u32>(from), static_cast<u32>(to)) = e;
    }

    // Direction does not matter for ownership: a state with only an edge back to a chain still
    // counts as connected to it.
    bool linked(u32 a, u32 b) const
    {
        return (proc->edge(a, b)->flags & ai_edge_exists) || (proc->edge(b, a)->flags & ai_edge_exists);
    }

    // Every state joins the chain it is reached from; conflicts are logged and cut.
    void assign_chains()
    {
        const u32 chains = proc->chain_count;
        const u32 count = proc->node_count;
        ai_node_t* nodes = proc->nodes;
        // First pass: states directly linked to a chain take it as owner. Chains are visited in
        // rising order, so the lower-numbered one keeps a disputed state.
        for (u32 c = 0; c < chains; ++c) {
            for (u32 j = 0; j < count; ++j) {
                // A chain may have an edge to itself; without this skip it would be reported as
                // connected to itself.
                if (j == c || !linked(c, j)) continue;
                if (nodes[j].flags & ai_node_chain) {
                    host->error("<%s> some chain%.2i and chain%.2i are connected !", owner(), static_cast<i32>(c),
                                static_cast<i32>(j));
                    // Only the edge leaving c is cleared here. An edge from j to c is cleared when
                    // the outer loop reaches j, so chains end up with no edges between them.
                    proc->edge(c, j)->flags = 0;
                } else if (nodes[j].chain != unowned && nodes[j].chain != c) {
                    host->error("<%s> state%.2i is accesible from chain%.2i and chain%.2i", owner(),
                                static_cast<i32>(j), static_cast<i32>(nodes[j].chain), static_cast<i32>(c));
                    proc->edge(c, j)->flags = 0;
                } else {
                    nodes[j].chain = c;
                }
            }
        }
        auto unowned_left = [&] {
            for (u32 i = chains; i < count; ++i)
                if (nodes[i].chain == unowned) return true;
            return false;
        };
        // When each state already has an owner there is nothing to spread, and the edges between
        // states are not compared.
        if (!unowned_left()) return;
        if (chains == 0) {
            host->warning("some izolated states !!!");
            return;
        }
        // Second pass: owners spread along edges in both directions until no state is left. With
        // chain 0 and edges 0-3, 1-2 and 2-3, node 3 is owned from the first pass, round one gives
        // node 2 its owner, and only round two reaches node 1.
        while (unowned_left()) {
            bool gained = false;
            for (u32 i = chains; i < count; ++i) {
                for (u32 j = 0; j < count; ++j) {
                    if (!(proc->edge(i, j)->flags & ai_edge_exists)) continue;
                    // Read again for each j, because an owner gained earlier in this row must be
                    // passed on to the later columns.
                    const u32 ci = nodes[i].chain;
                    const u32 cj = nodes[j].chain;
                    if (ci != unowned && cj == unowned) {
                        nodes[j].chain = ci;
                        gained = true;
                    } else if (cj != unowned && ci == unowned) {
                        nodes[i].chain = cj;
                        gained = true;
                    } else if (ci != unowned && cj != unowned && ci != cj) {
                        // Here the conflict is only logged and the edge stays, unlike in the first
                        // pass. It is logged again on each further round.
                        host->error("<%s> state%.2i is accesible from chain%.2i and chain%.2i", owner(),
                                    static_cast<i32>(i), static_cast<i32>(ci), static_cast<i32>(cj));
                    }
                }
            }
            // Without this exit a group of states with no link to an owned node would keep the
            // loop running forever. Those states keep the unowned mark, so choose_chain never
            // picks them by chain.
            if (!gained) {
                host->warning("some izolated states !!!");
                return;
            }
        }
    }

    // "allowed_addons00" ...: a node name, then the addon groups it allows.
    void read_allowed_addons()
    {
        for (i32 i = 0;; ++i) {
            const char* text = def->get_value("allowed_addons", i);
            if (!text) return;
            const char* cursor = text;
            const i32 a = ai_next_token(&cursor, token);
            if (a != ai_token_colon || !token[0]) {
                host->error("invalid allowed_addons%.2i", i);
                continue;
            }
            const i32 node = find(token);
            if (node < 0) {
                host->error("invalid state %s for allowed_addons%.2i", token, i);
                continue;
            }
            // Collected apart from the node so that a malformed line adds nothing. The result is
            // ORed in, so several lines for one node add up.
            u32 mask = 0;
            bool bad = false;
            for (;;) {
                const i32 r = ai_next_token(&cursor, second);
                if (r == ai_token_too_long || r == ai_token_colon) {
                    bad = true;
                    break;
                }
                const i32 group = ai_addon_group(second);
                // Unknown group names are passed over without a message. "stand: eyes, tail" sets
                // bits 0 and 6, giving 0x41.
                if (group >= 0) mask |= 1u << group;
                if (r == ai_token_end) break;
            }
            if (bad) {
                host->error("invalid allowed_addons%.2i", i);
                continue;
            }
            proc->nodes[node].addons |= mask;
        }
    }

    // "addon00" ...: a group and its rate band.
    void read_addons()
    {
        // Cleared first, so a group without a well-formed line stays undefined.
        for (ai_addon_rate_t& r : proc->addons) r.defined = 0;
        for (i32 i = 0;; ++i) {
            const char* text = def->get_value("addon", i);
            if (!text) return;
            constexpr u32 items = 5;
            char item[items][name_size];
            const char* cursor = text;
            u32 n = 0;
            i32 r = ai_token_colon;
            while (n < items && r == ai_token_colon) r = ai_next_token(&cursor, item[n++]);
            // Too few items end the text with n below 5; a sixth item leaves the fifth ending at
            // ':'. Either way the line is not well formed.
            const bool formed = n == items && r == ai_token_end;
            const i32 group = formed ? ai_addon_group(item[0]) : -1;
            // An unknown group gets its own message only on a well-formed line. Otherwise the test
            // below sees !formed first and never parses items that were not read.
            if (formed && group < 0) {
                host->error("invalid addon group %s for addon%.2i", item[0], i);
                continue;
            }
            ai_addon_rate_t rate;
            if (!formed || !parse_real(item[1], &rate.value_low) || !parse_real(item[2], &rate.result_low) ||
                !parse_real(item[3], &rate.value_high) || !parse_real(item[4], &rate.result_high)) {
                host->error("invalid addon%.2i", i);
                continue;
            }
            rate.defined = 1;
            // A later line for the same group replaces the earlier rate.
            proc->addons[group] = rate;
        }
    }
};

}  // namespace

// ---- tables ------------------------------------------------------------------------------------

u32 ai_manner_id(const char* name)
{
    if (!name) return ai_manner_unknown;
    // Letter case is ignored. The null test must come first, since unassigned identifiers have no
    // string to compare.
    for (u32 i = 0; i <= ai_manner_max; ++i)
        if (manner_names[i] && strcasecmp(manner_names[i], name) == 0) return i;
    return ai_manner_unknown;
}

// Null means either an identifier out of range or one with no name assigned.
const char* ai_manner_name(u32 id)
{
    return id <= ai_manner_max ? manner_names[id] : nullptr;
}

i32 ai_addon_group(const char* name)
{
    if (!name) return -1;
    for (u32 i = 0; i < ai_addon_group_count; ++i)
        if (strcasecmp(addon_names[i], name) == 0) return static_cast<i32>(i);
    return -1;
}

const char* ai_addon_group_name(u32 group)
{
    return group < ai_addon_group_count ? addon_names[group] : nullptr;
}

const char* ai_processor_name(u32 kind)
{
    return kind < ai_processor_count ? processor_names[kind] : nullptr;
}

// A token is a run of letters, digits, '.', '_' and '-'; every other character but the two
// separators is skipped, so "walk , stand" reads as "walk" and "stand".
i32 ai_next_token(const char** cursor, char* out)
{
    const char* p = *cursor;
    u32 n = 0;
    out[0] = '\0';
    for (;; ++p) {
        const char c = *p;
        // The cursor stays on the terminator, so a further call gives an empty token and the end
        // again. The last token of a text is delivered together with this result.
        if (c == '\0') {
            *cursor = p;
            return ai_token_end;
        }
        // The cursor moves past the separator. Nothing requires characters before it, so "a::b"
        // gives an empty second token, which callers have to test for.
        if (c == ',' || c == ':') {
            *cursor = p + 1;
            return c == ',' ? ai_token_comma : ai_token_colon;
        }
        // A skipped character does not end the token: "run away" reads as "runaway".
        if (!token_char(c)) continue;
        // Reached only by one character too many, so a token of exactly ai_token_max passes. The
        // output is emptied so that no cut-off name can be used by mistake.
        if (n == ai_token_max) {
            out[0] = '\0';
            *cursor = p;
            return ai_token_too_long;
        }
        out[n++] = c;
        out[n] = '\0';
    }
}

// ---- one processor -----------------------------------------------------------------------------

ai_processor_t* ai_processor_t::create(u32 chains, u32 states)
{
    // Testing chains first keeps the subtraction from wrapping, and subtracting instead of adding
    // keeps huge counts from wrapping round to a small sum.
    if (chains > ai_node_max || states > ai_node_max - chains) {
        host->error("[ai_processor_t] too many nodes (%u chains, %u states), at most %u", chains, states, ai_node_max);
        return nullptr;
    }
    const u32 nodes = chains + states;
    // Object, bands, nodes and edges share one block in that order. Each offset is rounded up to
    // the alignment of what follows: a size of 45 with alignment 4 gives (45 + 3) / 4 * 4 = 48.
    const size_t head = (sizeof(ai_processor_t) + alignof(ai_edge_t) - 1) / alignof(ai_edge_t) * alignof(ai_edge_t);
    const size_t bands = sizeof(f32) * 2 * chains;
    const size_t node_bytes = sizeof(ai_node_t) * nodes;
    // One edge slot for each ordered pair of nodes, self edges included, so 3 nodes need 9.
    const size_t edge_bytes = sizeof(ai_edge_t) * nodes * nodes;
    // The head is rounded for edges only; this guarantees that the offset also suits the bands
    // placed there.
    static_assert(alignof(ai_edge_t) >= alignof(ai_node_t) && alignof(ai_node_t) >= alignof(f32));
    const size_t bands_end = (head + bands + alignof(ai_node_t) - 1) / alignof(ai_node_t) * alignof(ai_node_t);
    const size_t nodes_end =
        (bands_end + node_bytes + alignof(ai_edge_t) - 1) / alignof(ai_edge_t) * alignof(ai_edge_t);
    void* block = host->mem_sys_alloc(nodes_end + edge_bytes);
    if (!block) {
        host->error("[ai_processor_t] cannot allocate a processor of %u nodes", nodes);
        return nullptr;
    }
    auto* p = new (block) ai_processor_t();
    char* base = static_cast<char*>(block);
    p->chain_count = chains;
    p->node_count = nodes;
    p->bands = reinterpret_cast<f32*>(base + head);
    for (u32 i = 0; i < 2 * chains; ++i) p->bands[i] = 0.0f;
    p->nodes = reinterpret_cast<ai_node_t*>(base + bands_end);
    for (u32 i = 0; i < nodes; ++i) new (&p->nodes[i]) ai_node_t();
    p->edges = reinterpret_cast<ai_edge_t*>(base + nodes_end);
    for (u32 i = 0; i < nodes * nodes; ++i) new (&p->edges[i]) ai_edge_t();
    // Valid from the start; the reader only ever takes this flag away.
    p->flags = ai_processor_valid;
    return p;
}

// The arrays lie in the object's own block, so one free releases everything. Null is accepted,
// which free_processors relies on for empty slots.
void ai_processor_t::destroy(ai_processor_t* processor)
{
    if (!processor) return;
    processor->~ai_processor_t();
    host->mem_sys_free(processor);
}

// Null comes back for a null definition, too many nodes or a failed allocation. Missing or
// negative counts give an empty processor without the valid flag, and a failed read gives a partly
// filled one without it, so callers must look at the flag as well. The result is released with
// destroy.
ai_processor_t* ai_processor_t::load(const def_obj_t* definition)
{
    if (!definition) return nullptr;
    // Asked separately because the default of 0 below would look the same as a written count of 0.
    const bool counted = definition->get_value("chains_count") != nullptr;
    const i32 chains = definition->get_int("chains_count", 0);
    const i32 states = definition->get_int("states_count", 0);
    if (!counted || chains < 0 || states < 0) {
        ai_processor_t* empty = create(0, 0);
        if (empty) empty->flags = 0;
        return empty;
    }
    ai_processor_t* p = create(static_cast<u32>(chains), static_cast<u32>(states));
    if (!p) return nullptr;
    // The extra byte keeps the request above zero when there are no nodes.
    char* names = static_cast<char*>(host->mem_sys_alloc(static_cast<size_t>(p->node_count) * name_size + 1));
    if (!names) {
        host->error("[ai_processor_t] cannot allocate the node names of %s", definition->get_name());
        destroy(p);
        return nullptr;
    }
    for (u32 i = 0; i < p->node_count; ++i) names[static_cast<size_t>(i) * name_size] = '\0';
    processor_reader_t reader(definition, p, names);
    reader.read();
    // Edges, owners and addon masks are held by node index, so the names are not needed after
    // reading.
    host->mem_sys_free(names);
    return p;
}

f32 ai_processor_t::edge_weight(u32 from, u32 to, u32 repeat_count, f32 alertness) const
{
    if (from >= node_count || to >= node_count) return 0.0f;
    const ai_edge_t& e = *edge(from, to);
    if (!(e.flags & ai_edge_exists)) return 0.0f;
    f32 w;
    // Testing the maximum first protects the division: the middle branch needs a count above the
    // minimum and below the maximum, so the divisor is at least 1.
    if (repeat_count >= e.repeat_max) {
        w = e.weight_end;
    } else if (repeat_count > e.repeat_min) {
        const f32 t = static_cast<f32>(repeat_count - e.repeat_min) / static_cast<f32>(e.repeat_max - e.repeat_min);
        // With repeat_min 2, weight_start 0.5, repeat_max 6 and weight_end 1, a count of 3 gives t
        // = 0.25 and a weight of 0.25 + 0.375 = 0.625.
        w = t * e.weight_end + (1.0f - t) * e.weight_start;
    } else {
        w = e.weight_start;
    }
    if (e.flags & ai_edge_alert_factor) {
        f32 f;
        if (alertness >= e.alert_high) {
            f = e.factor_high;
        } else if (alertness <= e.alert_low) {
            f = e.factor_low;
        } else {
            const f32 t = (alertness - e.alert_low) / (e.alert_high - e.alert_low);
            f = t * e.factor_high + (1.0f - t) * e.factor_low;
        }
        // A positive factor is a floor for the weight, zero leaves it alone and a negative one
        // scales it down. A weight of 0.5 becomes 0.75 with factor 0.75, 0.25 with factor -0.5,
        // and 0 with factor -1; below -1 it turns negative and random_step drops the edge.
        w = f > 0.0f ? std::fmax(f, w) : (f + 1.0f) * w;
    }
    return w;
}

bool ai_processor_t::band_holds(f32 alertness) const
{
    // A position outside the chains holds no band, which makes next_manner choose a chain.
    if (current_chain >= chain_count) return false;
    return bands[2 * current_chain] <= alertness && alertness <= bands[2 * current_chain + 1];
}

bool ai_processor_t::choose_chain(f32 alertness, i32 playing_manner, bool on_switch)
{
    // With a single chain a switch does not look at its band, so it succeeds at any alertness.
    if (on_switch && chain_count == 1) {
        current_chain = 0;
        current_node = 0;
        repeat = 0;
        return true;
    }
    // chain_count stands for "none found". Bounds are inclusive and the first fit wins: with bands
    // 0..0.5 and 0.5..1, an alertness of 0.5 picks chain 0, though band_holds lets a processor
    // already in chain 1 stay there.
    u32 chain = chain_count;
    for (u32 c = 0; c < chain_count; ++c) {
        if (bands[2 * c] <= alertness && alertness <= bands[2 * c + 1]) {
            chain = c;
            break;
        }
    }
    if (chain == chain_count) {
        host->error("appropriate chain not found !!!");
        // Chain, node and repeat are left as they were, so next_manner plays the old node again.
        return false;
    }
    current_chain = chain;
    // When the chain changes while running, a state of the new chain with the manner already
    // playing is preferred to the chain's own node, so the manner carries on across the change.
    if (!on_switch && playing_manner >= 0) {
        for (u32 i = chain_count; i < node_count; ++i) {
            if (nodes[i].chain == chain && nodes[i].manner == static_cast<u32>(playing_manner)) {
                current_node = i;
                repeat = 1;
                return true;
            }
        }
    }
    current_node = chain;
    // A switch plays nothing itself, so the node has not been played yet and counts 0. In
    // next_manner the chosen node is played at once and counts as the first time.
    repeat = on_switch ? 0 : 1;
    return true;
}

void ai_processor_t::random_step(f32 alertness)
{
    if (current_node >= node_count) return;
    const u32 from = current_node;
    f32 sum = 0.0f;
    u32 active_count = 0;
    for (u32 j = 0; j < node_count; ++j) {
        ai_edge_t& e = *edge(from, j);
        // Weight and active mark are stored in the edge so that the draw below uses exactly the
        // values that went into the sum.
        e.weight = edge_weight(from, j, repeat, alertness);
        e.active = e.weight > 0.0f ? 1 : 0;
        if (e.active) {
            sum += e.weight;
            ++active_count;
        }
    }
    u32 chosen = node_count;
    if (active_count) {
        // The draw walks through the weights laid end to end. With weights 1 and 3 and a random
        // value of 0.5, x starts at 2, drops to 1 after the first edge and to -2 after the second,
        // which is chosen.
        f32 x = host->sys_rand() * sum;
        for (u32 j = 0; j < node_count; ++j) {
            const ai_edge_t& e = *edge(from, j);
            // Needed for a draw of exactly 0, where a missing edge would otherwise satisfy the
            // test below.
            if (!e.active) continue;
            x -= e.weight;
            if (x <= 0.0f) {
                chosen = j;
                break;
            }
        }
    }
    // Staying put covers a self edge, no active edge, and a draw that rounding leaves just above
    // 0. The growing repeat count then moves the edge weights from their start to their end
    // values.
    if (chosen < node_count && chosen != from) {
        current_node = chosen;
        repeat = 1;
    } else {
        ++repeat;
    }
}

// ---- the set -----------------------------------------------------------------------------------

ai_processor_set_t::ai_processor_set_t()
{
    // -1 means no manner; playing_manner passes it on and choose_chain then skips its search for a
    // matching state.
    for (i32& m : behaviour_manner) m = -1;
    for (i32& p : postures) p = -1;
    for (i32& h : head_directions) h = -1;
}

ai_processor_set_t::~ai_processor_set_t()
{
    free_processors();
}

void ai_processor_set_t::free_processors()
{
    for (ai_processor_t*& p : processors) {
        ai_processor_t::destroy(p);
        p = nullptr;
    }
    // Without this, change_processor would take a newly loaded processor of the same number for
    // the running one and return early.
    current = ai_processor_none;
}

i32 ai_processor_set_t::playing_manner() const
{
    // Only channel 0 decides the playing manner. The range check also covers a negative behaviour,
    // which must not index the table.
    const i32 b = channels[0].behaviour;
    if (b < 0 || static_cast<u32>(b) >= ai_behaviour_max) return -1;
    return behaviour_manner[b];
}

void ai_processor_set_t::change_processor(u32 number)
{
    // Asking for the running processor does not restart it: its chain, node and repeat count stay.
    if (number == current) return;
    if (number >= ai_processor_count) {
        host->error("invalid processor %u", number);
        return;
    }
    ai_processor_t* p = processors[number];
    if (!p) {
        host->error("cannot change to no existing processor (%s)", processor_names[number]);
        return;
    }
    // Set before a chain is chosen, and the result of the choice is dropped, so the switch stands
    // even when no band fits the alertness. next_manner then tries again.
    current = number;
    p->flags |= ai_processor_switching;
    (void)p->choose_chain(brain ? brain->alertness : 0.0f, playing_manner(), true);
    p->flags = static_cast<u8>(p->flags & ~ai_processor_switching);
}

// If the rest processor does not exist, change_processor logs it and the current one stays.
void ai_processor_set_t::reset_processor()
{
    if (current == ai_proc_rest) return;
    change_processor(ai_proc_rest);
}

// While the alertness stays inside the current chain's band, a weighted step is taken within the
// processor; outside it, a chain is chosen afresh. Returns 0 without playing when no processor is
// active, otherwise the result of the play call, negative on failure.
i32 ai_processor_set_t::next_manner(f32 alertness, bool replay)
{
    ai_processor_t* p = active();
    if (!p) return 0;
    if (p->band_holds(alertness))
        p->random_step(alertness);
    else
        (void)p->choose_chain(alertness, playing_manner(), false);
    const u32 manner = p->current_manner();
    const i32 r = replay ? replay_manner(manner, 0) : play_manner(manner, 0, 0);
    if (r < 0) host->error("Error in behavior starting!");
    return r;
}
