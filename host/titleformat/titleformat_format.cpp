/*
 * Evaluates a compiled script against one track's fields in a single recursive walk over its
 * nodes. Each field and function is first offered to the optional hook and falls back to the
 * built-in behaviour when the hook declines; each result carries whether it had a value, which
 * decides sections and $if2. The optional filter rewrites only field and function results of the
 * top-level walk, sections included, never literals or the texts passed as function arguments.
 */
#include "titleformat_format.h"

#include "frame/ascii_case.h"

namespace titleformat {
namespace {

// Collects what a hook writes.
class text_collector final : public titleformat_text_out {
public:
    // Text from several writes accumulates; the input type kept is that of the last write.
    void write(const guid& input_type, const char* text, size_t length) override {
        m_type = input_type;
        m_text.append(text, length);
    }
    std::string& text() { return m_text; }
    const guid& type() const { return m_type; }

private:
    std::string m_text;
    guid m_type = titleformat_inputtypes::unknown;
};

class parameter_list final : public titleformat_hook_function_params {
public:
    // Holds a reference to the evaluated argument texts, valid only during the hook call it is
    // made for.
    explicit parameter_list(const std::vector<std::string>& texts) : m_texts(texts) {}
    size_t get_param_count() override { return m_texts.size(); }
    void get_param(size_t index, const char*& text, size_t& length) override {
        text = m_texts[index].data();
        length = m_texts[index].size();
    }

private:
    const std::vector<std::string>& m_texts;
};

// A field's or a function's result.
struct value {
    std::string text;
    bool found = false;
    guid type = titleformat_inputtypes::unknown;
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

class evaluator {
public:
    evaluator(const field_source& track, titleformat_hook* hook, titleformat_text_filter* filter)
        : m_track(track), m_hook(hook), m_filter(filter) {}

    // Appends the parts' text to `out`; answers whether any field in them had a
    // value. `filtered`: the output of the formatting call, where the filter applies.
    bool run(const sequence& parts, bool filtered, std::string& out) {
        bool found = false;
        for (const node& part : parts) {
            switch (part.type) {
            case node::kind::literal: out += part.text; break;
            case node::kind::field:
            case node::kind::function: {
                value result = part.type == node::kind::field ? field(part) : function(part);
                found = found || result.found;
                write(result.text, result.type, filtered, out);
                break;
            }
            case node::kind::section: {
                std::string inner;
                // A section's text, literals included, is kept only when some field inside had a
                // value: [%artist% - ] gives nothing for a track without an artist.
                if (run(part.arguments[0], filtered, inner)) {
                    out += inner;
                    found = true;
                }
                break;
            }
            }
        }
        return found;
    }

private:
    void write(const std::string& text, const guid& type, bool filtered, std::string& out) {
        if (!filtered || !m_filter) {
            out += text;
            return;
        }
        string_sink_std piece;
        m_filter->write(type, piece, text.data(), text.size());
        out += piece.str();
    }

    value field(const node& part) {
        value result;
        if (m_hook) {
            text_collector collected;
            bool found = false;
            // A hook answering false leaves the field to the built-in lookup below; answering
            // true, its text, found flag and type are used as they are, even when empty.
            if (m_hook->process_field(&collected, part.text.data(), part.text.size(), found)) {
                result.text = std::move(collected.text());
                result.found = found;
                result.type = collected.type();
                return result;
            }
        }
        // _path matches in any letter case and gives the track's path instead of a stored field.
        if (equal_ignoring_case(part.text, "_path")) {
            result.text = m_track.path();
        } else {
            std::vector<std::string> values = m_track.values(part.text);
            // Several values of one field are joined with ", ": artist values A and B give "A, B".
            for (size_t i = 0; i < values.size(); ++i) {
                if (i) result.text += ", ";
                result.text += values[i];
            }
        }
        // Found means non-empty text, so a field whose only value is empty counts as missing.
        result.found = !result.text.empty();
        return result;
    }

    value function(const node& part) {
        std::vector<std::string> texts;
        std::vector<bool> found;
        for (const sequence& argument : part.arguments) {
            texts.emplace_back();
            // Arguments are evaluated before the hook is asked, each with its own found flag, and
            // without the filter, so the function sees unfiltered text.
            found.push_back(run(argument, false, texts.back()));
        }
        value result;
        if (m_hook) {
            text_collector collected;
            parameter_list parameters(texts);
            bool hook_found = false;
            if (m_hook->process_function(&collected, part.text.data(), part.text.size(), &parameters, hook_found)) {
                result.text = std::move(collected.text());
                result.found = hook_found;
                result.type = collected.type();
                return result;
            }
        }
        // The compiler checked the number of parameters.
        switch (part.function) {
        case function_id::ext:
            result.text = extension_of(texts[0]);
            result.found = found[0];
            break;
        case function_id::num:
            result.text = zero_padded(texts[0], texts[1]);
            result.found = found[0];
            break;
        case function_id::if2: {
            // $if2(a,b) gives a when some field in a had a value, else b along with b's found
            // flag.
            size_t chosen = found[0] ? 0 : 1;
            result.text = std::move(texts[chosen]);
            result.found = found[chosen];
            break;
        }
        }
        return result;
    }

    const field_source& m_track;
    titleformat_hook* m_hook;
    titleformat_text_filter* m_filter;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void format(const script& compiled, const field_source& track, titleformat_hook* hook, titleformat_text_filter* filter,
            std::string& out) {
    std::string text;
    evaluator(track, hook, filter).run(compiled.parts, true, text);
    // The text is built apart and moved in at the end, so out is replaced rather than appended to,
    // and keeps its old value if evaluation throws.
    out = std::move(text);
}

std::string extension_of(std::string_view path) {
    size_t separator = path.find_last_of("\\/");
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    // Only the last path component is searched: song.tar.gz gives gz, a.b/c gives nothing, .hidden
    // gives hidden.
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string zero_padded(std::string_view number, std::string_view width) {
    size_t at = 0;
    while (at < number.size() && (number[at] == ' ' || number[at] == '\t')) ++at;
    bool negative = at < number.size() && number[at] == '-';
    if (negative) ++at;
    while (at < number.size() && number[at] == '0') ++at;
    std::string digits;
    while (at < number.size() && is_digit(number[at])) digits += number[at++];
    // No digits at all, or only zeros, give 0 without a sign, so -0 becomes 0.
    if (digits.empty()) {
        digits = "0";
        negative = false;
    }

    size_t from = 0;
    while (from < width.size() && (width[from] == ' ' || width[from] == '\t')) ++from;
    size_t wanted = 0;
    // Digits of the width stop being read once it reaches max_number_width; the clamp below
    // catches the last step going past it.
    for (size_t i = from; i < width.size() && is_digit(width[i]) && wanted < max_number_width; ++i)
        wanted = wanted * 10 + static_cast<size_t>(width[i] - '0');
    if (wanted > max_number_width) wanted = max_number_width;

    std::string out = negative ? "-" : "";
    // The minus sign is not counted in the width: number -5 with width 3 gives -005; a width of 0
    // or one without digits adds no zeros.
    if (digits.size() < wanted) out.append(wanted - digits.size(), '0');
    return out + digits;
}

}  // namespace titleformat
