/*
 * Implements upkeep_settings by passing each value straight to or from a cfg_ configuration
 * variable from upkeep_config.h. Nothing is checked, clamped or converted here, so any range rules
 * belong to the callers. Hidden updates are kept in a container reached through
 * cfg_hidden_updates.get() and keyed by file name.
 */
#include "upkeep/settings/config_settings.h"

#include "upkeep/checking/upkeep_config.h"

int32_t config_settings::check_interval_hours() const { return cfg_check_interval_hours; }
void config_settings::set_check_interval_hours(int32_t hours) { cfg_check_interval_hours = hours; }
uint64_t config_settings::last_check_time() const { return cfg_last_check_time; }
void config_settings::set_last_check_time(uint64_t file_time) { cfg_last_check_time = file_time; }
int32_t config_settings::stats_consent() const { return cfg_stats_consent; }
void config_settings::set_stats_consent(int32_t consent) { cfg_stats_consent = consent; }
bool config_settings::install_notice_off() const { return cfg_install_notice_off; }
void config_settings::set_install_notice_off(bool off) { cfg_install_notice_off = off; }
// Counts hidden file names, not versions, since each name holds one entry.
size_t config_settings::hidden_update_count() const { return cfg_hidden_updates.get().size(); }

void config_settings::hide_update(const std::string& file_name, const std::string& version) {
    // Assigning through [] replaces the version stored earlier for the same file name, so each
    // file keeps only its latest hidden version.
    cfg_hidden_updates.get()[file_name] = version;
}

void config_settings::unhide_update(const std::string& file_name) { cfg_hidden_updates.get().erase(file_name); }

void config_settings::clear_hidden_updates() { cfg_hidden_updates.get().clear(); }
