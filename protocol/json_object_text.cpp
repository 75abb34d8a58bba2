/*
 * Keeps an object's members sorted by JSONValue::Members' key comparison and turns them into
 * pieces of fixed text, each ending where a slot's value goes. Every add rebuilds m_pieces through
 * makePieces. Because of this, write only concatenates pieces and asks for slot values, and names
 * and fixed values are escaped once, when added.
 */
#include "protocol/json_object_text.h"

#include <algorithm>
#include <stdexcept>

#include "protocol/json_value.h"
#include "protocol/json_writer.h"

namespace {

// The order of an object's members: the one its JSONValue keeps.
bool beforeInMemberOrder(std::string_view a, std::string_view b) { return JSONValue::Members::key_compare{}(a, b); }

}  // namespace

void JSONObjectText::addText(std::string_view name, std::string_view valueText) {
    add({std::string(name), std::string(valueText), kNoSlot});
}

void JSONObjectText::addString(std::string_view name, std::string_view value) {
    std::string text;
    JSONWriteStrictString(value, text);
    add({std::string(name), std::move(text), kNoSlot});
}

void JSONObjectText::addSlot(std::string_view name, int slot) {
    // -1 is kNoSlot, the mark of a member with fixed text, so negative slots are refused.
    if (slot < 0) throw std::invalid_argument("a slot is a number from 0 up");
    add({std::string(name), std::string(), slot});
}

void JSONObjectText::add(Member member) {
    // Like a value's names, a name ends at its first zero byte.
    member.name.resize(std::min(member.name.size(), member.name.find('\0')));
    // A binary search for the member's place; it relies on m_members staying sorted, which this
    // insertion keeps.
    auto at =
        std::lower_bound(m_members.begin(), m_members.end(), member.name,
                         [](const Member& m, const std::string& name) { return beforeInMemberOrder(m.name, name); });
    if (at != m_members.end() && at->name == member.name)
        *at = std::move(member);
    else
        m_members.insert(at, std::move(member));
    makePieces();
}

void JSONObjectText::makePieces() {
    m_pieces.clear();
    std::string text = "{";
    bool first = true;
    for (const Member& m : m_members) {
        if (!first) text += ',';
        first = false;
        JSONWriteStrictString(m.name, text);
        text += ':';
        if (m.slot == kNoSlot) {
            text += m.valueText;
        } else {
            // Example: members fileName (slot 0) and name give two pieces: {"fileName": with slot
            // 0, then ,"name":"Send to Device"} with kNoSlot.
            m_pieces.push_back({std::move(text), m.slot});
            text.clear();
        }
    }
    text += '}';
    m_pieces.push_back({std::move(text), kNoSlot});
}
