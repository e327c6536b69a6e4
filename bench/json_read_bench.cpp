// Cost of reading JSON documents: the largest committed data file (read by the reader, and by
// the library's own parser for comparison), one map of 10,000 keys (the per-map bound: the
// library's ordered map searches itself for every key, the reader appends), and the hostile
// save of sixty such maps, which the reader refuses at its bound on all keys and values.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/json_read.h"
#include "engine/core/res.h"

using namespace zul;

namespace {

std::string map_of(size_t keys) {
    std::string text = "{";
    for (size_t k = 0; k < keys; ++k) text += (k ? ",\"k" : "\"k") + std::to_string(k) + "\":0";
    return text + "}";
}

std::string data_file(const char* name) {
    set_res_root(ZUL_SOURCE_DIR);
    std::string text;
    res_read_text(std::string("data/") + name + ".json", text);
    return text;
}

void BM_ReadDataFile(benchmark::State& state) {
    const std::string text = data_file("enemies");
    for (auto _ : state) {
        Json doc;
        benchmark::DoNotOptimize(json_parse(text, doc));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadDataFile)->Unit(benchmark::kMillisecond);

void BM_LibraryParseDataFile(benchmark::State& state) {
    const std::string text = data_file("enemies");
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LibraryParseDataFile)->Unit(benchmark::kMillisecond);

void BM_ReadLargestMap(benchmark::State& state) {
    const std::string text = map_of(JSON_MAX_MAP_KEYS);
    for (auto _ : state) {
        Json doc;
        benchmark::DoNotOptimize(json_parse(text, doc));
    }
}
BENCHMARK(BM_ReadLargestMap)->Unit(benchmark::kMillisecond);

void BM_LibraryParseLargestMap(benchmark::State& state) {
    const std::string text = map_of(JSON_MAX_MAP_KEYS);
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
}
BENCHMARK(BM_LibraryParseLargestMap)->Unit(benchmark::kMillisecond);

void BM_RefuseSixtyLargestMaps(benchmark::State& state) {
    std::string text = "{\"g\":{\"junk\":[";
    for (int m = 0; m < 60; ++m) text += (m ? "," : "") + map_of(JSON_MAX_MAP_KEYS);
    text += "]}}";
    for (auto _ : state) {
        Json doc;
        std::string error;
        benchmark::DoNotOptimize(json_parse(text, doc, &error));
    }
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_RefuseSixtyLargestMaps)->Unit(benchmark::kMillisecond);

}  // namespace
