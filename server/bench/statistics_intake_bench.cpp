// Statistics at full speed through a node's intake path: the check's text read as
// the server reads it (the one-pass reader builds "s"), the keep-or-refuse rules, the
// recorder's queue and its writer thread, into a store (PostgreSQL by default).
// Realistic objects from the statistics generator, a few thousand distinct ones
// offered over and over.
//
// The producer offers as fast as the queue takes them: when the queue is nearly full
// it waits for room instead of dropping, so the figure is what the path sustains.
// Three figures: reading and rules alone (the request threads' share), the store's
// batches alone (the writer's share), and the whole path.
//
//   statistics_intake_bench [--records N] [--producers 2] [--uri postgresql://...|--sqlite]
// Without --uri, a PostgreSQL cluster is started in a temporary folder
// (deploy/postgres_local.sh). Meaningful figures need a build without sanitizers
// (see CMakeLists.txt).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "protocol/json_tokenizer.h"
#include "server/exchange/update_request.h"
#include "server/statistics/statistics_day_writer.h"
#include "server/statistics/statistics_filter.h"
#include "server/statistics/statistics_recorder.h"
#include "server/statistics/utc_day.h"
#include "support/client_request.h"
#include "support/postgres_cluster.h"
#include "support/server_process.h"
#include "support/statistics_generator.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Wall time, and this process's processor time (all its threads; not PostgreSQL's):
// on a machine shared with other jobs the processor time per record is the steadier
// figure.
struct stopwatch {
    clock_type::time_point wall = clock_type::now();
    std::clock_t cpu = std::clock();
    double wall_seconds() const { return std::chrono::duration<double>(clock_type::now() - wall).count(); }
    double cpu_seconds() const { return double(std::clock() - cpu) / CLOCKS_PER_SEC; }
};

struct options {
    size_t records = 200000;
    std::string uri;
    bool sqlite = false;
    size_t producers = 2;  // request threads offering at once (a node's workers on 2 cores)
};

options read_options(int argc, char** argv) {
    options o;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc)
            o.records = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--uri") && i + 1 < argc)
            o.uri = argv[++i];
        else if (!std::strcmp(argv[i], "--sqlite"))
            o.sqlite = true;
        else if (!std::strcmp(argv[i], "--producers") && i + 1 < argc)
            o.producers = std::max<size_t>(1, std::strtoull(argv[++i], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: %s [--records N] [--producers N] [--uri postgresql://...|--sqlite]\n",
                         argv[0]);
            std::exit(2);
        }
    }
    return o;
}

// The texts of checks of one component with a generated statistics object each.
std::vector<std::string> check_texts(size_t count) {
    statistics_generator generator(2026);
    std::vector<std::string> texts;
    for (size_t i = 0; i < count; ++i)
        texts.push_back(client_request_text(*client_request_document(
            {{"vel_upkeep.dll", "Tendwell", "1"}}, std::to_string(133790000000000000 + i), 1, generator.next(0))));
    return texts;
}

// Counts the tokenizer's events and builds nothing: what reading a record costs at
// least, the floor of any one-pass reading.
class event_counter : public JSONTokenListener {
public:
    void objectStart() override { ++events; }
    void objectEnd() override { ++events; }
    void arrayStart() override { ++events; }
    void arrayEnd() override { ++events; }
    void key(const char*, size_t) override { ++events; }
    void stringValue(const char*, size_t) override { ++events; }
    void integerValue(int64_t) override { ++events; }
    void realValue(double) override { ++events; }
    void booleanValue(bool) override { ++events; }
    void nullValue() override { ++events; }
    uint64_t events = 0;
};

kept_statistics read_and_keep(const std::string& text) {
    update_request request = read_update_request(text);
    return keep_statistics(*request.statistics);
}

void report(const char* what, size_t records, const stopwatch& watch) {
    double wall = watch.wall_seconds();
    std::printf("%-46s %8zu records %7.2f s %9.0f records/s %7.1f us processor/record\n", what, records, wall,
                records / wall, watch.cpu_seconds() * 1e6 / records);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    options o = read_options(argc, argv);
    temporary_folder folder;
    std::string where = o.sqlite ? folder.file("statistics.db") : o.uri;
    if (!o.sqlite && where.empty()) {
        postgres_cluster* cluster = postgres_cluster::shared();
        if (!cluster) {
            std::fprintf(stderr, "no PostgreSQL: %s\n", postgres_cluster::missing_reason().c_str());
            return 1;
        }
        where = cluster->new_migrated_database();
    }
    auto open_store = [&] {
        return o.sqlite ? open_sqlite_statistics_store(where) : open_postgres_statistics_store(where);
    };
    std::printf("store: %s\n", o.sqlite ? "SQLite" : "PostgreSQL");

    const std::vector<std::string> texts = check_texts(4096);

    // The request threads' share: reading the check and the rules, apart and together.
    const int64_t today = utc_day_now();
    std::vector<JSONValuePtr> objects;
    for (const std::string& text : texts) objects.push_back(read_update_request(text).statistics);
    stopwatch start;
    for (size_t i = 0; i < o.records; ++i) {
        update_request request = read_update_request(texts[i % texts.size()]);
        if (!request.statistics) return 1;
    }
    report("read the check (one-pass reader)", o.records, start);
    start = stopwatch();
    for (size_t i = 0; i < o.records; ++i)
        if (!keep_statistics(*objects[i % objects.size()]).record) return 1;
    report("keep-or-refuse rules on \"s\"", o.records, start);
    std::vector<kept_statistics> kept_records;
    for (const JSONValuePtr& object : objects) kept_records.push_back(keep_statistics(*object));
    start = stopwatch();
    for (size_t i = 0; i < o.records; ++i)
        if (classify_record(kept_records[i % kept_records.size()].members).labels.empty()) return 1;
    report("classify the kept record (its buckets)", o.records, start);
    start = stopwatch();
    std::vector<statistics_record> kept;
    for (size_t i = 0; i < o.records; ++i) {
        kept_statistics k = read_and_keep(texts[i % texts.size()]);
        if (!k.record) {
            std::fprintf(stderr, "refused: %s\n", k.refusal.c_str());
            return 1;
        }
        // Classified on the request thread, as the recorder does when it queues.
        statistics_labels labels = classify_record(k.members);
        if (i < texts.size()) kept.push_back({0, today, std::move(*k.record), std::move(labels)});
    }
    report("all three (a request thread's share)", o.records, start);

    // The floor: the tokenizer alone over each kept record, no document.
    {
        event_counter counter;
        start = stopwatch();
        for (size_t i = 0; i < o.records; ++i) {
            const std::string& data = kept[i % kept.size()].data;
            JSONTokenizer tokenizer(counter);
            if (tokenizer.feed(data.data(), data.size()) != data.size()) return 1;
        }
        report("tokenize a kept record, no document (floor)", o.records, start);
    }

    // The writer's share, in memory: counting a batch before its transaction.
    {
        std::mt19937_64 random(1);
        std::vector<statistics_record> batch;
        start = stopwatch();
        for (size_t i = 0; i < o.records; ++i) {
            batch.push_back(kept[i % kept.size()]);
            if (batch.size() == server_limits::statistics_batch_records || i + 1 == o.records) {
                if (statistics_batch_by_day(batch, 0, random).empty()) return 1;
                batch.clear();
            }
        }
        report("count batches in memory (writer, no database)", o.records, start);
    }

    // The writer's share: batches as the recorder writes them, straight to the store.
    {
        std::unique_ptr<statistics_store> store = open_store();
        std::vector<statistics_record> batch;
        uint64_t batches = 0;
        start = stopwatch();
        for (size_t i = 0; i < o.records; ++i) {
            batch.push_back(kept[i % kept.size()]);
            if (batch.size() == server_limits::statistics_batch_records || i + 1 == o.records) {
                store->append_once("bench-" + std::to_string(++batches), batch, today);
                batch.clear();
            }
        }
        report("store batches alone (writer thread)", o.records, start);
    }

    // The whole path: reading, rules, queue, writer, store.
    statistics_recorder recorder(open_store());
    const size_t room = server_limits::statistics_queue_records - server_limits::statistics_batch_records;
    start = stopwatch();
    std::vector<std::thread> producers;
    for (size_t p = 0; p < o.producers; ++p) {
        producers.emplace_back([&, p] {
            for (size_t i = p; i < o.records; i += o.producers) {
                while (recorder.queue_depth() >= room) std::this_thread::sleep_for(std::chrono::microseconds(200));
                recorder.offer(read_and_keep(texts[i % texts.size()]));
            }
        });
    }
    for (std::thread& t : producers) t.join();
    recorder.flush();
    statistics_intake counts = recorder.counts();
    std::string whole = "whole intake path (" + std::to_string(o.producers) + " request threads + writer)";
    report(whole.c_str(), o.records, start);
    std::printf("stored %llu, refused %llu, dropped %llu, failed %llu\n", (unsigned long long)counts.stored,
                (unsigned long long)counts.refused, (unsigned long long)counts.dropped,
                (unsigned long long)counts.failed);
    recorder.stop();
    return counts.stored == o.records ? 0 : 1;
}
