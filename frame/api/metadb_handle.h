// Tracks: a metadb_handle names one track, a location (path and subsong index) in the
// host's track database; handles are shared through counted references. A list of
// them is passed between modules as the metadb_handle_list interface, so that each
// module keeps its own container. Portable: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "file_info.h"
#include "service.h"
#include "string_sink.h"
#include "titleformat.h"

class metadb_handle : public service_base {
public:
    static constexpr guid class_guid = guid::parse("{0E6B2C4A-9D31-4F7B-A2E8-51C3D6F8B907}");

    // The location's path (UTF-8, as the host's file systems name it) and subsong.
    virtual const char* get_path() = 0;
    virtual uint32_t get_subsong_index() = 0;

    // Reads what the host knows of the track (its tags and technical information,
    // from the file when needed) into `out`; answers false, leaving `out` empty, when
    // nothing is available (a missing or unreadable file). Main thread.
    virtual bool get_info(file_info& out) = 0;
    // Formats the track with a compiled script into `out` (replacing its text).
    // `hook` (may be null) is asked first for every field and function; `filter`
    // (may be null) changes each piece of text written. Main thread.
    virtual void format_title(titleformat_hook* hook, string_sink& out, const service_ptr_t<titleformat_object>& script,
                              titleformat_text_filter* filter) = 0;
};

// An ordered list of track handles that the caller owns; callees append to it.
class metadb_handle_list {
public:
    // Adds a counted reference to `item` at the end.
    virtual void add_item(metadb_handle* item) = 0;
    virtual size_t get_count() const = 0;
    // The item at `index` (no reference added); index < get_count().
    virtual metadb_handle* get_item(size_t index) const = 0;

protected:
    ~metadb_handle_list() = default;
};

// A metadb_handle_list held in the caller's module.
class metadb_handle_list_impl final : public metadb_handle_list {
public:
    void add_item(metadb_handle* item) override { m_items.emplace_back(item); }
    size_t get_count() const override { return m_items.size(); }
    metadb_handle* get_item(size_t index) const override { return m_items[index].get_ptr(); }
    void reserve(size_t count) { m_items.reserve(count); }

private:
    std::vector<service_ptr_t<metadb_handle>> m_items;
};
