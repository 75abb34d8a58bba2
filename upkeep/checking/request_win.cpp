// AUGULT::prepare: the request document of one check.
#include "frame/api/componentversion.h"
#include "frame/api/shared_win.h"
#include "frame/service_lookup.h"
#include "protocol/update_request_document.h"
#include "update_check_win.h"
#include "upkeep/stats/stats_collector.h"
#include "upkeep_config.h"

void AUGULT::prepare() {
    uCallStackTracker marker("AUGULT::prepare");
    std::vector<installed_component> installed;
    string_sink_std work;
    // The sink is reused for every value, and each value is copied out right after its call.
    for (auto& component : lookup_all_counted<componentversion>()) {
        installed_component entry;
        component->get_file_name(work);
        entry.file_name = work.str();
        component->get_component_name(work);
        entry.name = work.str();
        component->get_component_version(work);
        entry.version = work.str();
        installed.push_back(std::move(entry));
    }
    const update_protocol::trigger trigger =
        m_manual ? update_protocol::trigger_manual : update_protocol::trigger_automatic;
    // Statistics are collected only when consent was given; otherwise null is passed to the
    // document builder.
    JSONValuePtr statistics = cfg_stats_consent == stats_consent_given ? AUStats::Collect() : nullptr;
    m_document = update_request_document(installed, trigger, statistics);
}
