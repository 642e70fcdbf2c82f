// Mission files for tests: sections of objects with their keys, written as the definition text
// the level controller loads ("general", "goals", "trails", "checkpoints", ...). Values are kept
// as definition text; the typed setters quote and format them.
//
//     mission_writer_t m;
//     m.section("general").set_text("area", "hunt");
//     m.section("trails").object("a").set_text("bond", "-").set_point("position", 0, 0, 0);
//     write_file("/missions/m.def", m.text());
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class mission_object_t {
public:
    explicit mission_object_t(std::string object_name) : name(std::move(object_name)) {}

    // A key with its value as definition text, after the keys set before (a key set twice is
    // written twice, as a file may hold it).
    mission_object_t& set(const std::string& key, const std::string& value);
    mission_object_t& set_text(const std::string& key, const std::string& text);   // quoted
    mission_object_t& set_number(const std::string& key, double value);
    mission_object_t& set_bool(const std::string& key, bool value);
    mission_object_t& set_point(const std::string& key, double x, double y, double z);
    // A new object inside this one, after those added before; several may share a name.
    mission_object_t& object(const std::string& child_name);
    // This object's own text at the given depth of indentation.
    std::string text(int depth) const;

    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<std::unique_ptr<mission_object_t>> children;
};

class mission_writer_t {
public:
    // The section of that name, made after the sections before on first use.
    mission_object_t& section(const std::string& name);
    // The whole file.
    std::string text() const;

private:
    std::vector<std::unique_ptr<mission_object_t>> sections;
};
