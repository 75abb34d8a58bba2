/*
 * Compiles a pattern into a script tree by recursive descent over its bytes: literal text, %field%
 * references, $name(...) calls of the known functions, [...] sections and '...' quoted text.
 * parse_sequence reads nodes until the character that ends its context, which it leaves unread for
 * the caller, and the function and section readers enter it again one level deeper. The first
 * error is kept with its byte offset, and the result carries either the compiled script or that
 * message.
 */
#include "titleformat_script.h"

#include <optional>
#include <utility>

#include "frame/ascii_case.h"

namespace titleformat {
namespace {

// A function the compiler accepts, with the exact number of parameters a call must have.
struct known_function {
    const char* name;
    function_id id;
    size_t parameters;
};

constexpr known_function kFunctions[] = {
    {"ext", function_id::ext, 1},
    {"num", function_id::num, 2},
    {"if2", function_id::if2, 2},
};

std::optional<known_function> find_function(std::string_view name) {
    for (const known_function& f : kFunctions) {
        std::string_view known(f.name);
        if (known.size() != name.size()) continue;
        bool same = true;
        // Only the pattern's name is lowered, so the table's names must be lower case; $EXT( and
        // $Ext( both find ext.
        for (size_t i = 0; i < name.size() && same; ++i) same = ascii_lower(name[i]) == known[i];
        if (same) return f;
    }
    return std::nullopt;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// What ends the sequence being read.
enum class context { top, argument, section };

class parser {
public:
    explicit parser(std::string_view text) : m_text(text) {}

    compile_result run() {
        auto compiled = std::make_shared<script>();
        compile_result result;
        if (parse_sequence(context::top, 0, compiled->parts) && m_error.empty())
            result.compiled = std::move(compiled);
        else
            result.error = m_error;
        return result;
    }

private:
    // Always answers false, so a reader can return it at once; a later failure never replaces the
    // first message, such as "unknown function at byte 0".
    bool fail(const char* what, size_t at) {
        if (m_error.empty()) m_error = std::string(what) + " at byte " + std::to_string(at);
        return false;
    }

    static void add_literal(sequence& out, std::string_view text) {
        if (text.empty()) return;
        // Joins adjacent literal text into one node: a,b at top level is read as a, the comma and
        // b, and ends as the single literal a,b.
        if (!out.empty() && out.back().type == node::kind::literal) {
            out.back().text.append(text);
            return;
        }
        node literal;
        literal.text.assign(text);
        out.push_back(std::move(literal));
    }

    // Reads up to the character that ends `where` (left unread) or the end of the text.
    bool parse_sequence(context where, size_t depth, sequence& out) {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            switch (c) {
            case '%':
                if (!parse_field(out)) return false;
                break;
            case '$':
                if (!parse_function(depth, out)) return false;
                break;
            case '[':
                if (!parse_section(depth, out)) return false;
                break;
            case '\'':
                if (!parse_quote(out)) return false;
                break;
            case '(': return fail("'(' without a function", m_pos);
            case ')':
                // An argument ends at ')' or ',' and a section at ']'; the closer stays unread for
                // the caller, which looks at it to see which one ended the sequence.
                if (where == context::argument) return true;
                return fail("')' without '('", m_pos);
            case ']':
                if (where == context::section) return true;
                return fail("']' without '['", m_pos);
            case ',':
                if (where == context::argument) return true;
                add_literal(out, ",");
                ++m_pos;
                break;
            default: {
                size_t start = m_pos;
                while (m_pos < m_text.size() && !is_special(m_text[m_pos])) ++m_pos;
                add_literal(out, m_text.substr(start, m_pos - start));
            }
            }
        }
        // Reaching the end inside an argument or section means its closer is missing; the offset
        // reported is the text's length.
        if (where == context::argument) return fail("'(' without ')'", m_text.size());
        if (where == context::section) return fail("'[' without ']'", m_text.size());
        return true;
    }

    static bool is_special(char c) {
        return c == '%' || c == '$' || c == '[' || c == ']' || c == '(' || c == ')' || c == ',' || c == '\'';
    }

    bool parse_field(sequence& out) {
        size_t start = m_pos;
        // The name is everything up to the next '%', any bytes included: %a$b% is the field a$b.
        size_t end = m_text.find('%', start + 1);
        if (end == std::string_view::npos) return fail("'%' without a closing '%'", start);
        if (end == start + 1) return fail("empty field name '%%'", start);
        node field;
        field.type = node::kind::field;
        field.text.assign(m_text.substr(start + 1, end - start - 1));
        out.push_back(std::move(field));
        m_pos = end + 1;
        return true;
    }

    bool parse_function(size_t depth, sequence& out) {
        size_t start = m_pos++;
        while (m_pos < m_text.size() && is_name_char(m_text[m_pos])) ++m_pos;
        std::string_view name = m_text.substr(start + 1, m_pos - start - 1);
        if (name.empty()) return fail("'$' without a function name", start);
        // The '(' must follow the name at once, so $if2 ( is an error.
        if (m_pos >= m_text.size() || m_text[m_pos] != '(') return fail("function without '('", start);
        std::optional<known_function> known = find_function(name);
        if (!known) return fail("unknown function", start);
        // Calls and sections together may nest at most max_nesting deep; each argument of this
        // call is read at depth + 1.
        if (depth + 1 > max_nesting) return fail("nested too deeply", start);
        ++m_pos;
        node call;
        call.type = node::kind::function;
        call.text.assign(name);
        call.function = known->id;
        // "$f()" has no parameters; otherwise every ',' starts one more.
        if (m_pos < m_text.size() && m_text[m_pos] == ')') {
            ++m_pos;
        } else {
            for (;;) {
                sequence argument;
                if (!parse_sequence(context::argument, depth + 1, argument)) return false;
                call.arguments.push_back(std::move(argument));
                // In argument context parse_sequence answers true only at ')' or ',', so this byte
                // exists; a ',' loops to read one more argument, so $if2(a,) has an empty second
                // one.
                char ended = m_text[m_pos++];
                if (ended == ')') break;
            }
        }
        // Checked after all arguments are read: $ext() has none and fails, as ext needs one.
        if (call.arguments.size() != known->parameters) return fail("wrong number of parameters", start);
        out.push_back(std::move(call));
        return true;
    }

    bool parse_section(size_t depth, sequence& out) {
        size_t start = m_pos++;
        if (depth + 1 > max_nesting) return fail("nested too deeply", start);
        node section;
        section.type = node::kind::section;
        section.arguments.emplace_back();
        if (!parse_sequence(context::section, depth + 1, section.arguments[0])) return false;
        // The section's sequence answered true only at ']', which is skipped here.
        ++m_pos;  // the ']'
        out.push_back(std::move(section));
        return true;
    }

    // '...' is literal text; inside and outside, '' stands for one quote.
    bool parse_quote(sequence& out) {
        size_t start = m_pos;
        // A doubled quote outside quoted text is one literal quote, so '' is never an empty quoted
        // text.
        if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\'') {
            add_literal(out, "'");
            m_pos += 2;
            return true;
        }
        ++m_pos;
        std::string text;
        for (;;) {
            size_t quote = m_text.find('\'', m_pos);
            if (quote == std::string_view::npos) return fail("quote without a closing quote", start);
            text.append(m_text.substr(m_pos, quote - m_pos));
            m_pos = quote + 1;
            // Inside quoted text a doubled quote adds one quote and reading goes on: 'it''s' gives
            // it's.
            if (m_pos < m_text.size() && m_text[m_pos] == '\'') {
                text += '\'';
                ++m_pos;
                continue;
            }
            break;
        }
        add_literal(out, text);
        return true;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    std::string m_error;
};

}  // namespace

// A fresh parser for each pattern, so no state carries from one compile to the next.
compile_result compile(std::string_view pattern) { return parser(pattern).run(); }

}  // namespace titleformat
