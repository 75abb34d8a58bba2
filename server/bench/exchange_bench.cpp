// The update check without HTTP: answer_update_field from the compressed post field
// to the signed answer, for the request check_rate.sh posts (200 numbered components
// against a catalogue that knows them all), without and with a statistics object.
// Run (a build without sanitizers, see CMakeLists.txt):
//   build/server-bench/bin/exchange_bench --benchmark_repetitions=5 --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "protocol/raw_deflate.h"
#include "server/exchange/update_exchange.h"
#include "support/client_request.h"
#include "support/sample_catalogue.h"
#include "support/sample_statistics.h"
#include "support/test_keys.h"

namespace {

void answer_check(benchmark::State& state, bool with_statistics, bool strong = false) {
    const size_t count = static_cast<size_t>(state.range(0));
    const catalogue_index catalogue(numbered_catalogue(count));
    const std::string field = client_field(client_request_text(*client_request_document(
        numbered_components(count), "133790000000000000", 1, with_statistics ? sample_statistics() : nullptr)));
    exchange_settings settings = test_settings();
    if (strong) settings.strong = &dev_strong_signer();
    size_t answer_bytes = 0;
    for (auto _ : state) {
        exchange_result result = answer_update_field(field, catalogue, dev_signer(), settings);
        if (result.status != 200) std::abort();
        answer_bytes = result.body.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["answer_bytes"] = static_cast<double>(answer_bytes);
}

// The answer text of the 200-component check compressed at the level of the argument:
// what each zlib level costs, and the answer's size at each.
void BM_CompressAnswer(benchmark::State& state) {
    const size_t count = 200;
    const catalogue_index catalogue(numbered_catalogue(count));
    const update_request request =
        read_update_request(client_request_text(*client_request_document(numbered_components(count), "1", 1)));
    std::string text;
    write_answer(request, catalogue, test_settings().answer, text);
    std::string compressed;
    for (auto _ : state) {
        raw_deflate_reused(text, static_cast<int>(state.range(0)), compressed);
        benchmark::DoNotOptimize(compressed);
    }
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["answer_bytes"] = static_cast<double>(compressed.size());
}

// The signature header of an answer of the benchmark's size.
void BM_SignAnswer(benchmark::State& state) {
    const std::string body(3400, 'b');
    for (auto _ : state) benchmark::DoNotOptimize(dev_signer().signature_header(body));
}

// The same with the strong signature, ECDSA P-256 with SHA-256.
void BM_StrongSignAnswer(benchmark::State& state) {
    const std::string body(3400, 'b');
    for (auto _ : state) benchmark::DoNotOptimize(dev_strong_signer().signature_header(body));
}

void BM_AnswerUpdateField(benchmark::State& state) { answer_check(state, false); }
void BM_AnswerUpdateFieldBothSignatures(benchmark::State& state) { answer_check(state, false, true); }
void BM_AnswerUpdateFieldWithStatistics(benchmark::State& state) { answer_check(state, true); }

BENCHMARK(BM_AnswerUpdateField)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnswerUpdateFieldBothSignatures)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnswerUpdateFieldWithStatistics)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SignAnswer)->ThreadRange(1, 2)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrongSignAnswer)->ThreadRange(1, 2)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompressAnswer)->DenseRange(1, 6)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
