#include "server/exchange/update_request.h"

#include <array>
#include <cstring>
#include <unordered_set>

#include "protocol/ascii_digits.h"
#include "protocol/json_document_builder.h"
#include "protocol/json_tokenizer.h"
#include "protocol/update_protocol.h"
#include "server/exchange/request_refusal.h"
#include "server/server_limits.h"

namespace member = update_protocol::request;

namespace {

[[noreturn]] void refuse(const std::string& reason) { throw request_refusal(http_status::bad_request, reason); }

std::string component_number(size_t index) { return "component " + std::to_string(index + 1); }

// A text as the document model keeps it: up to its first zero byte.
std::string_view model_text(const char* bytes, size_t length) {
    const void* zero = length ? std::memchr(bytes, 0, length) : nullptr;
    return {bytes, zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : length};
}

// A value the reader does not take apart itself ("s", members it does not read, odd
// components), built as the parser builds documents: under a made-up member of a
// made-up object, since the builder's root must be an object. Whatever the builder
// refuses in it is refused at the same token with the same message.
class subtree {
public:
    bool active() const { return m_depth > 0; }
    JSONTokenListener& listener() { return m_builder; }

    // Before the value's first token.
    void begin() {
        m_builder = JSONDocumentBuilder();
        m_builder.objectStart();
        m_builder.key("", 0);
    }
    // Counts the containers of the value; answers true when its last one has closed.
    void opened() { ++m_depth; }
    bool closed() { return --m_depth == 0; }
    // After the value's last token.
    JSONValuePtr finish() {
        m_builder.objectEnd();
        JSONValuePtr value = m_builder.root()->objectMember("");
        m_builder = JSONDocumentBuilder();
        return value;
    }

private:
    JSONDocumentBuilder m_builder;
    size_t m_depth = 0;
};

// A root member the server reads: absent, or the kind of its value.
enum class kind { absent, string, integer, object, array, other };

struct text_member {
    kind type = kind::absent;
    std::string text;
};

// The components while they are read: where each text lies in the texts.
struct text_span {
    size_t offset = 0;
    size_t length = 0;
};

// The first component that breaks the schema: its refusal.
struct component_problem {
    int status = 0;
    std::string reason;
};

class request_reader final : public JSONTokenListener {
public:
    explicit request_reader(update_request& request, size_t text_bytes) : m_request(request) {
        // Unescaped texts are never longer than their JSON text.
        m_request.texts.reserve(text_bytes);
    }

    void objectStart() override { open(kind::object); }
    void arrayStart() override { open(kind::array); }
    void objectEnd() override { close(kind::object); }
    void arrayEnd() override { close(kind::array); }

    void key(const char* bytes, size_t length) override {
        if (m_subtree.active()) return m_subtree.listener().key(bytes, length);
        m_key.assign(model_text(bytes, length));
    }

    void stringValue(const char* bytes, size_t length) override {
        if (m_subtree.active()) return m_subtree.listener().stringValue(bytes, length);
        std::string_view text = model_text(bytes, length);
        if (m_depth == 3) return component_item(&text);
        if (m_depth == 2) return component_element();
        text_member* read = root_member(kind::string);
        if (read) read->text.assign(text);
    }

    void integerValue(int64_t value) override {
        if (m_subtree.active()) return m_subtree.listener().integerValue(value);
        if (scalar(kind::integer) && m_key == member::kTrigger) m_trigger = value;
    }
    void realValue(double value) override {
        if (m_subtree.active()) return m_subtree.listener().realValue(value);
        scalar(kind::other);
    }
    void booleanValue(bool value) override {
        if (m_subtree.active()) return m_subtree.listener().booleanValue(value);
        scalar(kind::other);
    }
    void nullValue() override {
        if (m_subtree.active()) return m_subtree.listener().nullValue();
        scalar(kind::other);
    }

    bool root_closed() const { return m_root_closed; }

    // After the whole text was read: the members checked in the documented order.
    void check() {
        check_protocol_version();
        check_components();
        check_trigger();
        check_key();
        if (m_statistics_kind != kind::absent && m_statistics_kind != kind::object) refuse("\"s\" is not an object");
    }

private:
    // Containers open in the reader's own part of the document: 1 the root, 2 the
    // component list, 3 a component. Containers inside a subtree are its own.
    void open(kind type) {
        if (m_subtree.active()) {
            m_subtree.opened();
            return type == kind::object ? m_subtree.listener().objectStart() : m_subtree.listener().arrayStart();
        }
        if (m_depth == 0) {
            if (m_root_closed) throw JSONParserException("Got token after end of data.");
            if (type != kind::object) throw JSONParserException("Root is not an object.");
            m_depth = 1;
            return;
        }
        if (m_depth == 3) {
            component_item(nullptr);
        } else if (m_depth == 2) {
            if (type == kind::array) {
                ++m_component_count;
                m_items = 0;
                m_depth = 3;
                return;
            }
            component_element();
        } else {
            bool statistics = m_key == member::kStatistics;
            root_member(type);
            if (m_key == member::kComponents && type == kind::array) {
                m_depth = 2;
                return;
            }
            m_keep_subtree = statistics && type == kind::object;
        }
        m_subtree.begin();
        m_subtree.opened();
        type == kind::object ? m_subtree.listener().objectStart() : m_subtree.listener().arrayStart();
    }

    void close(kind type) {
        if (m_subtree.active()) {
            bool last = m_subtree.closed();
            type == kind::object ? m_subtree.listener().objectEnd() : m_subtree.listener().arrayEnd();
            if (!last) return;
            JSONValuePtr value = m_subtree.finish();
            if (m_keep_subtree) m_request.statistics = value;
            m_keep_subtree = false;
            return;
        }
        if (m_depth == 3) finish_component();
        if (m_depth == 1) m_root_closed = true;
        --m_depth;
    }

    // A number, boolean or null: answers whether it is a root member's value.
    bool scalar(kind type) {
        if (m_depth == 3) {
            component_item(nullptr);
            return false;
        }
        if (m_depth == 2) {
            component_element();
            return false;
        }
        root_member(type);
        return true;
    }

    // The value of the root member m_key has arrived: refused when the name was used
    // before (as the builder refuses it, at the value); answers the text member the
    // server reads under that name, or nullptr.
    text_member* root_member(kind type) {
        if (m_depth == 0)
            throw JSONParserException(m_root_closed ? "Got token after end of data." : "Root is not an object.");
        if (!m_root_names.insert(m_key).second) throw JSONParserException("Duplicate object key.");
        text_member* text = m_key == member::kVersion ? &m_version : m_key == member::kKey ? &m_replay_key : nullptr;
        if (text) text->type = type;
        if (m_key == member::kTrigger) m_trigger_kind = type;
        if (m_key == member::kComponents) m_components_kind = type;
        if (m_key == member::kStatistics) m_statistics_kind = type;
        return text;
    }

    // An element of "c" that is not an array.
    void component_element() {
        note_problem(http_status::bad_request,
                     component_number(m_component_count) + " is not an array of three strings");
        ++m_component_count;
    }

    // An item of a component: a text, or (nullptr) a value of another kind.
    void component_item(const std::string_view* text) {
        size_t index = m_items++;
        if (index >= 3) return;
        m_item_is_text[index] = text != nullptr;
        if (!text) return;
        m_item[index] = {m_request.texts.size(), text->size()};
        m_request.texts.insert(m_request.texts.end(), text->begin(), text->end());
    }

    void finish_component() {
        size_t index = m_component_count - 1;
        if (m_items != 3) {
            note_problem(http_status::bad_request, component_number(index) + " is not an array of three strings");
        } else {
            for (size_t i = 0; i < 3; ++i) {
                if (!m_item_is_text[i]) {
                    note_problem(http_status::bad_request,
                                 component_number(index) + " holds a value that is not a string");
                    break;
                }
                if (m_item[i].length > server_limits::max_component_text_bytes) {
                    note_problem(http_status::payload_too_large,
                                 component_number(index) + " holds a text longer than " +
                                     std::to_string(server_limits::max_component_text_bytes) + " bytes");
                    break;
                }
            }
        }
        if (m_problem.status == 0 && m_spans.size() < server_limits::max_components)
            m_spans.push_back({m_item[0], m_item[1], m_item[2]});
    }

    void note_problem(int status, std::string reason) {
        if (m_problem.status == 0) m_problem = {status, std::move(reason)};
    }

    const std::string& required_text(const text_member& read, const char* name) const {
        if (read.type == kind::absent) refuse(std::string("\"") + name + "\" is missing");
        if (read.type != kind::string) refuse(std::string("\"") + name + "\" is not a string");
        return read.text;
    }

    void check_protocol_version() const {
        // Major version 1, any minor version: "1.<digits>".
        std::string_view text(required_text(m_version, member::kVersion));
        bool ok = text.size() <= server_limits::max_protocol_version_bytes && text.substr(0, 2) == "1." &&
                  all_digits(text.substr(2));
        if (!ok) refuse("\"v\" is not a 1.x protocol version");
    }

    void check_components() {
        if (m_components_kind == kind::absent) refuse("\"c\" is missing");
        if (m_components_kind != kind::array) refuse("\"c\" is not an array");
        if (m_component_count > server_limits::max_components)
            throw request_refusal(http_status::payload_too_large,
                                  "more than " + std::to_string(server_limits::max_components) + " components");
        if (m_problem.status) throw request_refusal(m_problem.status, m_problem.reason);
        const char* texts = m_request.texts.data();
        m_request.components.reserve(m_spans.size());
        for (const auto& spans : m_spans)
            m_request.components.push_back({{texts + spans[0].offset, spans[0].length},
                                            {texts + spans[1].offset, spans[1].length},
                                            {texts + spans[2].offset, spans[2].length}});
    }

    void check_trigger() {
        if (m_trigger_kind == kind::absent) refuse("\"t\" is missing");
        if (m_trigger_kind != kind::integer ||
            (m_trigger != update_protocol::trigger_automatic && m_trigger != update_protocol::trigger_manual))
            refuse("\"t\" is not 1 or 2");
        m_request.trigger = m_trigger;
    }

    void check_key() {
        const std::string& key = required_text(m_replay_key, member::kKey);
        if (key.empty() || key.size() > server_limits::max_key_digits || !all_digits(key))
            refuse("\"key\" is not a string of 1 to " + std::to_string(server_limits::max_key_digits) +
                   " decimal digits");
        m_request.key = key;
    }

    update_request& m_request;
    size_t m_depth = 0;
    bool m_root_closed = false;
    std::string m_key;  // the name of the root member whose value comes next
    std::unordered_set<std::string> m_root_names;
    subtree m_subtree;
    bool m_keep_subtree = false;  // the subtree is "s"

    text_member m_version;
    text_member m_replay_key;
    kind m_trigger_kind = kind::absent;
    int64_t m_trigger = 0;
    kind m_statistics_kind = kind::absent;
    kind m_components_kind = kind::absent;

    size_t m_component_count = 0;  // elements of "c" so far
    size_t m_items = 0;            // items of the component being read
    bool m_item_is_text[3] = {};
    text_span m_item[3];
    std::vector<std::array<text_span, 3>> m_spans;
    component_problem m_problem;
};

}  // namespace

update_request read_update_request(std::string_view text) {
    update_request request;
    request_reader reader(request, text.size());
    JSONParseOptions options;
    // The client's writer leaves most control bytes unescaped inside strings.
    options.acceptRawControlBytes = true;
    JSONTokenizer tokenizer(reader, options);
    // Refused as the parser refuses a document: a listener's exception with its own
    // message, anything else the tokenizer did not take as "Syntax error.".
    try {
        size_t taken = tokenizer.feed(text.data(), text.size());
        if (taken != text.size() || !tokenizer.complete() || !reader.root_closed())
            throw JSONParserException("Syntax error.");
    } catch (const std::exception& e) {
        refuse(std::string("the request is not valid JSON: ") + e.what());
    }
    reader.check();
    return request;
}
