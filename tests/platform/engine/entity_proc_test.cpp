/*
 * Drives an entity processor with small scripts and compares what the entities did, in order, with
 * an expected log. A script goes from write_file through spawn, which precaches and clones it, to
 * init_eblock, handler and finally shutdown. The recorder class writes its calls to the log behind
 * entity_log(), which the tests share, so a test clears it between phases to see one phase alone.
 * Live entities and cache items are counted too, since a matching log says nothing about
 * references left behind.
 */
#include "tolv/entity_proc.h"

#include <cstdio>
#include <cstring>

#include "entity_test_classes.h"

// spawn only clones: no init stage has run when it returns, and a test calls init_eblock itself
// when it wants the block started.
class entity_proc_t_test : public entity_fixture_t {
protected:
    // Clones the script at path into proc; the precache reference is dropped again.
    c_item_t* spawn(entity_proc_t* proc, const char* path)
    {
        c_item_t* script = tw_mm_precache(path);
        // The answer is the item of the block's first entity, or null when the script names an
        // unknown class. The pointer is borrowed: the processor holds the reference, so a test
        // that merely uses the item does not release it.
        c_item_t* item = proc->clone_eblock(script, 0);
        // Runs after a failed clone too; otherwise the script would stay in the cache and the
        // checks for zero cache items would fail.
        tw_ci_dec_refs(script);
        return item;
    }
    // Entity names of the processor in handling order.
    static std::vector<std::string> names(const entity_proc_t& proc)
    {
        std::vector<std::string> out;
        // Follows the processor's own links: a parent comes before its children, siblings keep
        // script order, and a block cloned later stands at the end.
        for (const entity_base_t* e = proc.head; e; e = e->proc_next) out.push_back(e->name);
        return out;
    }
    using log_t = std::vector<std::string>;
};

// A (-10, 0) with children B (-11, 0, 5) and C (0); D (0) on the top level after A.
const char abcd_script[] =
    "entity \"test.recorder\" { name \"A\" evalues { \"init_stages\" : \"-10\" \"init_stages\" : \"0\"\n"
    "                                    \"destroy_stages\" : \"0\" \"destroy_stages\" : \"10\" }\n"
    "  entity \"test.recorder\" { name \"B\" evalues { \"init_stages\" : \"-11\" \"init_stages\" : \"0\"\n"
    "                                      \"init_stages\" : \"5\" \"destroy_stages\" : \"5\"\n"
    "                                      \"destroy_stages\" : \"0\" } }\n"
    "  entity \"test.recorder\" { name \"C\" }\n"
    "}\n"
    "entity \"test.recorder\" { name \"D\" }\n";

TEST_F(entity_proc_t_test, init_runs_stage_by_stage_in_script_order)
{
    write_file("/abcd.esc", abcd_script);
    entity_proc_t proc(0);
    c_item_t* item = spawn(&proc, "/abcd.esc");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(entity_of(item)->name, "A");
    EXPECT_EQ(names(proc), (std::vector<std::string>{"A", "B", "C", "D"}));
    proc.handler();   // not initialised yet: nobody is handled
    EXPECT_TRUE(entity_log().empty());
    ASSERT_TRUE(proc.init_eblock(item));
    // The lowest stage of the whole block runs first, whatever the depth: B's -11 precedes its
    // parent's -10. Within stage 0 the list order decides, A, B, C, D; C and D give no stages and
    // keep the recorder's default, the single stage 0. B's 5 comes last.
    EXPECT_EQ(entity_log(), (log_t{"B:init:-11", "A:init:-10", "A:init:0", "B:init:0", "C:init:0", "D:init:0",
                                   "B:init:5"}));
    entity_log().clear();
    proc.handler();
    EXPECT_EQ(entity_log(), (log_t{"A:handler", "B:handler", "C:handler", "D:handler"}));
    proc.shutdown();
}

TEST_F(entity_proc_t_test, destroy_runs_stages_downwards_children_first)
{
    write_file("/abcd.esc", abcd_script);
    entity_proc_t proc(0);
    c_item_t* item = spawn(&proc, "/abcd.esc");
    ASSERT_TRUE(proc.init_eblock(item));
    entity_log().clear();
    ASSERT_TRUE(proc.entity_destroy(item));   // A and its children; D stays
    // Stages go down across the whole subtree: 10, 5, 0. Within stage 0 the children B and C come
    // before their parent A, while the siblings keep script order.
    EXPECT_EQ(entity_log(), (log_t{"A:destroy:10", "B:destroy:5", "B:destroy:0", "C:destroy:0", "A:destroy:0"}));
    EXPECT_EQ(names(proc), (std::vector<std::string>{"D"}));
    // Outside a handler loop the destroyed entities are gone once entity_destroy returns. Only D
    // is left, and item must not be used from here on.
    EXPECT_EQ(entity_live_count(), live_at_start + 1);
    entity_log().clear();
    proc.shutdown();
    // D was outside the destroyed tree, so its destroy stage is still due at shutdown.
    EXPECT_EQ(entity_log(), (log_t{"D:destroy:0"}));
    EXPECT_EQ(proc.entity_count(), 0u);
    EXPECT_EQ(cache_item_count(), 0);
}

TEST_F(entity_proc_t_test, shutdown_destroys_everything_and_gives_every_reference_back)
{
    write_file("/abcd.esc", abcd_script);
    entity_proc_t proc(0);
    c_item_t* first = spawn(&proc, "/abcd.esc");
    c_item_t* second = spawn(&proc, "/abcd.esc");
    ASSERT_TRUE(proc.init_eblock(first));
    ASSERT_TRUE(proc.init_eblock(second));
    // A reference besides the processor's, which shutdown does not give back.
    tw_ci_inc_refs(second);   // someone else keeps the second A
    entity_log().clear();
    // The insertion order was A, B, C, D twice over, so stage 0 runs backwards as D, C, B, A for
    // the second block and then for the first. entity_destroy differs here: it takes B before C.
    proc.shutdown();
    // One group, stages descending, later insertions first within a stage.
    EXPECT_EQ(entity_log(), (log_t{"A:destroy:10", "A:destroy:10", "B:destroy:5", "B:destroy:5", "D:destroy:0",
                                   "C:destroy:0", "B:destroy:0", "A:destroy:0", "D:destroy:0", "C:destroy:0",
                                   "B:destroy:0", "A:destroy:0"}));
    EXPECT_EQ(proc.entity_count(), 0u);
    // The second A went through its destroy stages like the others, but the test's reference keeps
    // the object itself alive.
    EXPECT_EQ(entity_live_count(), live_at_start + 1);
    ASSERT_EQ(cache_item_count(), 1);
    // The link is cleared, so an entity that outlives its processor holds no pointer to it.
    EXPECT_EQ(entity_of(second)->proc, nullptr);
    tw_ci_dec_refs(second);
    EXPECT_EQ(cache_item_count(), 0);
    EXPECT_EQ(entity_live_count(), live_at_start);
}

TEST_F(entity_proc_t_test, a_failed_init_discards_the_entity_and_its_children)
{
    write_file("/fail.esc",
               "entity \"test.recorder\" { name \"A\"\n"
               "  entity \"test.recorder\" { name \"B\" evalues { \"init_stages\" : \"-10\" \"init_stages\" : \"0\""
               " \"fail_at\" : \"-10\" }\n"
               "    entity \"test.recorder\" { name \"B1\" } }\n"
               "  entity \"test.recorder\" { name \"C\" }\n"
               "}\n");
    entity_proc_t proc(0);
    c_item_t* item = spawn(&proc, "/fail.esc");
    // True although B fails: the answer is about the block's first entity, and A survives.
    EXPECT_TRUE(proc.init_eblock(item));
    // B answers -1 at stage -10 and is discarded at once, before stage 0 starts. Its child B1 goes
    // first and gets a destroy stage without ever having had an init call, so a destroy method
    // must cope with that. A and C carry on as if B had not been there.
    EXPECT_EQ(entity_log(), (log_t{"B:init:-10", "B1:destroy:0", "B:destroy:0", "A:init:0", "C:init:0"}));
    EXPECT_EQ(names(proc), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(entity_live_count(), live_at_start + 2);
    proc.shutdown();
}

TEST_F(entity_proc_t_test, init_answers_false_when_the_first_entity_is_discarded)
{
    write_file("/first.esc",
               "entity \"test.recorder\" { name \"A\" evalues { \"fail_at\" : \"0\" }\n"
               "  entity \"test.recorder\" { name \"B\" } }\n"
               "entity \"test.recorder\" { name \"C\" }\n");
    entity_proc_t proc(0);
    c_item_t* item = spawn(&proc, "/first.esc");
    // False speaks for the first entity only. C is still initialised and stays in the processor,
    // so the caller has something left to shut down, but item belongs to the discarded A and must
    // not be used.
    EXPECT_FALSE(proc.init_eblock(item));
    EXPECT_EQ(entity_log(), (log_t{"A:init:0", "B:destroy:0", "A:destroy:0", "C:init:0"}));
    EXPECT_EQ(names(proc), (std::vector<std::string>{"C"}));
    proc.shutdown();
    EXPECT_EQ(cache_item_count(), 0);
}

TEST_F(entity_proc_t_test, a_block_spawned_during_init_is_complete_before_that_call_returns)
{
    write_file("/inner.esc", "entity \"test.recorder\" { name \"X\" evalues { \"init_stages\" : \"-10\""
                             " \"init_stages\" : \"0\" } entity \"test.recorder\" { name \"Y\" } }\n");
    // A has just the default stage 0, and spawn_at picks that stage, so the inner block is cloned
    // and initialised from inside A's init call.
    write_file("/outer.esc", "entity \"test.recorder\" { name \"A\" evalues { \"spawn_at\" : \"0\""
                             " \"spawn\" : \"/inner.esc\" } }\n"
                             "entity \"test.recorder\" { name \"B\" evalues { \"init_stages\" : \"0\""
                             " \"init_stages\" : \"1\" } }\n");
    entity_proc_t proc(0);
    c_item_t* item = spawn(&proc, "/outer.esc");
    ASSERT_TRUE(proc.init_eblock(item));
    // The nested init_eblock goes through its own stages from the lowest, so X still gets -10
    // although the outer block is already at 0. The outer run then resumes with B at 0 and 1.
    EXPECT_EQ(entity_log(),
              (log_t{"A:init:0", "X:init:-10", "X:init:0", "Y:init:0", "B:init:0", "B:init:1"}));
    entity_log().clear();
    proc.handler();
    // X and Y were appended while A was initialising, so they stand behind B, although their init
    // calls came before B's.
    EXPECT_EQ(entity_log(), (log_t{"A:handler", "B:handler", "X:handler", "Y:handler"}));
    proc.shutdown();
    EXPECT_EQ(cache_item_count(), 0);
}

TEST_F(entity_proc_t_test, removal_during_the_handler_loop_takes_effect_after_it)
{
    write_file("/three.esc", "entity \"test.recorder\" { name \"P\" evalues { \"remove\" : \"Q\" \"remove\" : \"self\" } }\n"
                             "entity \"test.recorder\" { name \"Q\" }\n"
                             "entity \"test.recorder\" { name \"R\" }\n");
    entity_proc_t proc(0);
    c_item_t* item = spawn(&proc, "/three.esc");
    ASSERT_TRUE(proc.init_eblock(item));
    entity_log().clear();
    // P asks for Q's removal and then its own while the loop stands at P. The recorder goes on
    // reading proc_next of an entity it has just removed, so the links have to hold until the loop
    // is over.
    proc.handler();
    EXPECT_EQ(entity_log(), (log_t{"P:handler", "R:handler"}));   // Q was removed before its turn
    EXPECT_EQ(names(proc), (std::vector<std::string>{"R"}));
    EXPECT_EQ(entity_live_count(), live_at_start + 1);            // removed without destroy stages
    proc.shutdown();
}

// A recorder that, after its removals, destroys the entity named by "destroy" from its handler.
class destroyer_t : public recorder_t {
public:
    // The size must agree with the 32 given for "destroy" in defs.
    char destroy_name[32] = {};
    static const evalue_def_t defs[];
    const evalue_def_t* get_evalue_root() const override { return defs; }
    void handler() override
    {
        // The removals come first, so that the destroy below meets an entity already marked as
        // removed in the same pass.
        recorder_t::handler();
        for (entity_base_t* e = proc->head; e; e = e->proc_next) {
            if (std::strcmp(e->name, destroy_name) == 0) {
                (void)proc->entity_destroy(e->item);
                // Stops at the first match, so the walk does not continue from an entity just
                // handed to entity_destroy.
                return;
            }
        }
    }
};
// The last field links to the next definition. Pointing it at the recorder's table lets a script
// set "remove" and the other recorder values on this class as well.
const evalue_def_t destroyer_t::defs[] = {
    {"destroy", "", ev_string, 0, 32, ev_field<&destroyer_t::destroy_name>, nullptr, nullptr, recorder_t::defs},
};
// The size and the create function must name destroyer_t itself; the recorder's would build too
// small an object of the wrong class.
const entity_reg_t destroyer_reg = {"test.destroyer", 1, 0, nullptr, nullptr, sizeof(destroyer_t),
                                    &test_create<destroyer_t>, &test_destroy};

TEST_F(entity_proc_t_test, an_entity_removed_earlier_in_the_loop_is_not_destroyed_with_its_parent)
{
    // B removes the child K, then destroys K's parent P, in one pass of the handler loop.
    ASSERT_TRUE(entity_register(&destroyer_reg));
    write_file("/family.esc", "entity \"test.recorder\" { name \"P\"\n"
                              "  entity \"test.recorder\" { name \"K\" } }\n"
                              "entity \"test.destroyer\" { name \"B\" evalues { \"remove\" : \"K\" \"destroy\" : \"P\" } }\n");
    entity_proc_t proc(0);
    c_item_t* item = spawn(&proc, "/family.esc");
    ASSERT_TRUE(proc.init_eblock(item));
    entity_log().clear();
    proc.handler();
    // P and K stand before B and have had their turn when B acts. K left by removal, which runs no
    // destroy stages, so destroying its parent P must log P alone and no "K:destroy:0".
    EXPECT_EQ(entity_log(), (log_t{"P:handler", "K:handler", "B:handler", "P:destroy:0"}));
    EXPECT_EQ(names(proc), (std::vector<std::string>{"B"}));
    proc.shutdown();
    // The fixture takes out only its own three classes. This comes after shutdown, when no
    // destroyer is left alive.
    entity_unregister(&destroyer_reg);
}

TEST_F(entity_proc_t_test, a_sleeping_entity_is_not_handled)
{
    write_file("/two.esc", "entity \"test.recorder\" { name \"A\" }\nentity \"test.recorder\" { name \"B\" }\n");
    entity_proc_t proc(0);
    c_item_t* item = spawn(&proc, "/two.esc");
    ASSERT_TRUE(proc.init_eblock(item));
    entity_log().clear();
    EXPECT_TRUE(proc.entity_sleep(item));
    proc.handler();
    EXPECT_EQ(entity_log(), (log_t{"B:handler"}));
    EXPECT_TRUE(proc.entity_wakeup(item));
    proc.handler();
    // The log was not cleared, so the first entry is from the pass in which A slept. In the second
    // pass A is back in its old place before B.
    EXPECT_EQ(entity_log(), (log_t{"B:handler", "A:handler", "B:handler"}));
    proc.shutdown();
}

TEST_F(entity_proc_t_test, an_unknown_class_leaves_nothing_of_the_block)
{
    write_file("/unknown.esc", "entity \"test.recorder\" { name \"A\"\n"
                               "  entity \"test.nothing\" { } }\n");
    entity_proc_t proc(0);
    EXPECT_EQ(spawn(&proc, "/unknown.esc"), nullptr);
    EXPECT_EQ(log_count(msg_error, "[entity_proc_t] /unknown.esc:2: cannot create an entity of class test.nothing"), 1);
    EXPECT_EQ(proc.entity_count(), 0u);
    EXPECT_TRUE(entity_log().empty());
    EXPECT_EQ(cache_item_count(), 0);
}

TEST_F(entity_proc_t_test, script_values_override_defaults_and_bad_ones_are_reported)
{
    write_file("/values.esc", "entity \"test.probe\" { evalues {\n"
                              "  \"count\" : \"42\"\n"
                              "  \"speed\" : \"fast\"\n"
                              "  \"colour\" : \"red\"\n"
                              "} }\n");
    entity_proc_t proc(0);
    c_item_t* item = spawn(&proc, "/values.esc");
    ASSERT_NE(item, nullptr);
    // The values are in place after cloning; no init stage is needed to read them. The cast holds
    // because the script names test.probe.
    const auto* probe = static_cast<const probe_entity_t*>(entity_of(item));
    // The script's 42 replaces the class default of 5.
    EXPECT_EQ(probe->count, 42);
    EXPECT_EQ(probe->speed, 0.5f);   // the default stays
    EXPECT_EQ(log_count(msg_warning, "[entity_proc_t] /values.esc:3: test.probe refuses \"fast\" for speed"), 1);
    EXPECT_EQ(log_count(msg_warning, "[entity_proc_t] /values.esc:4: class test.probe has no value colour"), 1);
    proc.shutdown();
}

// A script's numbers that are no numbers, infinite or beyond 1e6 (20 km of world units) are held
// within it, each named once by the script's file and line, the entity and the value as written;
// the numbers within are left as they are.
TEST_F(entity_proc_t_test, script_numbers_beyond_the_limit_are_held_and_named_by_file_line_and_entity)
{
    write_file("/places.esc", "entity \"test.probe\" { name \"marker\" evalues {\n"
                              "  \"place\" : \"nan inf -inf\"\n"
                              "  \"speed\" : \"-1e30\"\n"
                              "  \"color\" : \"1 nan 0.5 1\"\n"
                              "  \"points\" : \"2e6 5 -0\"\n"
                              "  \"points\" : \"1e6 -1e6 0.25\"\n"
                              "  \"count\" : \"42\"\n"
                              "} }\n");
    entity_proc_t proc(0);
    c_item_t* item = spawn(&proc, "/places.esc");
    ASSERT_NE(item, nullptr);
    const auto* probe = static_cast<const probe_entity_t*>(entity_of(item));
    // A value that is no number becomes 0, and an infinity becomes the limit with its own sign.
    EXPECT_EQ(probe->place, vec3(0, 1e6f, -1e6f));
    EXPECT_EQ(probe->speed, -1e6f);
    EXPECT_EQ(probe->color, vec4(1, 0, 0.5f, 1));
    // Giving "points" twice adds two elements to the array; the second line does not replace the
    // first.
    ASSERT_EQ(probe->points.count, 2u);
    // Only 2e6 is cut, to 1e6. The -0 is within the limit, so the message still shows it as
    // written, and it compares equal to 0.
    EXPECT_EQ(*probe->points.at<vec3>(0), vec3(1e6f, 5, 0));
    EXPECT_EQ(*probe->points.at<vec3>(1), vec3(1e6f, -1e6f, 0.25f));
    EXPECT_EQ(probe->count, 42);
    for (const char* line :
         {"[entity_proc_t] /places.esc:2: test.probe 'marker' place = \"nan inf -inf\" is out of range; \"0 1e+06 -1e+06\" is used",
          "[entity_proc_t] /places.esc:3: test.probe 'marker' speed = \"-1e30\" is out of range; \"-1e+06\" is used",
          "[entity_proc_t] /places.esc:4: test.probe 'marker' color = \"1 nan 0.5 1\" is out of range; \"1 0 0.5 1\" is used",
          "[entity_proc_t] /places.esc:5: test.probe 'marker' points = \"2e6 5 -0\" is out of range; \"1e+06 5 -0\" is used"}) {
        EXPECT_EQ(log_count(msg_warning, line), 1) << line;
    }
    EXPECT_EQ(log_count_containing(msg_warning, "/places.esc:6:"), 0);
    EXPECT_EQ(log_count_containing(msg_warning, "/places.esc:7:"), 0);
    proc.shutdown();
}

// One entity of a script made outside any processor: the script's name and values over the
// class's defaults, no children, no init stage, nothing inserted; the caller's reference ends it.
TEST_F(entity_proc_t_test, one_node_becomes_an_entity_outside_any_processor)
{
    const char* text = "entity \"test.recorder\" { name \"A\"\n"
                       "  entity \"test.probe\" { evalues { \"count\" : \"7\" \"colour\" : \"red\" }\n"
                       "    entity \"test.recorder\" { } } }\n";
    esc_block_t* parsed = esc_block_t::parse(text, std::strlen(text), "/node.esc");
    ASSERT_NE(parsed, nullptr);
    const esc_block_t* block = parsed;
    // A reference into the parsed block, so that block must stay until the last use of the node.
    const esc_node_t& probe_node = block->entities[0].children[0];
    const i32 live = entity_live_count();
    c_item_t* item = entity_item_from_node(probe_node, "/node.esc");
    ASSERT_NE(item, nullptr);
    const auto* probe = static_cast<const probe_entity_t*>(entity_of(item));
    EXPECT_EQ(probe->count, 7);
    EXPECT_EQ(probe->speed, 0.5f);
    // The node has a child in the script, but only the node itself is made: one more live entity
    // and no first child.
    EXPECT_EQ(probe->first_child, nullptr);
    EXPECT_EQ(entity_live_count(), live + 1);
    EXPECT_EQ(log_count(msg_warning, "[entity_item] /node.esc:2: class test.probe has no value colour"), 1);
    c_item_t* named = entity_item_from_node(block->entities[0], "/node.esc");
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(entity_of(named)->name, "A");
    EXPECT_TRUE(entity_log().empty());   // no init ran
    // No processor holds these items, so the test's reference is the last one and dropping it ends
    // the entity.
    tolv_host()->ci_dec_refs(item);
    tolv_host()->ci_dec_refs(named);
    EXPECT_EQ(entity_live_count(), live);

    // A node built by hand, without a parsed script: the message takes its line from the node and
    // its path from the argument.
    esc_node_t unknown;
    unknown.class_name = "test.nothing";
    unknown.line = 3;
    EXPECT_EQ(entity_item_from_node(unknown, "/node.esc"), nullptr);
    EXPECT_EQ(log_count(msg_error, "[entity_item] /node.esc:3: cannot create an entity of class test.nothing"), 1);
    delete parsed;
    EXPECT_EQ(cache_item_count(), 0);
}

TEST_F(entity_proc_t_test, refuses_foreign_items)
{
    entity_proc_t proc(0);
    entity_proc_t other(0);
    c_item_t* item = entity_item_create("test.recorder");
    // The processor takes a reference of its own; the one from entity_item_create still belongs to
    // the test.
    ASSERT_TRUE(proc.entity_insert(item));
    // An entity can be in one processor at a time. The refusals by the other processor leave it
    // where it is, as the count of 1 further down shows.
    EXPECT_FALSE(other.entity_insert(item));
    EXPECT_EQ(log_count(msg_error, "[entity_proc_t] : entity recorder is already in a processor"), 1);
    EXPECT_FALSE(other.entity_remove(item));
    EXPECT_FALSE(other.init_eblock(item));
    // A cache item that holds neither an entity nor a script, so it can be neither inserted nor
    // cloned.
    c_item_t* plain = tw_mm_sys_get_new_item();
    EXPECT_FALSE(proc.entity_insert(plain));
    EXPECT_EQ(proc.clone_eblock(plain, 0), nullptr);
    tw_ci_dec_refs(plain);
    tw_ci_dec_refs(item);   // the processor's reference keeps it
    EXPECT_EQ(proc.entity_count(), 1u);
    proc.shutdown();
    EXPECT_EQ(cache_item_count(), 0);
}

// A level's entities from their script with the n-th host allocation failing, for every n:
// read, cloned, initialised, handled and destroyed; each run ends with a message and gives back
// every block and cache item.
TEST_F(entity_proc_t_test, every_failed_allocation_of_a_script_spawn_ends_with_a_message_and_leaks_nothing)
{
    // Written once, outside the function that is repeated, so this write is not part of the
    // repeated work.
    write_file("/abcd.esc", abcd_script);
    const i64 count = fail_each_allocation({}, [this] {
        // A fresh processor for each run, so nothing carries over from a run that broke off
        // halfway.
        entity_proc_t proc(0);
        c_item_t* item = spawn(&proc, "/abcd.esc");
        // The result tells whether the run got through. A null item must not reach init_eblock,
        // hence the order of the two tests.
        const bool ok = item && proc.init_eblock(item);
        // Called after a failed spawn as well: handler and shutdown have to cope with a processor
        // that is empty or partly filled.
        proc.handler();
        proc.shutdown();
        // The log outlives the run, so without this it would grow with every repetition.
        entity_log().clear();
        EXPECT_EQ(cache_item_count(), 0);
        return ok;
    });
    std::printf("script spawn: %lld host allocations, each failed once\n", static_cast<long long>(count));
}
