// The strict text of one JSON object written directly, for writers that fill some of
// its values in each time (the update server's answers): the members are given in any
// order, those known in advance with their value's text, the others as numbered
// slots; the text puts them in the order JSONValue objects keep their members, so it
// equals the text JSONWriteStrict writes for the same object. Portable.
//
//   JSONObjectText entry;
//   entry.addString("name", "Send to Device");
//   entry.addSlot("fileName", 0);
//   entry.write(out, [&](int slot, std::string& text) { JSONWriteStrictString(file, text); });
//   // {"fileName":"...","name":"Send to Device"}
#pragma once

#include <string>
#include <string_view>
#include <vector>

class JSONObjectText {
public:
    // A member whose value's JSON text is known now. A name given again replaces the
    // member, as JSONValue::objectSet does.
    void addText(std::string_view name, std::string_view valueText);
    // The same for a string value, written as JSONWriteStrictString writes it.
    void addString(std::string_view name, std::string_view value);
    // A member whose value write() asks for each time, by `slot` (any number >= 0).
    void addSlot(std::string_view name, int slot);

    // Appends the object's text to `out`; writeSlot(slot, out) appends the JSON text of
    // a slot's value, once per slot member, in member order.
    template <typename WriteSlot>
    void write(std::string& out, WriteSlot&& writeSlot) const {
        for (const Piece& piece : m_pieces) {
            out += piece.textBefore;
            if (piece.slot != kNoSlot) writeSlot(piece.slot, out);
        }
    }

private:
    static constexpr int kNoSlot = -1;

    struct Member {
        std::string name;
        std::string valueText;  // when slot is kNoSlot
        int slot;
    };
    // The fixed text up to a slot's value, or up to the end when slot is kNoSlot.
    struct Piece {
        std::string textBefore;
        int slot;
    };

    void add(Member member);
    void makePieces();

    std::vector<Member> m_members;  // in member order
    std::vector<Piece> m_pieces{{"{}", kNoSlot}};
};
