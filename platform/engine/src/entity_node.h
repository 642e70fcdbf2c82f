// One entity made from one node of an entity script, as the processor's clone and the
// stand-alone entity_item_from_node make it; owner names the caller in the messages.
#pragma once

struct c_item_t;
struct esc_node_t;

// The class's defaults, then the node's name and values; one reference for the caller. Null
// with "[<owner>] <script>:<line>: cannot create an entity of class <class>"; values the class
// lacks or refuses are warned of and passed over.
[[nodiscard]] c_item_t* entity_from_node(const esc_node_t& node, const char* script, const char* owner);
