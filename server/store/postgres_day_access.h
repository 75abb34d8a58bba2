// The day writer's operations (statistics_day_writer.h) on the PostgreSQL schema,
// inside one transaction of the caller's. Each call is one statement (multi-row where
// it writes several rows). Throws what libpqxx throws.
#pragma once

#include <pqxx/pqxx>

#include "server/statistics/statistics_day_writer.h"

class postgres_day_access : public statistics_day_access {
public:
    explicit postgres_day_access(pqxx::work& t) : m_t(t) {}

    day_sample lock_day(int64_t day) override;
    void save_day(int64_t day, uint64_t records, const day_sample& sample) override;
    void add_counts(int64_t day, const std::vector<counted_label>& buckets,
                    const std::vector<counted_label>& reported) override;
    std::map<std::string, std::vector<label_slot>> load_slots(int64_t day) override;
    void write_slots(int64_t day, const std::string& distribution, const std::vector<label_slot>& changed,
                     const std::vector<std::string>& removed) override;
    void insert_sample(int64_t day, const std::vector<statistics_day_batch::sampled_record>& records) override;
    void visit_largest(int64_t day, const std::function<bool(int64_t, uint64_t)>& take) override;
    void drop_sample_from(int64_t day, int64_t key) override;

private:
    pqxx::work& m_t;
};

// A count read from PostgreSQL (never negative).
uint64_t postgres_count(const pqxx::field& f);
