/*
 * Builds a tree of named objects in memory and turns it into definition text in one pass. The
 * typed setters format their value and hand it to set, which stores it as it stands; text then
 * walks the sections and their children depth first.
 */
#include "testkit/mission_writer.h"

#include <cstdio>

namespace {

std::string number_text(double value)
{
    // Nine significant digits bring any 32-bit float back exactly; a double with more is rounded.
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A text value in double quotes; quotes and backslashes inside are escaped.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // The backslash goes in ahead of the character, so a"b comes out as "a\"b"; line breaks
        // pass through unchanged.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

mission_object_t& mission_object_t::set(const std::string& key, const std::string& value)
{
    keys.emplace_back(key, value);
    return *this;
}

mission_object_t& mission_object_t::set_text(const std::string& key, const std::string& text)
{
    return set(key, quoted(text));
}

mission_object_t& mission_object_t::set_number(const std::string& key, double value)
{
    return set(key, number_text(value));
}

mission_object_t& mission_object_t::set_bool(const std::string& key, bool value)
{
    return set(key, value ? "true" : "false");
}

mission_object_t& mission_object_t::set_point(const std::string& key, double x, double y, double z)
{
    return set(key, "(" + number_text(x) + ", " + number_text(y) + ", " + number_text(z) + ")");
}

mission_object_t& mission_object_t::object(const std::string& child_name)
{
    // Each child has its own allocation, so references handed out earlier stay valid when the
    // vector grows.
    children.push_back(std::make_unique<mission_object_t>(child_name));
    return *children.back();
}

std::string mission_object_t::text(int depth) const
{
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    std::string out = indent + name + " {\n";
    // Keys come before children, whatever order the calls came in.
    for (const auto& [key, value] : keys) out += indent + "  " + key + " = " + value + "\n";
    for (const auto& child : children) out += child->text(depth + 1);
    return out + indent + "}\n";
}

mission_object_t& mission_writer_t::section(const std::string& name)
{
    for (const auto& s : sections)
        if (s->name == name) return *s;
    sections.push_back(std::make_unique<mission_object_t>(name));
    return *sections.back();
}

std::string mission_writer_t::text() const
{
    std::string out;
    for (const auto& s : sections) out += s->text(0);
    return out;
}
