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
// animations (board.psx, archery.psx, squirrel.psx, ...).
#include <cstdio>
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
#include "tools/psx_equipment.h"
#include "tools/psx_horse.h"
#include "tools/psx_grass.h"
#include "tools/psx_hunter.h"
#include "tools/psx_scenery.h"
#include "tools/psx_targets.h"
#include "tools/psx_weapon.h"

namespace {

struct out_file_t {
    std::string name;
    std::vector<uint8_t> bytes;
};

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
    std::vector<out_file_t> files;
    for (psx_weapon_file_t& f : psx_weapon_files()) files.push_back({f.path, std::move(f.bytes)});
    std::vector<psx_weapon_file_t> hands = psx_hand_item_files();
    if (files.empty() || hands.empty()) return {};   // a description that did not read has said why
    for (psx_weapon_file_t& f : hands) files.push_back({f.path, std::move(f.bytes)});
    return files;
}

std::vector<out_file_t> bits_files()
{
    std::vector<out_file_t> files;
    for (psx_bits_file_t& f : psx_bits_files()) files.push_back({f.path, std::move(f.bytes)});
    return files;
}

std::vector<out_file_t> animal_files()
{
    std::vector<out_file_t> files;
    for (psx_animal_file_t& f : psx_animal_files("deer")) files.push_back({f.name, std::move(f.bytes)});
    return files;
}

std::vector<out_file_t> horse_files()
{
    std::vector<out_file_t> files;
    for (psx_horse_file_t& f : psx_horse_files()) files.push_back({f.name, std::move(f.bytes)});
    return files;
}

std::vector<out_file_t> container_files()
{
    return {{"high_seat.psx", psx_high_seat_model()}};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--scenery") return psx_scenery_write(argv[2]);   // the scenery's models
    if (argc == 3 && std::string(argv[1]) == "--atv") return psx_atv_write(argv[2]);           // the quad bike's models
    if (argc == 3 && std::string(argv[1]) == "--grass") return psx_grass_write(argv[2]);       // the grass kinds' models
    if (argc == 3 && std::string(argv[1]) == "--equipment") return psx_equipment_write(argv[2]);   // the placeable tools
    if (argc == 3 && std::string(argv[1]) == "--antlers") return psx_antlers_write(argv[2]);   // the deer's antler parts
    if (argc == 3 && std::string(argv[1]) == "--ambient") return psx_ambient_write(argv[2]);   // the ambient animals
    if (argc == 3 && std::string(argv[1]) == "--targets") return psx_targets_write(argv[2]);   // the range targets
    const bool hunter = argc == 3 && std::string(argv[1]) == "--hunter";
    const bool weapons = argc == 3 && std::string(argv[1]) == "--weapons";
    const bool bits = argc == 3 && std::string(argv[1]) == "--bits";
    const bool animal = argc == 3 && std::string(argv[1]) == "--animal";
    const bool horse = argc == 3 && std::string(argv[1]) == "--horse";
    const bool containers = argc == 3 && std::string(argv[1]) == "--containers";
    if (argc != 2 && !hunter && !weapons && !bits && !animal && !horse && !containers) {
        std::fprintf(stderr, "usage: psm_build <folder>            writes demo.psx, wave.psa and walk.psa there\n"
                             "       psm_build --hunter <folder>   writes the hunter's hunter.psx, hunter.pba and .psa files\n"
                             "       psm_build --weapons <folder>  writes the weapons' models and the hand items' arms\n"
                             "       psm_build --bits <folder>     writes the impact bits' models\n"
                             "       psm_build --animal <folder>   writes the animal's deer.psx, deer.pba and .psa files\n"
                             "       psm_build --horse <folder>    writes the horse's horse.psx, horse.pba and .psa files\n"
                             "       psm_build --scenery <folder>  writes the scenery's static models\n"
                             "       psm_build --atv <folder>      writes the quad bike's models and animations\n"
                             "       psm_build --grass <folder>    writes the grass kinds' models\n"
                             "       psm_build --equipment <folder> writes the placeable tools' models\n"
                             "       psm_build --antlers <folder>  writes the deer's antler parts\n"
                             "       psm_build --containers <folder> writes the containers' models\n"
                             "       psm_build --ambient <folder>  writes the ambient animals' bodies\n"
                             "       psm_build --targets <folder>  writes the range targets' models\n");
        return 2;
    }
    const std::string dir = argv[argc - 1];
    const std::vector<out_file_t> files = hunter ? hunter_files() : weapons ? weapon_files() : bits ? bits_files()
                                        : animal ? animal_files() : horse ? horse_files() : containers ? container_files()
                                                                                                   : demo_files();
    if (files.empty()) return 1;   // a description that did not read has said why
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
