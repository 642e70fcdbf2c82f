#include "testkit/ai_def.h"

namespace {

const char* const kinds[] = {"rest", "eat", "drink", "move", "attack", "run_away", "scrape", "injury"};

// The body manner each kind's calm chain stands on, and the one its states play.
struct kind_manners_t {
    const char* kind;
    const char* calm;      // the calm chain's own node
    const char* busy;      // the calm chain's first state
    const char* alert;     // the alert chain's own node
    const char* flight;    // the alert chain's state
};
const kind_manners_t manners[] = {
    {"rest", "stand", "lay", "stand_look", "look"},
    {"eat", "stand", "stand_graze", "stand_look", "walk_graze"},
    {"drink", "stand", "stand_graze", "stand_look", "look"},
    {"move", "walk", "walk_graze", "trott", "gallop"},
    {"attack", "trott", "gallop", "gallop", "gallop_leap"},
    {"run_away", "trott", "gallop", "gallop", "gallop_leap"},
    {"scrape", "stand", "stand_scrape", "stand_look", "look"},
    {"injury", "stand", "wound", "wound", "walk_look"},
};

}  // namespace

// Two chains split at alertness 0.5. The calm chain holds two states: "busy" (entered by a plain
// edge, left with growing weight) and "idle" (its edge in is silenced from alertness 0.4 on);
// the alert chain holds one state.
std::string testkit_ai_processor(const std::string& kind)
{
    const kind_manners_t* m = &manners[0];
    for (const kind_manners_t& k : manners)
        if (kind == k.kind) m = &k;
    return "        " + kind + " {\n"
           "            chains_count = 2\n"
           "            states_count = 3\n"
           "            chains = \"calm:" + m->calm + ",alert:" + m->alert + "\"\n"
           "            chain00 = \"calm:0.0:0.5\"\n"
           "            chain01 = \"alert:0.5:1.0\"\n"
           "            states = \"busy:" + m->busy + ",idle:stand_look,run:" + m->flight + "\"\n"
           "            edge00 = \"calm:busy\"\n"
           "            edge01 = \"busy:calm:1:0.2:4:1.0\"\n"
           "            edge02 = \"calm:idle:0:0.5:0:0.5:0.2:0.0:0.4:-1.0\"\n"
           "            edge03 = \"idle:calm\"\n"
           "            edge04 = \"alert:run\"\n"
           "            edge05 = \"run:alert:0:0.3:3:1.0\"\n"
           "            edge06 = \"run:run:0:1.0:2:0.0\"\n"
           "            allowed_addons00 = \"busy:eyes,ears,chew,tail\"\n"
           "            allowed_addons01 = \"calm:eyes,ears,shake,tailup\"\n"
           "            addon00 = \"eyes:0.0:0.5:1.0:0.1\"\n"
           "            addon01 = \"ears:0.0:1.0:1.0:2.0\"\n"
           "            addon02 = \"tail:0.0:0.3:1.0:0.0\"\n"
           "        }\n";
}

std::string testkit_ai_def(const std::vector<testkit_ai_species_t>& species)
{
    std::string text = "ai {\n";
    for (const testkit_ai_species_t& s : species) {
        text += "    " + s.name + " {\n";
        for (const char* kind : kinds)
            if (s.run_away || std::string(kind) != "run_away") text += testkit_ai_processor(kind);
        text += "    }\n";
    }
    return text + "}\n";
}
