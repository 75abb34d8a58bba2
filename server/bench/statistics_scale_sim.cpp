// 90 simulated days of statistics at internet scale in PostgreSQL, side by side for
// several daily volumes (statistics_simulation.h): the database's size after the
// last day, the page rebuild time, and whether every number on /stats.json equals the
// generator's exact count. The size should not grow with the volume: counts are a few
// rows per day and label, and each day's sample has its bound.
//
//   statistics_scale_sim [--days 90] [--volumes 1000000,10000000]
// A PostgreSQL cluster is started in a temporary folder (deploy/postgres_local.sh);
// each volume gets a database of its own. Exit status 1 when a page number differs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/postgres_cluster.h"
#include "support/statistics_simulation.h"

int main(int argc, char** argv) {
    int days = 90;
    std::vector<uint64_t> volumes = {1000000, 10000000};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--days") && i + 1 < argc) {
            days = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--volumes") && i + 1 < argc) {
            volumes.clear();
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');)
                volumes.push_back(std::strtoull(item.c_str(), nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: %s [--days N] [--volumes N,N,...]\n", argv[0]);
            return 2;
        }
    }
    postgres_cluster* cluster = postgres_cluster::shared();
    if (!cluster) {
        std::fprintf(stderr, "no PostgreSQL: %s\n", postgres_cluster::missing_reason().c_str());
        return 1;
    }
    std::printf("%12s %5s %14s %10s %11s %8s %11s %11s %8s %11s %s\n", "records/day", "days", "counted", "sampled",
                "sample MiB", "DB MiB", "sample tbl", "count tbls", "write s", "rebuild ms", "page = generator");
    bool all_equal = true;
    for (uint64_t volume : volumes) {
        simulation_settings settings;
        settings.days = days;
        settings.records_per_day = volume;
        settings.seed = volume;
        simulation_result r = simulate_statistics_days(cluster->new_migrated_database(), settings);
        bool equal = r.comparison.differences.empty();
        all_equal &= equal;
        std::printf("%12llu %5d %14llu %10llu %11.1f %8.1f %11.1f %11.2f %8.1f %11.1f %s (%zu numbers)\n",
                    (unsigned long long)volume, days, (unsigned long long)r.records, (unsigned long long)r.sampled,
                    r.sample_bytes / 1048576.0, r.database_bytes / 1048576.0, r.sample_table_bytes / 1048576.0,
                    r.count_table_bytes / 1048576.0, r.write_seconds, r.rebuild_seconds * 1000, equal ? "yes" : "NO",
                    r.comparison.compared);
        for (size_t i = 0; i < r.comparison.differences.size() && i < 20; ++i)
            std::printf("  %s\n", r.comparison.differences[i].c_str());
        std::fflush(stdout);
    }
    return all_equal ? 0 : 1;
}
