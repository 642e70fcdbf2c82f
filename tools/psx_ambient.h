// The ambient animals' bodies the model builder writes into the data folder (and the tests into
// theirs): a bird with its ten animations (flying, gliding and soaring move it ahead along -z by
// root motion, flapping or holding its wings; it walks and swims slowly; sitting, standing,
// falling and dying play once) and a hare with the five it needs (walking, running, sitting,
// standing, dying). docs/formats/ambient_bodies.md lists the parts, bones and speeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One animation of an ambient body.
struct psx_ambient_anim_t {
    const char* name;     // animation name, written as <name>.psa
    float speed;          // root travel along -z, units per second
    float seconds;        // length
    float flap;           // radians the wings (or ears) swing either way; 0 holds them
};

struct psx_ambient_file_t {
    std::string name;               // below the ambient folder, for example "bird/bird.psx"
    std::vector<uint8_t> bytes;
};

extern const psx_ambient_anim_t psx_bird_anims[];
extern const int psx_bird_anim_count;
extern const psx_ambient_anim_t psx_hare_anims[];
extern const int psx_hare_anim_count;

// Every file of both bodies: bird/bird.psx, bird/<animation>.psa, hare/hare.psx, hare/<...>.psa.
std::vector<psx_ambient_file_t> psx_ambient_files();
