// The cost the per-address statistics limit adds to a check's record: one admit()
// for an address the table knows, for a new address in a full table (the least
// recently seen one evicted), and from several threads at once (one mutex).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "server/http/address_rate_limit.h"
#include "server/server_limits.h"

namespace {

// Addresses as the peers' texts: 198.51.x.y.
std::vector<std::string> addresses(size_t count) {
    std::vector<std::string> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back("198.51." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256));
    return out;
}

address_rate_limit& shared_limit() {
    static address_rate_limit limit(server_limits::statistics_records_per_address_per_minute,
                                    server_limits::statistics_records_per_address_burst,
                                    server_limits::statistics_rate_addresses);
    return limit;
}

// A known address (a bucket that refills as the clock moves).
void BM_AdmitKnownAddress(benchmark::State& state) {
    address_rate_limit limit(server_limits::statistics_records_per_address_per_minute,
                             server_limits::statistics_records_per_address_burst,
                             server_limits::statistics_rate_addresses);
    int64_t now = 0;
    for (auto _ : state) benchmark::DoNotOptimize(limit.admit("203.0.113.9", now++));
}

// Every admit a new address, the table full: each one evicts the least recent.
void BM_AdmitNewAddressFullTable(benchmark::State& state) {
    const size_t capacity = server_limits::statistics_rate_addresses;
    std::vector<std::string> names = addresses(capacity * 2);
    // The heap the full table takes (glibc's count of bytes in use).
    size_t before = mallinfo2().uordblks;
    address_rate_limit limit(server_limits::statistics_records_per_address_per_minute,
                             server_limits::statistics_records_per_address_burst, capacity);
    size_t i = 0;
    for (const std::string& name : names) limit.admit(name, 0);  // fill it
    state.counters["bytes_per_address"] = double(mallinfo2().uordblks - before) / double(capacity);
    for (auto _ : state) {
        benchmark::DoNotOptimize(limit.admit(names[i], int64_t(i)));
        i = (i + 1) % names.size();
    }
    state.counters["tracked"] = double(limit.tracked());
}

// The request threads sharing one table, each with addresses of its own.
void BM_AdmitSharedByThreads(benchmark::State& state) {
    std::vector<std::string> names = addresses(1024);
    size_t i = size_t(state.thread_index()) * 7;
    int64_t now = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(shared_limit().admit(names[i % names.size()], now++));
        ++i;
    }
}

}  // namespace

BENCHMARK(BM_AdmitKnownAddress);
BENCHMARK(BM_AdmitNewAddressFullTable);
BENCHMARK(BM_AdmitSharedByThreads)->Threads(1)->Threads(server_limits::io_threads)->UseRealTime();

BENCHMARK_MAIN();
