// Preferences pages: the host shows them in a tree by parent GUID and creates a page
// when the user opens it. A page service answers the queries of all three revisions
// of the interface; the host creates instances through the latest. Main thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "service.h"
#include "string_sink.h"

// The host's side of an open page.
class preferences_page_callback : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{4A0B9F61-2D73-4E85-9C1A-7B3E6D8F0C25}");

    // The page's state bits changed (preferences_page_instance::get_state).
    virtual void on_state_changed() = 0;
};

// One open page: a child window of the host's preferences window.
class preferences_page_instance : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{6893A996-A816-49FE-82CE-0CB804A4CFEC}");

    enum : uint32_t {
        state_changed = 1,        // pending values differ from the stored ones: Apply is live
        state_needs_restart = 2,  // applied values take effect after a restart
        state_needs_restart_if_changed = 4,
        state_resettable = 8,  // Reset is live
    };

    virtual uint32_t get_state() = 0;
    virtual HWND get_wnd() = 0;
    // Stores the pending values.
    virtual void apply() = 0;
    // Sets the pending values to the defaults; nothing is stored until apply.
    virtual void reset() = 0;
};

class preferences_page : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{7255E8D0-3FCF-4781-B93B-D06CB88DFAFA}");

    // The first revision's way to create the page window; pages of the later
    // revisions may refuse it (exception_not_implemented).
    virtual HWND create(HWND parent) = 0;
    virtual const char* get_name() = 0;
    virtual guid get_guid() = 0;
    virtual guid get_parent_guid() = 0;
    // The first revision's reset support: false when the page has none.
    virtual bool reset_query() = 0;
    virtual void reset() = 0;
};

class preferences_page_v2 : public preferences_page {
public:
    static constexpr guid class_guid = guid::parse("{CE4EBC9E-AB20-46F9-925F-883B084F0569}");

    // Sets `out` to the page's help address; false when it has none.
    virtual bool get_help_url(string_sink& out) = 0;
};

class preferences_page_v3 : public preferences_page_v2 {
public:
    static constexpr guid class_guid = guid::parse("{D6D0F741-9F17-4DF8-9D5C-87F28B1F0E64}");

    // Where the page sorts among its siblings (0.0: by name).
    virtual double get_sort_priority() = 0;
    // Creates the page as a child window of `parent`. Throws on failure.
    virtual service_ptr_t<preferences_page_instance> instantiate(HWND parent,
                                                                 service_ptr_t<preferences_page_callback> callback) = 0;
};

// The host's branches that pages name as parent.
namespace preferences_branches {
constexpr guid root = guid::parse("{00000000-0000-0000-0000-000000000000}");
constexpr guid tools = guid::parse("{627C0767-0793-44F8-8087-BE4934311282}");
}  // namespace preferences_branches
