// The model builder: writes our model and animation files. With one argument, a folder, it
// writes the demo set there (demo.psx, wave.psa, walk.psa); with --hunter and a folder, the
// hunter's body (hunter.psx, hunter.pba and one .psa per behaviour); with --weapons and a
// folder, the weapons' models (30-06_bolt/..., scope_4x/...) and the hand items' arms (map/...,
// binoculars/..., scent_spray/...); with --bits and a folder,
// the impact bits' models (flash.psx, flash.psa, case.psx, arrow.psx); with --animal and a folder,
// the hunted animal's body (deer.psx, deer.pba and one .psa per behaviour); with --horse and a
// folder, the horse's body (horse.psx, horse.pba and one .psa per behaviour); with --scenery and
// a folder, the scenery's static models (lamp_post.psx, windmill.psx and its turn, boulder.psx); with
// --atv and a folder, the quad bike's body, wheels and animations (atv.psx, ...); with --grass and
// a folder, the grass kinds' models (tuft.psx, flower.psx); with --equipment and a folder, the
// placeable tools' models (bait.psx, blind.psx, treestand.psx); with --antlers and a folder, the
// deer's antler parts (beam_eight.psx, ...); with --containers and a folder, the containers'
// models (high_seat.psx); with --ambient and a folder, the ambient animals' bodies (bird/bird.psx,
// hare/hare.psx and their animations); with --targets and a folder, the range targets' models and
// animations (board.psx, archery.psx, squirrel.psx, ...). "--descriptions <folder>" before the
// rest reads the models' descriptions from that folder instead of tools/models.
//
// The exit status is 0 only when every file of the set was built and written; 2 for a wrong
// command line; 1, after a message on stderr, when a description is refused, the set or one of
// its files comes out empty (nothing is written then), or a file cannot be written.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/psx_ambient.h"
#include "tools/psx_animal.h"
#include "tools/psx_antlers.h"
#include "tools/psx_atv.h"
#include "tools/psx_bits.h"
#include "tools/psx_builder.h"
#include "tools/psx_container.h"
#include "tools/psx_demo.h"
#include "tools/psx_description.h"
#include "tools/psx_equipment.h"
#include "tools/psx_grass.h"
#include "tools/psx_horse.h"
#include "tools/psx_hunter.h"
#include "tools/psx_scenery.h"
#include "tools/psx_targets.h"
#include "tools/psx_weapon.h"

namespace {

struct out_file_t {
    std::string name;             // below the output folder
    std::vector<uint8_t> bytes;
};

// A set's files as the writer takes them, whether their records name them by name or by path.
template <class file_t>
std::vector<out_file_t> out_files(std::vector<file_t> files)
{
    std::vector<out_file_t> out;
    for (file_t& f : files) {
        if constexpr (requires { f.path; })
            out.push_back({std::move(f.path), std::move(f.bytes)});
        else
            out.push_back({std::move(f.name), std::move(f.bytes)});
    }
    return out;
}

std::vector<out_file_t> demo_files()
{
    return {{"demo.psx", psx_demo_model()}, {"wave.psa", psx_demo_wave()}, {"walk.psa", psx_demo_walk()}};
}

std::vector<out_file_t> hunter_files()
{
    const std::string pba = psx_hunter_pba();
    std::vector<out_file_t> files = {{"hunter.psx", psx_hunter_model()}, {"hunter.pba", {pba.begin(), pba.end()}}};
    for (int i = 0; i < psx_hunter_behavior_count; ++i)
        files.push_back({std::string(psx_hunter_behaviors[i].name) + ".psa", psx_hunter_anim(psx_hunter_behaviors[i])});
    return files;
}

std::vector<out_file_t> weapon_files()
{
    std::vector<out_file_t> files = out_files(psx_weapon_files());
    std::vector<out_file_t> hands = out_files(psx_hand_item_files());
    if (files.empty() || hands.empty()) return {};   // a description that did not read has said why
    for (out_file_t& f : hands) files.push_back(std::move(f));
    return files;
}

std::vector<out_file_t> bits_files() { return out_files(psx_bits_files()); }
std::vector<out_file_t> animal_files() { return out_files(psx_animal_files("deer")); }
std::vector<out_file_t> horse_files() { return out_files(psx_horse_files()); }
std::vector<out_file_t> container_files() { return {{"high_seat.psx", psx_high_seat_model()}}; }
std::vector<out_file_t> scenery_files() { return out_files(psx_scenery_files()); }
std::vector<out_file_t> atv_files() { return out_files(psx_atv_files()); }
std::vector<out_file_t> grass_files() { return {{"tuft.psx", psx_grass_tuft()}, {"flower.psx", psx_grass_flower()}}; }
std::vector<out_file_t> equipment_files() { return out_files(psx_equipment_files()); }
std::vector<out_file_t> antler_files() { return out_files(psx_antlers_files()); }
std::vector<out_file_t> ambient_files() { return out_files(psx_ambient_files()); }
std::vector<out_file_t> target_files() { return out_files(psx_targets_files()); }

// A set the builder writes: its option (null for the demo set, which takes the folder alone),
// what the usage line says of it, and its files.
struct set_t {
    const char* option;
    const char* says;
    std::vector<out_file_t> (*files)();
};

const set_t sets[] = {
    {nullptr, "writes demo.psx, wave.psa and walk.psa there", demo_files},
    {"--hunter", "writes the hunter's hunter.psx, hunter.pba and .psa files", hunter_files},
    {"--weapons", "writes the weapons' models and the hand items' arms", weapon_files},
    {"--bits", "writes the impact bits' models", bits_files},
    {"--animal", "writes the animal's deer.psx, deer.pba and .psa files", animal_files},
    {"--horse", "writes the horse's horse.psx, horse.pba and .psa files", horse_files},
    {"--scenery", "writes the scenery's static models", scenery_files},
    {"--atv", "writes the quad bike's models and animations", atv_files},
    {"--grass", "writes the grass kinds' models", grass_files},
    {"--equipment", "writes the placeable tools' models", equipment_files},
    {"--antlers", "writes the deer's antler parts", antler_files},
    {"--containers", "writes the containers' models", container_files},
    {"--ambient", "writes the ambient animals' bodies", ambient_files},
    {"--targets", "writes the range targets' models", target_files},
};

int usage()
{
    std::fprintf(stderr, "usage: psm_build [--descriptions <folder>] [option] <folder>\n"
                         "  --descriptions <folder>  reads the models' descriptions there instead of tools/models\n");
    for (const set_t& s : sets) std::fprintf(stderr, "  %-24s %s\n", s.option ? s.option : "(none)", s.says);
    return 2;
}

// Writes every file of a set below the folder (made as needed); the builder's exit status. An
// empty set or an empty file writes nothing: the set's maker has said why, or it is said here.
int write_set(const std::string& dir, const set_t& set)
{
    const std::vector<out_file_t> files = set.files();
    const char* which = set.option ? set.option : "the demo set";
    if (files.empty()) {
        std::fprintf(stderr, "psm_build: %s built no file; nothing written in %s\n", which, dir.c_str());
        return 1;
    }
    for (const out_file_t& f : files)
        if (f.bytes.empty()) {
            std::fprintf(stderr, "psm_build: %s of %s came out empty; nothing written in %s\n", f.name.c_str(), which,
                         dir.c_str());
            return 1;
        }
    for (const out_file_t& f : files) {
        const std::string path = dir + "/" + f.name;
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        if (!psx_write_file(path.c_str(), f.bytes)) {
            std::fprintf(stderr, "psm_build: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--descriptions") {
        psx_set_descriptions_folder(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    for (const set_t& s : sets) {
        const bool named = s.option ? args.size() == 2 && args[0] == s.option : args.size() == 1 && args[0].rfind("--", 0) != 0;
        if (named) return write_set(args.back(), s);
    }
    return usage();
}
