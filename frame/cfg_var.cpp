/*
 * Writes and reads the configuration stream record by record, and implements the payload formats
 * of each variable kind. Writing walks the list from a head and builds each variable's payload in
 * memory first, so its size is known before the GUID and u32 size go out. Reading maps GUIDs to
 * the listed variables. It hands each known record's payload to its variable through a view
 * limited to the record's size. It then skips whatever bytes the variable left unread, so the next
 * record starts in step. Fixed-size kinds store little-endian integers or guid bytes; texts and
 * maps use the layouts their classes describe.
 */
#include "cfg_var.h"

#include <algorithm>
#include <vector>

#include "byte_order.h"
#include "memory_stream.h"

namespace {
// Constant-initialised, so variables constructed during static initialisation of any
// translation unit find it ready.
cfg_var* g_cfg_list_head = nullptr;

// The largest length read in one go, and the starting size of the growing buffer for longer texts.
constexpr uint32_t kOneReadLimit = 65536;
}  // namespace

cfg_var::cfg_var(const guid& id) : m_guid(id), m_next(g_cfg_list_head) { g_cfg_list_head = this; }

cfg_var* cfg_var::list_head() { return g_cfg_list_head; }

void cfg_write_record(const cfg_var& var, vellora_io::stream_writer& out, abort_callback& abort) {
    memory_stream_writer payload;
    var.write_payload(payload, abort);
    // Checked before anything reaches `out`, so an oversized payload throws with the real stream
    // untouched.
    if (payload.data().size() > UINT32_MAX) throw exception_overflow();
    uint8_t id[16];
    var.get_guid().to_bytes(id);
    out.write(id, 16, abort);
    write_u32(out, static_cast<uint32_t>(payload.data().size()), abort);
    // An empty payload leaves a record of just the 16 GUID bytes and a size of 0.
    if (!payload.data().empty()) out.write(payload.data().data(), payload.data().size(), abort);
}

void cfg_write_all(cfg_var* head, vellora_io::stream_writer& out, abort_callback& abort) {
    for (cfg_var* var = head; var; var = var->get_next()) cfg_write_record(*var, out, abort);
}

void cfg_read_all(cfg_var* head, vellora_io::stream_reader& in, abort_callback& abort) {
    std::map<guid, cfg_var*, guid_memory_less> readers;
    // emplace keeps the first entry for a GUID, so if two variables share one, only the one nearer
    // the head (constructed later) receives the record.
    for (cfg_var* var = head; var; var = var->get_next()) readers.emplace(var->get_guid(), var);

    for (;;) {
        uint8_t id[16];
        size_t got = 0;
        // Gathers the GUID over as many reads as the stream needs; a stream ending before 16
        // bytes, even partway through a GUID, ends reading quietly.
        while (got < 16) {
            size_t n = in.read(id + got, 16 - got, abort);
            if (n == 0) break;
            got += n;
        }
        if (got < 16) return;
        uint32_t size = read_u32(in, abort);

        auto found = readers.find(guid::from_bytes(id));
        if (found == readers.end()) {
            // A record whose GUID names no listed variable is passed over by its stated size.
            in.skip_object(size, abort);
            continue;
        }
        limited_stream_reader view(in, size);
        try {
            found->second->read_payload(view, abort);
        } catch (const vellora_io::exception_io_data&) {
            // A damaged payload leaves the variable as the partial read left it.
        }
        // Anything the variable left unread, whether it stopped early, ignored trailing bytes or
        // threw, is skipped so the next GUID starts at the record's end.
        if (view.remaining() > 0) in.skip_object(view.remaining(), abort);
    }
}

std::string cfg_read_length_prefixed(vellora_io::stream_reader& in, abort_callback& abort) {
    uint32_t length = read_u32(in, abort);
    std::string text;
    if (length <= kOneReadLimit) {
        text.resize(length);
        if (length) in.read_object(&text[0], length, abort);
        return text;
    }
    // Example: a length of 200000 reads 65536 bytes, then 65536 more at capacity 131072, then
    // 68928 at capacity 200000, and returns.
    size_t filled = 0;
    size_t capacity = kOneReadLimit;
    for (;;) {
        text.resize(capacity);
        in.read_object(&text[filled], capacity - filled, abort);
        filled = capacity;
        if (filled == length) return text;
        // Capacity doubles but is capped at length, so the last pass lands exactly on length.
        capacity = std::min<size_t>(capacity * 2, length);
    }
}

// ---- fixed-size kinds ----

namespace {
void encode(int32_t v, uint8_t* out) { le_store_u32(out, static_cast<uint32_t>(v)); }
void decode(const uint8_t* in, int32_t& v) { v = static_cast<int32_t>(le_load_u32(in)); }
void encode(uint64_t v, uint8_t* out) { le_store_u64(out, v); }
void decode(const uint8_t* in, uint64_t& v) { v = le_load_u64(in); }
void encode(const guid& v, uint8_t* out) { v.to_bytes(out); }
void decode(const uint8_t* in, guid& v) { v = guid::from_bytes(in); }

template <class T>
constexpr size_t payload_size = sizeof(T);
}  // namespace

template <class T>
void cfg_int_t<T>::write_payload(vellora_io::stream_writer& out, abort_callback& abort) const {
    // The encode/decode overloads choose the byte form by T: little-endian for the integers,
    // guid::to_bytes for guids.
    uint8_t bytes[payload_size<T>];
    encode(m_value, bytes);
    out.write(bytes, sizeof bytes, abort);
}

template <class T>
void cfg_int_t<T>::read_payload(vellora_io::stream_reader& in, abort_callback& abort) {
    uint8_t bytes[payload_size<T>];
    // Bytes past the fixed size stay in the view, and cfg_read_all skips them.
    in.read_object(bytes, sizeof bytes, abort);
    decode(bytes, m_value);
}

// Only these three kinds are instantiated; the header's extern declarations send other translation
// units here.
template class cfg_int_t<int32_t>;
template class cfg_int_t<uint64_t>;
template class cfg_int_t<guid>;

void cfg_bool::write_payload(vellora_io::stream_writer& out, abort_callback& abort) const {
    uint8_t b = m_value ? 1 : 0;
    out.write(&b, 1, abort);
}

void cfg_bool::read_payload(vellora_io::stream_reader& in, abort_callback& abort) {
    uint8_t b;
    in.read_object(&b, 1, abort);
    m_value = b != 0;
}

// ---- text kinds ----

void cfg_string::write_payload(vellora_io::stream_writer& out, abort_callback& abort) const {
    if (!m_value.empty()) out.write(m_value.data(), m_value.size(), abort);
}

void cfg_string::read_payload(vellora_io::stream_reader& in, abort_callback& abort) {
    // The payload has no length of its own, so this reads until the record's view ends; collecting
    // into a local keeps the old value if a read throws.
    std::string text;
    char chunk[1024];
    for (;;) {
        size_t n = in.read(chunk, sizeof chunk, abort);
        if (n == 0) break;
        text.append(chunk, n);
    }
    m_value = std::move(text);
}

void cfg_string_map::write_payload(vellora_io::stream_writer& out, abort_callback& abort) const {
    // A throw from a size check here reaches only the memory stream that cfg_write_record writes
    // into first, never the real stream.
    if (m_map.size() > UINT32_MAX) throw exception_overflow();
    write_u32(out, static_cast<uint32_t>(m_map.size()), abort);
    for (const auto& [key, value] : m_map) {
        for (const std::string* text : {&key, &value}) {
            if (text->size() > UINT32_MAX) throw exception_overflow();
            write_u32(out, static_cast<uint32_t>(text->size()), abort);
            if (!text->empty()) out.write(text->data(), text->size(), abort);
        }
    }
}

void cfg_string_map::read_payload(vellora_io::stream_reader& in, abort_callback& abort) {
    // Clearing first means a damaged payload leaves only the entries read before the damage.
    m_map.clear();
    uint32_t count = read_u32(in, abort);
    for (uint32_t i = 0; i < count; ++i) {
        std::string key = cfg_read_length_prefixed(in, abort);
        // try_emplace reuses an existing entry, so a key repeated in the stream keeps its later
        // value.
        auto entry = m_map.try_emplace(std::move(key)).first;
        try {
            entry->second = cfg_read_length_prefixed(in, abort);
        } catch (...) {
            // The key went in before its value was read; erasing it on failure keeps a key without
            // a value out of the map.
            m_map.erase(entry);
            throw;
        }
    }
}
