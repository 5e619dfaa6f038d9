// zel containers against their std counterparts: insert and find of 100k asset-like paths in the
// hash map, push_back and iteration of the dynamic array. All in one run:
//   build/bench/platform/zelstl/zelstl_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "zelstl/string.h"
#include "zelstl/unordered_container.h"
#include "zelstl/vector.h"

namespace {

constexpr uint32_t path_count = 100000;

// Paths shaped like a game's asset tree: a few top folders, many subfolders, numbered names and
// the usual extensions, 30 to 80 characters long.
const std::vector<std::string>& asset_paths() {
    // The static local is built on the first call only, and the fixed seed 7 gives every run and
    // every benchmark the same 100000 paths.
    static const std::vector<std::string> paths = [] {
        static const char* const roots[] = {"Data/Art/Characters", "Data/Art/Environment",
                                            "Data/Audio/Voice",    "Data/UI/Textures",
                                            "Data/Maps",           "Data/Effects"};
        static const char* const kinds[] = {"diffuse", "normal", "specular", "mesh", "anim", "sound", "layout"};
        static const char* const extensions[] = {".dds", ".mdl", ".anm", ".ogg", ".xml", ".fx"};
        std::mt19937 rng(7);
        std::vector<std::string> out;
        out.reserve(path_count);
        char buffer[160];
        for (uint32_t i = 0; i < path_count; ++i) {
            // The number i, padded to five digits, makes every path distinct whatever the random
            // parts give: i = 42 yields a name like "Data/Maps/set_017/mesh_00042_anim.mdl". The
            // set number lies between 000 and 399.
            std::snprintf(buffer, sizeof(buffer), "%s/set_%03u/%s_%05u_%s%s", roots[rng() % 6],
                          static_cast<unsigned>(rng() % 400), kinds[rng() % 7], i, kinds[rng() % 7],
                          extensions[rng() % 6]);
            out.emplace_back(buffer);
        }
        return out;
    }();
    return paths;
}

const zel::vector<zel::string>& zel_paths() {
    // These are the same strings as in asset_paths, copied once into zel::string, so the zel and
    // std cases hash and compare the same text.
    static const zel::vector<zel::string> paths = [] {
        zel::vector<zel::string> out;
        out.reserve(path_count);
        for (const std::string& p : asset_paths())
            out.push_back(zel::string(p.c_str()));
        return out;
    }();
    return paths;
}

void ZelUnorderedMapInsert(benchmark::State& state) {
    const auto& keys = zel_paths();
    for (auto _ : state) {
        // The map is local to the loop body, so each iteration times its construction, every
        // rehash as it grows, and its destruction, starting from an empty map each time.
        zel::unordered_map<zel::string, uint32_t> map;
        for (uint32_t i = 0; i < keys.size(); ++i)
            map.insert({keys[i], i});
        benchmark::DoNotOptimize(map.size());
    }
    // Items are keys inserted, 100000 per iteration.
    state.SetItemsProcessed(state.iterations() * keys.size());
}

// FNV-1 over every character: the same table with a hash that reads the whole key, to tell the
// table's own cost from the cost of collisions of the sampled hash.
struct full_hash {
    uint32_t operator()(const zel::string& s) const noexcept {
        uint32_t h = zel::fnv1_offset_basis;
        // Each character goes through signed char before widening, so a byte of 0x80 or more is
        // sign-extended: 0xE9 becomes 0xFFFFFFE9 before the xor.
        for (char c : s)
            h = (h * zel::fnv1_prime) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
        return h;
    }
};
using full_hash_map = zel::unordered_map<zel::string, uint32_t, full_hash>;

void ZelUnorderedMapFullHashInsert(benchmark::State& state) {
    const auto& keys = zel_paths();
    for (auto _ : state) {
        full_hash_map map;
        for (uint32_t i = 0; i < keys.size(); ++i)
            map.insert({keys[i], i});
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void StdUnorderedMapInsert(benchmark::State& state) {
    const auto& keys = asset_paths();
    for (auto _ : state) {
        std::unordered_map<std::string, uint32_t> map;
        for (uint32_t i = 0; i < keys.size(); ++i)
            map.insert({keys[i], i});
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void ZelUnorderedMapFind(benchmark::State& state) {
    const auto& keys = zel_paths();
    // The map is filled before the timed loop, so only lookups are measured. Every key was
    // inserted, so find never returns the end iterator here.
    zel::unordered_map<zel::string, uint32_t> map;
    for (uint32_t i = 0; i < keys.size(); ++i)
        map.insert({keys[i], i});
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const zel::string& key : keys)
            sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

void ZelUnorderedMapFullHashFind(benchmark::State& state) {
    const auto& keys = zel_paths();
    full_hash_map map;
    for (uint32_t i = 0; i < keys.size(); ++i)
        map.insert({keys[i], i});
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const zel::string& key : keys)
            sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

// How many different values the sampled hash gives the paths, and the longest run of one value.
void report_hash_spread() {
    std::unordered_map<uint32_t, uint32_t> counts;
    uint32_t longest = 0;
    // counts maps each hash value to how many paths gave it. longest follows the largest count
    // seen so far: three paths with one value push it to 3. A distinct count of 100000 means no
    // two paths collide.
    for (const zel::string& key : zel_paths())
        longest = std::max(longest, ++counts[zel::hash<zel::string>()(key)]);
    std::printf("sampled string hash over %u paths: %zu distinct values, at most %u paths share one\n", path_count,
                counts.size(), longest);
}

void StdUnorderedMapFind(benchmark::State& state) {
    const auto& keys = asset_paths();
    std::unordered_map<std::string, uint32_t> map;
    for (uint32_t i = 0; i < keys.size(); ++i)
        map.insert({keys[i], i});
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const std::string& key : keys)
            sum += map.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

template <typename Vector>
void PushBack(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        // No reserve is made, so the timed loop includes every reallocation the vector makes while
        // it grows to n.
        Vector v;
        for (uint32_t i = 0; i < n; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template <typename Vector>
void Iterate(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    // The vector is filled once outside the timed loop; only the summing pass is measured.
    Vector v;
    for (uint32_t i = 0; i < n; ++i)
        v.push_back(i);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint32_t x : v)
            sum += x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void ZelVectorPushBack(benchmark::State& state) {
    PushBack<zel::vector<uint32_t>>(state);
}
void StdVectorPushBack(benchmark::State& state) {
    PushBack<std::vector<uint32_t>>(state);
}
void ZelVectorIterate(benchmark::State& state) {
    Iterate<zel::vector<uint32_t>>(state);
}
void StdVectorIterate(benchmark::State& state) {
    Iterate<std::vector<uint32_t>>(state);
}

}  // namespace

// The map cases report in milliseconds because each iteration handles all 100000 paths.
BENCHMARK(ZelUnorderedMapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(ZelUnorderedMapFullHashInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(StdUnorderedMapInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(ZelUnorderedMapFind)->Unit(benchmark::kMillisecond);
BENCHMARK(ZelUnorderedMapFullHashFind)->Unit(benchmark::kMillisecond);
BENCHMARK(StdUnorderedMapFind)->Unit(benchmark::kMillisecond);
BENCHMARK(ZelVectorPushBack)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(StdVectorPushBack)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZelVectorIterate)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(StdVectorIterate)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A custom main lets report_hash_spread print before any benchmark runs. Since it calls zel_paths,
// which calls asset_paths, both path lists are also built before the first timed case.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the run with exit code 1 before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    report_hash_spread();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
