/*
 * Converts an HTML body into RTF markup in one forward pass. Text runs go through copyText and
 * writeEntity. Each tag is looked up in a rule table that gives its fixed markup, how many
 * displayed characters it adds, and an optional handler. Tags that open a group push the current
 * formatting on m_stack and write only the properties that changed; closing tags pop it back, and
 * any groups still open at the end are closed. m_position counts displayed characters so that
 * anchors can record link ranges, while m_atLineStart and m_afterSpace collapse whitespace and
 * avoid doubled paragraph breaks.
 */
#include "upkeep/review/html_to_rtf_body.h"

#include <limits>

#include "upkeep/review/html_attributes.h"
#include "upkeep/review/html_entities.h"

// Tags grouped by kind; the rule table below follows this order.
// clang-format off
enum class Html2RtfBody::Tag {
    // The numeric value of each tag indexes kTagRules, so adding or moving a tag needs the same
    // change in that table.
    Unknown,
    Bold, Italic, Underline, LineBreak, ListItem, Paragraph,
    Body, Font, Anchor, Span, Div, Table, Column, Row, Cell,
    EndBold, EndItalic, EndUnderline, EndRow, EndCell,
    EndBody, EndFont, EndAnchor, EndSpan, EndDiv, EndTable,
};
// clang-format on

namespace {

using Tag = Html2RtfBody::Tag;

// A linear match on the already lower-cased name, with closing tags listed under their slash; any
// other name gives Unknown, whose rule writes nothing.
Tag tagOf(std::string_view name) {
    static const struct {
        std::string_view name;
        Tag tag;
    } tags[] = {
        {"b", Tag::Bold},       {"strong", Tag::Bold},     {"i", Tag::Italic},      {"u", Tag::Underline},
        {"br", Tag::LineBreak}, {"li", Tag::ListItem},     {"p", Tag::Paragraph},   {"body", Tag::Body},
        {"font", Tag::Font},    {"a", Tag::Anchor},        {"span", Tag::Span},     {"div", Tag::Div},
        {"table", Tag::Table},  {"col", Tag::Column},      {"tr", Tag::Row},        {"td", Tag::Cell},
        {"/b", Tag::EndBold},   {"/strong", Tag::EndBold}, {"/i", Tag::EndItalic},  {"/u", Tag::EndUnderline},
        {"/tr", Tag::EndRow},   {"/td", Tag::EndCell},     {"/body", Tag::EndBody}, {"/font", Tag::EndFont},
        {"/a", Tag::EndAnchor}, {"/span", Tag::EndSpan},   {"/div", Tag::EndDiv},   {"/table", Tag::EndTable},
    };
    for (const auto& t : tags)
        if (t.name == name) return t.tag;
    return Tag::Unknown;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isNameCharacter(char c) {
    // The slash counts as a name character so that "/b" is read whole and matched as a closing
    // tag.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/';
}

// Control word parameters stay in the 32-bit range that RTF readers take.
int32_t clampToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// Maps the HTML font sizes 1 to 7 to RTF half-points; any other number, 0 or negative included,
// gives 24, the value for size 3.
int fontSizeOf(int32_t htmlSize) {
    switch (htmlSize) {
    case 1: return 15;
    case 2: return 20;
    case 3: return 24;
    case 4: return 27;
    case 5: return 36;
    case 6: return 48;
    case 7: return 72;
    default: return 24;
    }
}

void appendNumber(std::string& out, int64_t n) { out += std::to_string(n); }

enum class Group : uint8_t { None, Opens, Closes };
enum class Marks : uint8_t {
    Nothing,    // the text before the tag may still be followed by a space
    Space,      // the output ends in a space or break: no space may follow
    LineStart,  // a block break: no space, and a paragraph needs no second break
};

}  // namespace

Html2RtfBody::Html2RtfBody(RtfFontTable& fonts, RtfColourTable& colours, std::vector<Html2RtfLink>& links,
                           const Html2RtfDisplay& display, RgbColour& pageBackground)
    : m_fonts(fonts), m_colours(colours), m_links(links), m_display(display), m_pageBackground(pageBackground) {
    // A missing or non-positive pixels-per-inch falls back to 96. Twips per pixel is 1440 divided
    // by it in integers, so 96 gives 15 and 120 gives 12.
    const int ppi = display.pixels_per_inch > 0 ? display.pixels_per_inch : 96;
    m_twipsPerPixel = 1440 / ppi;
}

bool Html2RtfBody::convert(std::string_view html, const Html2RtfFormat& initial, RtfWriter& out) {
    m_format = initial;
    m_stack.clear();
    m_position = 0;
    m_atLineStart = false;
    // Starting as if after a space drops whitespace at the very beginning of the body.
    m_afterSpace = true;
    m_cellEdge = 0;
    m_linkPending = false;

    size_t at = 0;
    for (;;) {
        copyText(html, at, out);
        if (at >= html.size()) break;
        ++at;  // the "<"
        const size_t close = html.find('>', at);
        // A tag with no closing ">" runs to the end of the input and is still handled.
        const size_t end = close == std::string_view::npos ? html.size() : close;
        // A closing tag with nothing open ends the whole conversion with false.
        if (!handleTag(html.substr(at, end - at), out)) return false;
        at = close == std::string_view::npos ? html.size() : close + 1;
    }
    // Each formatting entry still on the stack is one unclosed group, so writing one brace per
    // entry balances the output.
    for (size_t open = m_stack.size(); open > 0; --open) out.markup("}");
    m_stack.clear();
    return true;
}

void Html2RtfBody::copyText(std::string_view html, size_t& at, RtfWriter& out) {
    while (at < html.size()) {
        const char c = html[at];
        switch (c) {
        case '<': return;
        case '\\':
        case '{':
        case '}': {
            const char escaped[] = {'\\', c, '\0'};
            out.markup(escaped);
            // m_position counts characters as displayed, so an escaped brace or backslash adds one
            // even though two bytes are written.
            ++m_position;
            m_atLineStart = m_afterSpace = false;
            ++at;
            break;
        }
        case '\r': ++at; break;
        case '\n':
            // Written without marking a space: two line feeds give two spaces.
            if (!m_afterSpace) {
                out.text(' ');
                ++m_position;
            }
            ++at;
            break;
        case ' ':
        case '\t':
            // Runs of spaces and tabs collapse to one space, and no space is written at the start
            // of a line.
            if (!m_atLineStart && !m_afterSpace) {
                out.text(' ');
                ++m_position;
            }
            m_afterSpace = true;
            ++at;
            break;
        case '&':
            writeEntity(html, at, out);
            m_atLineStart = m_afterSpace = false;
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x80) {
                out.text(c);
                ++m_position;
                ++at;
            } else {
                // The non-ASCII byte starts one UTF-8 character, and read_utf8_character moves at
                // past it; the displayed count comes from out.unicode.
                m_position += out.unicode(read_utf8_character(html, at));
            }
            m_atLineStart = m_afterSpace = false;
            break;
        }
    }
}

void Html2RtfBody::writeEntity(std::string_view html, size_t& at, RtfWriter& out) {
    const HtmlEntity entity = read_html_entity(html.substr(at));
    // The reference's length is taken whatever its kind, so a lone "&" takes one byte and is
    // written back as text.
    at += entity.length;
    switch (entity.kind) {
    case HtmlEntity::NotAnEntity:
        out.text('&');
        ++m_position;
        break;
    case HtmlEntity::NoBreakSpace:
        out.markup("\\~");
        ++m_position;
        break;
    case HtmlEntity::Character:
        out.text(entity.character);
        ++m_position;
        break;
    case HtmlEntity::Numeric: m_position += out.unicode(entity.code_point); break;
    }
}

// What each tag does, in the order of Html2RtfBody::Tag. Most tags write fixed control
// words that add a fixed number of characters to the rich text; the ones whose output
// depends on their attributes or on what came before have a handler that writes it.
// Tags that open a group save the formatting, read their attributes and write the
// changes; tags that close one bring the saved formatting back.
struct Html2RtfBody::TagRule {
    Tag tag;
    // Whether the tag pushes the current formatting, pops it, or leaves the stack alone.
    Group group;
    const char* rtf;  // written as is
    // Displayed characters the fixed markup adds to m_position, such as 1 for "\line " and 3 for
    // the list item's space, bullet and space.
    uint8_t characters;
    // Any value but Nothing sets m_afterSpace; LineStart also sets m_atLineStart.
    Marks marks;
    // Writes what depends on the attributes; for group openers it also reads them.
    void (Html2RtfBody::*handler)(std::string_view attributes, bool wasAtLineStart, std::string& out);
};

const Html2RtfBody::TagRule Html2RtfBody::kTagRules[] = {
    {Tag::Unknown, Group::None, "", 0, Marks::Nothing, nullptr},
    {Tag::Bold, Group::None, "\\b1 ", 0, Marks::Nothing, nullptr},
    {Tag::Italic, Group::None, "\\i1 ", 0, Marks::Nothing, nullptr},
    {Tag::Underline, Group::None, "\\ul1 ", 0, Marks::Nothing, nullptr},
    {Tag::LineBreak, Group::None, "\\line ", 1, Marks::LineStart, nullptr},
    // A space, a bullet, a space; the item starts no new line.
    {Tag::ListItem, Group::None, " \\u8226* ", 3, Marks::Space, nullptr},
    {Tag::Paragraph, Group::None, "", 0, Marks::LineStart, &Html2RtfBody::writeParagraph},
    {Tag::Body, Group::Opens, "", 0, Marks::Nothing, &Html2RtfBody::openBody},
    {Tag::Font, Group::Opens, "", 0, Marks::Nothing, nullptr},
    {Tag::Anchor, Group::Opens, "", 0, Marks::Nothing, nullptr},
    {Tag::Span, Group::Opens, "", 0, Marks::Nothing, nullptr},
    {Tag::Div, Group::Opens, "", 0, Marks::Nothing, &Html2RtfBody::openDiv},
    {Tag::Table, Group::Opens, "", 0, Marks::Space, &Html2RtfBody::openTable},
    {Tag::Column, Group::None, "", 0, Marks::Space, &Html2RtfBody::writeColumn},
    {Tag::Row, Group::None, "\\intbl ", 0, Marks::Space, nullptr},
    {Tag::Cell, Group::None, "\\par ", 1, Marks::Space, nullptr},
    {Tag::EndBold, Group::None, "\\b0 ", 0, Marks::Nothing, nullptr},
    {Tag::EndItalic, Group::None, "\\i0 ", 0, Marks::Nothing, nullptr},
    {Tag::EndUnderline, Group::None, "\\ulnone ", 0, Marks::Nothing, nullptr},
    {Tag::EndRow, Group::None, "\\row ", 1, Marks::Space, nullptr},
    {Tag::EndCell, Group::None, "\\cell ", 1, Marks::Space, nullptr},
    {Tag::EndBody, Group::Closes, "", 0, Marks::Nothing, nullptr},
    {Tag::EndFont, Group::Closes, "", 0, Marks::Nothing, nullptr},
    {Tag::EndAnchor, Group::Closes, "", 0, Marks::Nothing, nullptr},
    {Tag::EndSpan, Group::Closes, "", 0, Marks::Nothing, nullptr},
    {Tag::EndDiv, Group::Closes, "\\par ", 1, Marks::LineStart, nullptr},
    {Tag::EndTable, Group::Closes, "", 0, Marks::LineStart, nullptr},
};
// This checks only the count of rules against the tags; the order still has to be kept by hand.
static_assert(sizeof Html2RtfBody::kTagRules / sizeof Html2RtfBody::kTagRules[0] ==
                  static_cast<size_t>(Html2RtfBody::Tag::EndTable) + 1,
              "one rule per tag, in the order of the tags");

bool Html2RtfBody::handleTag(std::string_view tagText, RtfWriter& out) {
    size_t nameLength = 0;
    while (nameLength < tagText.size() && isNameCharacter(tagText[nameLength])) ++nameLength;
    // The name is copied into a reused member string and lower-cased, so tag names ignore ASCII
    // case.
    m_tagName.assign(tagText.data(), nameLength);
    for (char& c : m_tagName)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    size_t attributesStart = nameLength;
    while (attributesStart < tagText.size() && isSpace(tagText[attributesStart])) ++attributesStart;
    const std::string_view attributes = tagText.substr(attributesStart);

    const TagRule& rule = kTagRules[static_cast<size_t>(tagOf(m_tagName))];
    // The formatting before the tag is what an opening tag pushes and what writeFormatChanges
    // compares against.
    const Html2RtfFormat previous = m_format;
    const bool wasAtLineStart = m_atLineStart;
    // Cleared before the handler runs so that openDiv can set it again; the rule's marks may set
    // it afterwards.
    m_atLineStart = false;
    m_tagOutput.assign(rule.rtf);
    m_position += rule.characters;
    if (rule.handler)
        (this->*rule.handler)(attributes, wasAtLineStart, m_tagOutput);
    else if (rule.group == Group::Opens)
        readGroupAttributes(rule.tag, attributes);
    if (rule.marks != Marks::Nothing) m_afterSpace = true;
    if (rule.marks == Marks::LineStart) m_atLineStart = true;

    switch (rule.group) {
    case Group::Opens:
        // The brace is written before the tag's own markup, so the tag's control words stay inside
        // the group and end with it.
        m_stack.push_back(previous);
        out.markup("{");
        out.markup(m_tagOutput);
        writeFormatChanges(previous, out);
        break;
    case Group::Closes:
        // Any group-closing tag pops the top entry, whatever tag opened it; with nothing open the
        // conversion fails.
        if (m_stack.empty()) return false;
        m_format = m_stack.back();
        m_stack.pop_back();
        // The pending link ends at the current m_position, after this tag's characters were
        // counted and before its markup is written.
        if (rule.tag == Tag::EndAnchor) closeLink();
        out.markup(m_tagOutput);
        out.markup("}\r\n");
        break;
    case Group::None: out.markup(m_tagOutput); break;
    }
    return true;
}

void Html2RtfBody::writeParagraph(std::string_view, bool wasAtLineStart, std::string& out) {
    // Ends the line first unless a block break just did.
    if (!wasAtLineStart) {
        // Example: text followed by "<p>" writes "\par\par " and adds 2; after a block break such
        // as "</div>" it writes only "\par " and adds 1.
        out = "\\par";
        ++m_position;
    }
    out += "\\par ";
    ++m_position;
}

void Html2RtfBody::openBody(std::string_view attributes, bool, std::string& out) {
    // Body margins default to 8 pixels each, and the attributes read next may replace any of them.
    // Each margin is written in twips, so 8 × 15 = 120 at 96 pixels per inch.
    m_format.margin_left = m_format.margin_right = m_format.margin_top = m_format.margin_bottom = 8;
    readGroupAttributes(Tag::Body, attributes);
    out = "\\margt";
    appendNumber(out, clampToInt32(int64_t(m_format.margin_top) * m_twipsPerPixel));
    out += "\\margb";
    appendNumber(out, clampToInt32(int64_t(m_format.margin_bottom) * m_twipsPerPixel));
    out += "\\li";
    appendNumber(out, clampToInt32(int64_t(m_format.margin_left) * m_twipsPerPixel));
    out += "\\ri";
    appendNumber(out, clampToInt32(int64_t(m_format.margin_right) * m_twipsPerPixel));
}

void Html2RtfBody::openDiv(std::string_view attributes, bool wasAtLineStart, std::string& out) {
    // Starts a new paragraph unless a block break just did, and sets the line-start flags again
    // after handleTag cleared them.
    if (!wasAtLineStart) {
        out = "\\par ";
        ++m_position;
        m_atLineStart = m_afterSpace = true;
    }
    // Only the four listed align values write markup; any other value is ignored.
    if (auto align = html_attribute(attributes, "align")) {
        if (*align == "center")
            out += "\\qc ";
        else if (*align == "left")
            out += "\\ql ";
        else if (*align == "right")
            out += "\\qr ";
        else if (*align == "justify")
            out += "\\qj ";
    }
    if (html_attribute(attributes, "nowrap")) out += "\\nowwrap ";
    readGroupAttributes(Tag::Div, attributes);
}

void Html2RtfBody::openTable(std::string_view attributes, bool, std::string& out) {
    const auto border = html_attribute(attributes, "border");
    // A missing border gives width 0; the same width is written for all four row borders.
    const int32_t width = border ? html_number(*border) : 0;
    out = "\\par\\trowd \\trgaph108\\trleft-108";
    for (const char* side : {"\\trbrdrt", "\\trbrdrl", "\\trbrdrb", "\\trbrdrr"}) {
        out += side;
        out += "\\brdrs\\brdrw";
        appendNumber(out, width);
        out += ' ';
    }
    // One displayed character for the leading \par. The cell edge restarts so that column widths
    // add up from the table's left.
    ++m_position;
    m_cellEdge = 0;
    readGroupAttributes(Tag::Table, attributes);
}

void Html2RtfBody::writeColumn(std::string_view attributes, bool, std::string& out) {
    const auto width = html_attribute(attributes, "width");
    // Cell edges accumulate across columns: widths 100 and 50 at 15 twips per pixel give
    // \cellx1500 and then \cellx2250. A column with no width repeats the previous edge.
    m_cellEdge = clampToInt32(m_cellEdge + int64_t(width ? html_number(*width) : 0) * m_twipsPerPixel);
    out =
        "\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15\\brdrs\\clbrdrb\\brdrw15\\brdrs\\clbrdrr\\brdrw15\\brdrs"
        "\\cellx";
    appendNumber(out, m_cellEdge);
}

void Html2RtfBody::readGroupAttributes(Tag tag, std::string_view attributes) {
    const SystemColours& system = m_display.colours;
    if (tag == Tag::Body) {
        if (auto bgcolor = html_attribute(attributes, "bgcolor")) {
            const RgbColour colour = html_colour(*bgcolor, system);
            m_format.background_colour = m_colours.indexOf(colour);
            // The page background is also handed back through the reference to Convert, which
            // passes it on to its caller only on success.
            m_pageBackground = colour;
        }
        const struct {
            const char* name;
            int32_t Html2RtfFormat::*margin;
        } margins[] = {{"leftmargin", &Html2RtfFormat::margin_left},
                       {"rightmargin", &Html2RtfFormat::margin_right},
                       {"topmargin", &Html2RtfFormat::margin_top},
                       {"bottommargin", &Html2RtfFormat::margin_bottom}};
        // Margins are read as plain pixel numbers; openBody turns them into twips.
        for (const auto& m : margins)
            if (auto value = html_attribute(attributes, m.name)) m_format.*m.margin = html_number(*value);
    } else if (tag == Tag::Font) {
        if (auto color = html_attribute(attributes, "color"))
            m_format.text_colour = m_colours.indexOf(html_colour(*color, system));
        if (auto size = html_attribute(attributes, "size")) m_format.size = fontSizeOf(html_number(*size));
        if (auto face = html_attribute(attributes, "face")) m_format.face = rtf_face_name(*face);
    } else if (tag == Tag::Anchor) {
        if (auto href = html_attribute(attributes, "href")) {
            // A second href before the anchor closes replaces the pending link and its start.
            m_linkPending = true;
            m_pendingLink.url.assign(href->data(), href->size());
            m_pendingLink.start = m_position;
        }
    }

    // Style properties, for every tag that opens a group. The search for "color" also
    // finds it inside "background-color".
    if (attributes.find("style=") == std::string_view::npos) return;
    // Reached only when "style=" appears somewhere in the attributes.
    if (auto color = html_style_property(attributes, "color"))
        m_format.text_colour = m_colours.indexOf(html_colour(*color, system));
    if (auto background = html_style_property(attributes, "background-color"))
        m_format.background_colour = m_colours.indexOf(html_colour(*background, system));
}

void Html2RtfBody::writeFormatChanges(const Html2RtfFormat& previous, RtfWriter& out) {
    std::string changes;
    // Colour numbers are written one above the table index, so index 0 appears as \cf1.
    if (m_format.text_colour != previous.text_colour) {
        changes += "\\cf";
        appendNumber(changes, int64_t(m_format.text_colour) + 1);
    }
    if (m_format.background_colour != previous.background_colour) {
        changes += "\\highlight";
        appendNumber(changes, int64_t(m_format.background_colour) + 1);
    }
    if (m_format.size != previous.size) {
        changes += "\\fs";
        appendNumber(changes, m_format.size);
    }
    if (m_format.face != previous.face) {
        changes += "\\f";
        appendNumber(changes, int64_t(m_fonts.numberOf(m_format.face)));
    }
    // Nothing is written when no property changed; otherwise a single space ends the last control
    // word.
    if (changes.empty()) return;
    changes += ' ';
    out.markup(changes);
}

void Html2RtfBody::closeLink() {
    // Each href gives at most one link, and an empty one marks nothing: starts then
    // strictly increase, which the lookup of a clicked link relies on.
    if (m_linkPending && m_position > m_pendingLink.start) {
        // Since start was m_position when the anchor opened, end minus start is the number of
        // displayed characters inside the link.
        m_pendingLink.end = m_position;
        m_links.push_back(m_pendingLink);
    }
    m_linkPending = false;
}
