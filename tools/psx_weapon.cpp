#include "tools/psx_weapon.h"

#include <cstdio>
#include <string>
#include <utility>

#include "tools/psx_builder.h"
#include "tools/psx_description.h"

namespace {

constexpr float frame_rate = 30.0f;

std::vector<uint8_t> text_bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

constexpr const char* hands_feature = "features { \"hands\" { \"any\" } }\n";

}  // namespace

std::vector<uint8_t> described_pba(const psx_description_t& d, const char* group, const char* model, const char* file,
                                   const char* features)
{
    return text_bytes(std::string("\"") + model + "\" : \"" + file + "\" {\n" + features + "animations {\n" +
                      d.animation_lines(group) + "}\nbehaviors {\n" + d.behaviour_lines(group) + "}\n}\n");
}

void add_anims(const psx_description_t& d, const char* group, const std::string& folder, std::vector<psx_weapon_file_t>* out)
{
    std::vector<std::string> names = {"rest"};
    for (const psx_description_t::behaviour_t& b : d.behaviours)
        if (b.group == group) names.push_back(d.anims[static_cast<size_t>(b.anim)].name);
    for (size_t i = 0; i < names.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i; ++j) seen = seen || names[j] == names[i];
        std::vector<uint8_t> bytes = d.anim(names[i], frame_rate);
        if (!seen && !bytes.empty()) out->push_back({folder + "/" + names[i] + ".psa", std::move(bytes)});
    }
}

// Each model is read from its description (tools/models/*.desc); world units, the barrel along -z.
std::vector<psx_weapon_file_t> psx_weapon_files()
{
    psx_description_t rifle, bow, scope, arms;
    if (!rifle.read(psx_description_path("rifle.desc")) || !bow.read(psx_description_path("bow.desc")) ||
        !scope.read(psx_description_path("scope_4x.desc")) || !arms.read(psx_description_path("arms.desc")))
        return {};
    std::vector<psx_weapon_file_t> files = {
        // The rifle the hunter preview holds, its showroom model whose bolt opens and closes, and
        // the rifle in the hunter's hands with his forearms. Its behaviours leave out "s_open",
        // "s_close", "special", "i_special" and "i_reload": the rifle plays the plain ones or
        // completes at once instead.
        {"30-06_bolt/attach.psx", rifle.model("attach")},
        {"30-06_bolt/showroom/weapon.psx", rifle.model("showroom")},
        {"30-06_bolt/showroom/_weapon.pba",
         described_pba(rifle, "showroom", "30-06_bolt", "weapon.psx", "features { \"bolt\" { \"shut\" \"back\" } }\n")},
        {"30-06_bolt/weapon.psx", rifle.model("hands")},
        {"30-06_bolt/weapon.pba", described_pba(rifle, "hands", "30-06_bolt", "weapon.psx", hands_feature)},
        // The recurve bow: its third part (index 2) is the nocked arrow; "fire" and "i_fire" loose it half way.
        // The showroom's bow has no arrow and nothing to open or close: one feature of one state,
        // since a description names at least one feature or attribute.
        {"recurve/weapon.psx", bow.model("hands")},
        {"recurve/weapon.pba", described_pba(bow, "hands", "recurve", "weapon.psx", hands_feature)},
        {"recurve/showroom/weapon.psx", bow.model("showroom")},
        {"recurve/showroom/_weapon.pba", described_pba(bow, "showroom", "recurve", "weapon.psx", "features { \"bow\" { \"still\" } }\n")},
        // The grunt call held in the hunter's hands, raised and lowered, and blown.
        {"grunt_call/arms.psx", arms.model("arms")},
        {"grunt_call/arms.pba", described_pba(arms, "hands", "grunt_call", "arms.psx", hands_feature)},
        {"grunt_call/call.pba", described_pba(arms, "call", "grunt_call", "arms.psx", hands_feature)},
        {"scope_4x/scope.psx", scope.model("scope")},
    };
    add_anims(rifle, "showroom", "30-06_bolt/showroom", &files);
    add_anims(rifle, "hands", "30-06_bolt", &files);
    add_anims(bow, "showroom", "recurve/showroom", &files);
    add_anims(bow, "hands", "recurve", &files);
    add_anims(arms, "hands", "grunt_call", &files);
    for (const psx_weapon_file_t& f : files)
        if (f.bytes.empty()) {
            std::fprintf(stderr, "psm_build: %s could not be built from its description\n", f.path.c_str());
            return {};
        }
    return files;
}
