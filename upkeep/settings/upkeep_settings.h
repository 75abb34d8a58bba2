// What the notifier's windows read and write of the stored settings, as one small
// interface: the component connects the real one (over its configuration variables)
// at start-up, and a test can hand the windows' rules its own. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class upkeep_settings {
public:
    // Check interval in hours; 0 means never.
    virtual int32_t check_interval_hours() const = 0;
    virtual void set_check_interval_hours(int32_t hours) = 0;
    // Time of the last completed check as a file time; 0 means no check yet.
    virtual uint64_t last_check_time() const = 0;
    virtual void set_last_check_time(uint64_t file_time) = 0;
    // Statistics consent: stats_consent_refused, _given or _not_asked.
    virtual int32_t stats_consent() const = 0;
    virtual void set_stats_consent(int32_t consent) = 0;
    // The install notice is not to be shown again.
    virtual bool install_notice_off() const = 0;
    virtual void set_install_notice_off(bool off) = 0;
    // Hidden updates: component file name to the version the user chose to hide.
    virtual size_t hidden_update_count() const = 0;
    // Stores `version` as the hidden one of `file_name`, replacing an earlier one.
    virtual void hide_update(const std::string& file_name, const std::string& version) = 0;
    virtual void unhide_update(const std::string& file_name) = 0;
    // Forgets every hidden update, also those of components no answer lists.
    virtual void clear_hidden_updates() = 0;

protected:
    ~upkeep_settings() = default;
};

// Connects the settings the windows use (nullptr disconnects); the component does it
// at start-up, before any window can open, and undoes it when its services end.
void connect_upkeep_settings(upkeep_settings* settings);
// The connected settings; throws exception_bug_check when none are connected.
upkeep_settings& settings_in_use();
