// Reading definition text against nlohmann::json reading the same keys and values as JSON, on
// three shapes: one object of many keys (1,000, 10,000 and 80,000: the cost should grow with the
// keys, not with their square), many small objects of eight keys, and one object of many small
// child objects (10,000 and 40,000: the children, too, must grow linearly). Both sum the integer
// values they read, so a fast wrong answer shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/host/host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/engine.h"

#if TW_HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif

namespace {

struct texts_t {
    std::string def;    // the definition text
    std::string json;   // the same objects, keys and values as a JSON object
};

// objects objects of keys keys each: "o<i> { key<k> = <k> ... }"; every key is an integer. Nested,
// they are the children of one object "root".
texts_t make_texts(int objects, int keys, bool nested)
{
    texts_t t;
    t.json = "{";
    if (nested) {
        t.def = "root {\n";
        t.json += "\"root\":{";
    }
    for (int o = 0; o < objects; ++o) {
        const std::string name = "o" + std::to_string(o);
        t.def += name + " {\n";
        t.json += (o ? ",\"" : "\"") + name + "\":{";
        for (int k = 0; k < keys; ++k) {
            const std::string key = "key" + std::to_string(k);
            const std::string value = std::to_string(k);
            t.def += "    " + key + " = " + value + "\n";
            t.json += (k ? ",\"" : "\"") + key + "\":" + value;
        }
        t.def += "}\n";
        t.json += "}";
    }
    if (nested) {
        t.def += "}\n";
        t.json += "}";
    }
    t.json += "}";
    return t;
}

// The integer keys of the objects and, below them, of their children.
i64 sum_keys(const tolv_vector<def_obj_t*>& objects)
{
    i64 sum = 0;
    for (const def_obj_t* o : objects) {
        for (const def_key_t& k : o->keys) sum += std::atoll(k.value.c_str());
        sum += sum_keys(o->objects);   // an object is the pool of its children
    }
    return sum;
}

void read_ours(benchmark::State& state, int objects, int keys, bool nested)
{
    host_reset_all();
    (void)tolv_engine_bind(host_module());
    const texts_t t = make_texts(objects, keys, nested);
    i64 sum = 0;
    for (auto _ : state) {
        def_pool_t pool;
        if (!pool.read_from(t.def.data(), static_cast<i32>(t.def.size()), "bench.def")) {
            state.SkipWithError("the text was refused");
            return;
        }
        sum = sum_keys(pool.objects);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["sum"] = static_cast<double>(sum);
    state.SetItemsProcessed(state.iterations() * objects * keys);
}

#if TW_HAVE_NLOHMANN_JSON
void read_json(benchmark::State& state, int objects, int keys, bool nested)
{
    const texts_t t = make_texts(objects, keys, nested);
    i64 sum = 0;
    for (auto _ : state) {
        const nlohmann::json doc = nlohmann::json::parse(t.json);
        const nlohmann::json& top = nested ? doc["root"] : doc;
        sum = 0;
        for (const auto& o : top.items())
            for (const auto& k : o.value().items()) sum += k.value().get<i64>();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["sum"] = static_cast<double>(sum);
    state.SetItemsProcessed(state.iterations() * objects * keys);
}
#endif

struct shape_t {
    const char* name;
    int objects;
    int keys;
    bool nested;   // the objects are the children of one object
};

const shape_t shapes[] = {
    {"one_object_1000_keys", 1, 1000, false},
    {"one_object_10000_keys", 1, 10000, false},
    {"one_object_80000_keys", 1, 80000, false},
    {"10000_objects_of_8_keys", 10000, 8, false},
    {"one_object_of_10000_children", 10000, 2, true},
    {"one_object_of_40000_children", 40000, 2, true},
};

}  // namespace

int main(int argc, char** argv)
{
    for (const shape_t& s : shapes) {
        benchmark::RegisterBenchmark((std::string("ours/") + s.name).c_str(), read_ours, s.objects, s.keys, s.nested)
            ->Unit(benchmark::kMillisecond);
#if TW_HAVE_NLOHMANN_JSON
        benchmark::RegisterBenchmark((std::string("json/") + s.name).c_str(), read_json, s.objects, s.keys, s.nested)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const shape_t& s : shapes) {
        const double ours = rep.ns[std::string("ours/") + s.name];
        const double json = rep.ns[std::string("json/") + s.name];
        if (ours > 0.0 && json > 0.0) std::printf("%s: json / ours = %.2fx\n", s.name, json / ours);
    }
    benchmark::Shutdown();
    return 0;
}
