// A model described in a text file (docs/formats/model_description.md): its bones, materials,
// parts built of sweeps and boxes, named sets of parts, animations as keyed poses and the
// behaviours that play them. The model builder reads one and writes the model, animation and
// behaviour files from it, so a model changes without the builder's code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/psx_shapes.h"

// The path of a model's description: <folder>/<name>, the folder tools/models of the builder's
// sources unless psx_set_descriptions_folder named another.
std::string psx_description_path(const char* name);
// Makes psx_description_path read from the folder (the builder's "--descriptions").
void psx_set_descriptions_folder(const std::string& folder);

class psx_description_t {
public:
    struct bone_t {
        std::string name;
        int parent = -1;              // an earlier bone, -1 for the root
        float position[3] = {};       // rest translation relative to the parent, world units
    };
    struct material_t {
        std::string key;              // the name parts use
        std::string path;             // the material file
        uint32_t matter = 0;
    };
    struct shape_t {
        bool box = false;             // a box from lo to hi; else a sweep through rings
        bool fitted = false;          // a box whose faces each show the texture once (a "picture")
        float lo[3] = {}, hi[3] = {};
        int sides = 12;               // corners of a sweep's ring [3, 64]
        float squareness = 2.0f;      // 2 round, 4 a rounded box [1, 16]
        float side[3] = {1, 0, 0};    // the direction of a ring's ru
        std::vector<psx_ring_t> rings;
        std::vector<int> ring_bones;  // per ring, -1 for the part's: a vertex follows its nearest ring's
    };
    struct part_t {
        std::string name;
        int material = -1;            // index into materials
        int bone = 0;
        bool visible = true;
        float tile = 8.0f;            // world units a texture repeat covers
        std::vector<shape_t> shapes;
    };
    struct set_t {
        std::string name;
        std::vector<int> parts;       // indices into parts, in the order the model file holds them
    };
    struct key_t {
        float time = 0.0f;            // seconds from the animation's start
        float offset[3] = {};         // added to the bone's rest translation
        float angles[3] = {};         // degrees about x, then y, then z
    };
    struct anim_t {
        std::string name;
        float seconds = 1.0f;
        std::vector<std::vector<key_t>> keys;   // per bone, in time order; none: the rest pose
    };
    struct event_t {
        float time = 0.0f;
        bool sound = false;           // a sound event; else a text ("info") event
        std::string text;             // the text or the sound's path
    };
    struct behaviour_t {
        std::string group;            // the behaviour file it belongs to
        std::string name;
        int anim = 0;                 // index into anims
        std::vector<event_t> events;
    };

    std::string path;                 // the file read, for messages
    std::vector<bone_t> bones;
    std::vector<material_t> materials;
    std::vector<part_t> parts;
    std::vector<set_t> sets;
    std::vector<anim_t> anims;
    std::vector<behaviour_t> behaviours;

    // Reads a description; false (with "psm_build: <path>:<line>: <why>" on stderr) when the file
    // cannot be read or a line is wrong, leaving the description empty.
    [[nodiscard]] bool read(const std::string& file);
    // Reads from text already in memory; path names it in messages.
    [[nodiscard]] bool parse(const std::string& text, const std::string& name);

    // The model of every bone and the parts of a set (empty name: every part, in order); an empty
    // vector when the set is unknown or a part has too many vertices.
    std::vector<uint8_t> model(const std::string& set) const;
    // The animation of that name at frame_rate, a track per bone; empty when there is none.
    std::vector<uint8_t> anim(const std::string& name, float frame_rate) const;
    // The behaviours of a group as behaviour-file lines ("name" { channels { "c" { ... } } }) and
    // the animations they play as "animations" entries ("name" : "name.psa").
    std::string behaviour_lines(const std::string& group) const;
    std::string animation_lines(const std::string& group) const;
    // Index of a bone or a set by name; -1 when there is none.
    int find_bone(const std::string& name) const;
    int find_set(const std::string& name) const;
};
