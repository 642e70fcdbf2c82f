// The hourly sun colours of one kind of weather: ambient, diffuse and specular light for the
// hours 0 to 24, read from a sun data file ("/defs/sun/<name>.def", docs/formats/sun_data.md),
// and the editing of that file in the sun colour window, which writes it back only on OK.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class def_pool_t;

constexpr i32 sun_table_hours = 25;      // rows: hours 0 to 24; hour 24 is read but not lit with
constexpr u32 sun_table_path_size = 64;  // path bytes, terminator included
constexpr u32 sun_data_map_flags = 16;   // cache mapping flags of the sun data file

// Told when an edit of the sun data file has been written and the table read again, so that the
// scene is lit with the new colours.
class sun_table_listener_t {
public:
    virtual void sun_table_written() = 0;

protected:
    ~sun_table_listener_t() = default;
};

class sun_color_table_t {
public:
    char file[sun_table_path_size] = {};      // the loaded sun data file; empty when the last load
                                              //   failed, which refuses editing
    vec3 diffuse_colors[sun_table_hours];     // sun colour of each hour, components 0..255
    vec3 ambient_colors[sun_table_hours];     // ambient colour of each hour, 0..255
    vec3 specular_colors[sun_table_hours];    // specular colour of each hour, 0..255
    c_item_t* window = nullptr;               // counted: the editor window while it exists
    sun_table_listener_t* listener = nullptr; // borrowed: the owner of the table, told after OK

    sun_color_table_t() = default;
    ~sun_color_table_t();                     // closes an editor window still open
    sun_color_table_t(const sun_color_table_t&) = delete;
    sun_color_table_t& operator=(const sun_color_table_t&) = delete;

    const char* path() const { return file; }
    const vec3* diffuse() const { return diffuse_colors; }
    const vec3* ambient() const { return ambient_colors; }
    const vec3* specular() const { return specular_colors; }
    // Whether the editor window is shown.
    bool editing() const;

    // Reads the file's sun_data object into the tables and keeps the path (at most 63
    // characters). A file that cannot be read is reported, empties the path and leaves the
    // tables as they were; a missing entry reads as (0, 0, 0).
    bool load(const char* path);
    // Opens the sun colour window on a copy of the file, showing the current sun hour. Nothing
    // (false) when the path is empty, the window is already open or cannot be made (reported).
    // The window writes the file, reloads the table and tells the listener on OK only.
    bool edit(f32 sun_hour, sun_table_listener_t* listener);
    // The window's answer: with OK the edited copy is written to the file (a file that cannot be
    // written is reported with its path and nothing is reloaded), the table is read again and
    // the listener told; with Cancel the file and the table stay as they were. The window is
    // hidden either way. True when the file was written.
    bool finish_edit(const def_pool_t* edited, bool ok);

private:
    void close_window();
};
