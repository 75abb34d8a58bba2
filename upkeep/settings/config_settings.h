// The notifier's settings as the host keeps them: upkeep_settings over the
// component's configuration variables. Portable.
#pragma once

#include "upkeep/settings/upkeep_settings.h"

// Being final, this class is the last override of every upkeep_settings accessor; each one
// resolves to the host's configuration variables.
class config_settings final : public upkeep_settings {
public:
    int32_t check_interval_hours() const override;
    void set_check_interval_hours(int32_t hours) override;
    uint64_t last_check_time() const override;
    void set_last_check_time(uint64_t file_time) override;
    // Holds the consent constants from upkeep_config.h, such as stats_consent_given and
    // stats_consent_refused.
    int32_t stats_consent() const override;
    void set_stats_consent(int32_t consent) override;
    bool install_notice_off() const override;
    void set_install_notice_off(bool off) override;
    size_t hidden_update_count() const override;
    // Keyed by file name: hiding a second version of the same file replaces the first.
    void hide_update(const std::string& file_name, const std::string& version) override;
    void unhide_update(const std::string& file_name) override;
    void clear_hidden_updates() override;
};
