/*
 * Keeps one reference-counted metadb_handle per (path, subsong) in an index shared by the database
 * and every handle, so the state lives until the last of them goes. handle_for looks up the index
 * under its lock and either takes a new reference on the living handle or makes a new one. A
 * handle's last release removes it from the index under the same lock. get_info reads a file only
 * when its stamp differs from the cached one, and stores the result under a second lock.
 */
#include "track_database.h"

#include "frame/api/exceptions.h"
#include "frame/file_info_impl.h"
#include "host/media/media_file.h"
#include "host/media/media_formats.h"
#include "local_filesystem.h"
#include "track_formatting.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace {

using location = std::pair<std::string, uint32_t>;
class track_handle;

}  // namespace

// The index of living handles; each handle keeps it alive, so the last handle may
// go after the database.
struct track_database::shared_state {
    std::mutex lock;
    // The pointers hold no reference: an entry may point at a handle whose count already reached 0
    // and that is about to delete itself.
    std::map<location, track_handle*> handles;
    // What files said, by path, with the stamp of the version read; a file that could
    // not be read is not kept.
    struct file_facts {
        media_file_stamp stamp;
        file_info_impl info;
    };
    std::mutex info_lock;
    // Keyed by path alone, so every subsong of one file shares one cached entry.
    std::map<std::string, file_facts> info;
};

namespace {

class track_handle final : public metadb_handle {
public:
    track_handle(std::shared_ptr<track_database::shared_state> state, location where)
        : m_state(std::move(state)), m_location(std::move(where)) {}

    int service_add_ref() noexcept override { return ++m_count; }
    int service_release() noexcept override {
        int left = --m_count;
        if (left == 0) {
            {
                // A lookup may have found this handle dead and replaced it already.
                std::lock_guard<std::mutex> guard(m_state->lock);
                auto found = m_state->handles.find(m_location);
                // Checking that the entry still points at this handle matters: after handle_for
                // replaced a dying handle, erasing by location alone would drop the new one.
                if (found != m_state->handles.end() && found->second == this) m_state->handles.erase(found);
            }
            delete this;
        }
        return left;
    }
    bool service_query(service_base*& out, const guid& cls) override {
        return service_query_answer<track_handle, metadb_handle>(this, out, cls);
    }

    const char* get_path() override { return m_location.first.c_str(); }
    uint32_t get_subsong_index() override { return m_location.second; }
    bool get_info(file_info& out) override {
        // The output is cleared before any early return, so a failed read leaves no earlier fields
        // in out.
        out.meta_remove_all();
        out.info_remove_all();
        out.set_length(0);
        const std::string& path = m_location.first;
        std::string local = local_path_of(path);
        media_file_stamp stamp;
        if (local.empty() || !media_file_stamp_of(local, stamp)) return false;
        {
            std::lock_guard<std::mutex> guard(m_state->info_lock);
            auto known = m_state->info.find(path);
            if (known != m_state->info.end() && known->second.stamp == stamp) {
                out.copy(known->second.info);
                return true;
            }
        }
        track_database::shared_state::file_facts read;
        read.stamp = stamp;
        try {
            // The read runs without info_lock held, so two threads may read the same file at once;
            // the later store replaces the earlier.
            media_read_info(local, read.info);
        } catch (const std::exception&) {
            return false;  // unreadable, or not a kind the host reads
        }
        out.copy(read.info);
        std::lock_guard<std::mutex> guard(m_state->info_lock);
        m_state->info[path] = std::move(read);
        return true;
    }
    void format_title(titleformat_hook* hook, string_sink& out, const service_ptr_t<titleformat_object>& script,
                      titleformat_text_filter* filter) override {
        format_track(*this, hook, out, script, filter);
    }

    // Adds a reference unless the count already reached 0 (the handle is on its way
    // out). Called under the index's lock.
    bool try_add_ref() {
        // A failed compare_exchange_weak reloads count, so the loop retries with the current
        // value. It gives up once it sees 0, because a handle at 0 is already deleting itself.
        int count = m_count.load();
        while (count > 0)
            if (m_count.compare_exchange_weak(count, count + 1)) return true;
        return false;
    }

private:
    std::shared_ptr<track_database::shared_state> m_state;
    location m_location;
    std::atomic<int> m_count{0};
};

}  // namespace

track_database::track_database() : m_state(std::make_shared<shared_state>()) {}

track_database::~track_database() = default;

service_ptr_t<metadb_handle> track_database::handle_for(const std::string& path, uint32_t subsong) {
    location where(path, subsong);
    std::lock_guard<std::mutex> guard(m_state->lock);
    track_handle*& slot = m_state->handles[where];
    // A slot whose handle is dying is overwritten below; that handle's release then finds a
    // different pointer and leaves the new entry alone.
    if (slot && slot->try_add_ref()) return service_ptr_t<metadb_handle>::adopt(slot);
    auto* handle = new track_handle(m_state, std::move(where));
    // A new handle starts at count 0 and gets its one reference here, which adopt then takes over.
    handle->service_add_ref();
    slot = handle;
    return service_ptr_t<metadb_handle>::adopt(handle);
}

void track_database::forget_info(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_state->info_lock);
    m_state->info.erase(path);
}

size_t track_database::live_count() const {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->handles.size();
}
