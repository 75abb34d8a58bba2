/*
 * Turns JSON text into listener calls using two tables built at compile time. kByteClasses maps
 * each byte to a class, and kTransitions maps a state and a class to an action and a next state;
 * every pair not listed rejects. feed(byte) runs one action, and feed(bytes) adds a bulk copy of
 * plain string bytes. m_modes records whether each open container waits for a key, waits for a
 * value, or is an array, and it decides whether a closed string is a key. Token text collects in
 * m_token. Numbers and literals stay pending until the byte that ends them, so deliverPending runs
 * before each comma or closing bracket.
 */
#include "protocol/json_tokenizer.h"

#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// What the tokenizer is in the middle of.
// The enumerators stay grouped by the token they read.
// clang-format off
enum State : uint8_t {
    Start,          // before the root
    AfterValue,     // a value (or the root) is complete
    ObjectOpen,     // after "{"
    KeyExpected,    // after "," in an object
    ColonExpected,  // after a key
    ValueExpected,  // after ":", or after "," in an array
    ArrayOpen,      // after "["
    InString,
    Escape,         // after a backslash in a string
    Hex1, Hex2, Hex3, Hex4,  // the digits of \uXXXX
    LowSurrogateBackslash,   // a high surrogate was read: "\" must follow...
    LowSurrogateU,           // ... and then "u"
    // Minus through ExponentDigits must stay contiguous and in this order, because isNumberState
    // tests a state by its range.
    Minus, Zero, IntegerDigits, FractionStart, FractionDigits, ExponentStart, ExponentSign, ExponentDigits,
    // The letters of a literal read so far. They are tracked only by state and append nothing to
    // the token.
    T, Tr, Tru, F, Fa, Fal, Fals, N, Nu, Nul,
    StateCount
};

// Bytes grouped by what the grammar does with them.
enum ByteClass : uint8_t {
    // White bytes end numbers the way a space does but, unlike a space, cannot appear raw in a
    // string.
    CSpace, CWhite,  // 0x20; tab, line feed, carriage return
    CLeftBrace, CRightBrace, CLeftBracket, CRightBracket, CColon, CComma, CQuote, CBackslash, CSlash,
    CPlus, CMinus, CPoint, CZero, CDigit,  // CDigit: 1 to 9
    CLowerA, CLowerB, CLowerC, CLowerD, CLowerE, CLowerF, CLowerL, CLowerN, CLowerR, CLowerS, CLowerT, CLowerU,
    // E has its own class because it also marks an exponent; hexDigits lists both classes.
    CUpperHex,  // A, B, C, D, F
    CUpperE,
    // Inside strings these bytes are copied as they are, so multi-byte UTF-8 text passes through
    // byte for byte.
    COther,    // every other byte from 0x20 up, 0x7F and 0x80 to 0xFF included
    CControl,  // bytes below 0x20 other than the white ones
    ClassCount
};

enum Action : uint8_t {
    Reject,  // zero, so that every transition not listed rejects
    // Changes the state only. Quotes, backslashes and literal letters use it, so those bytes never
    // reach the token text.
    Move,
    Append,        // the byte belongs to the token text
    HexDigit,      // one of the first three digits of \uXXXX
    LastHexDigit,  // the fourth
    // Appends the byte that a short escape stands for (see unescaped) and returns to InString.
    EscapedByte,
    BeginObject, BeginArray, EndObject, EndArray, Comma, Colon,
    CloseString,
    EndNumber,  // space or white after a number
    EndTrue, EndFalse, EndNull,
};
// clang-format on

struct Transition {
    uint8_t next;
    Action action;
};

struct TransitionTable {
    // Indexed by the current state and the byte's class. The table is value-initialised, so every
    // entry that buildTransitions does not set is Reject.
    Transition at[StateCount][ClassCount];
};

constexpr std::array<uint8_t, 256> buildByteClasses() {
    std::array<uint8_t, 256> classes{};
    // Every byte starts as CControl (below 0x20) or COther; the assignments below carve out the
    // bytes the grammar names.
    for (int byte = 0; byte < 256; ++byte) classes[byte] = byte < 0x20 ? CControl : COther;
    classes[' '] = CSpace;
    classes['\t'] = classes['\n'] = classes['\r'] = CWhite;
    classes['{'] = CLeftBrace;
    classes['}'] = CRightBrace;
    classes['['] = CLeftBracket;
    classes[']'] = CRightBracket;
    classes[':'] = CColon;
    classes[','] = CComma;
    classes['"'] = CQuote;
    classes['\\'] = CBackslash;
    classes['/'] = CSlash;
    classes['+'] = CPlus;
    classes['-'] = CMinus;
    classes['.'] = CPoint;
    classes['0'] = CZero;
    for (int digit = '1'; digit <= '9'; ++digit) classes[digit] = CDigit;
    classes['a'] = CLowerA;
    classes['b'] = CLowerB;
    classes['c'] = CLowerC;
    classes['d'] = CLowerD;
    classes['e'] = CLowerE;
    classes['f'] = CLowerF;
    classes['l'] = CLowerL;
    classes['n'] = CLowerN;
    classes['r'] = CLowerR;
    classes['s'] = CLowerS;
    classes['t'] = CLowerT;
    classes['u'] = CLowerU;
    // Only A to D and F; E gets CUpperE below.
    classes['A'] = classes['B'] = classes['C'] = classes['D'] = classes['F'] = CUpperHex;
    classes['E'] = CUpperE;
    return classes;
}

// Later calls for the same state and class overwrite earlier ones. next is read only by Move,
// Append and HexDigit; the other actions choose the state in feed, so they leave it at the
// default.
constexpr void on(TransitionTable& table, State state, ByteClass byteClass, Action action, State next = Start) {
    table.at[state][byteClass] = Transition{static_cast<uint8_t>(next), action};
}

// Where a value may begin: after ":", after "," in an array, after "[".
constexpr void valueStarts(TransitionTable& table, State state) {
    // A value's first byte: a container opens at once, a quote starts a string, a number's first
    // byte is kept as token text, and a literal's first letter is tracked only by state.
    on(table, state, CLeftBrace, BeginObject);
    on(table, state, CLeftBracket, BeginArray);
    on(table, state, CQuote, Move, InString);
    on(table, state, CMinus, Append, Minus);
    on(table, state, CZero, Append, Zero);
    on(table, state, CDigit, Append, IntegerDigits);
    on(table, state, CLowerT, Move, T);
    on(table, state, CLowerF, Move, F);
    on(table, state, CLowerN, Move, N);
}

// Where a number may end.
constexpr void numberEnds(TransitionTable& table, State state) {
    // A number is known to be whole only when a byte after it arrives. Space and white end it and
    // leave it pending in AfterValue; a comma or closing bracket ends it and delivers it in the
    // same step.
    on(table, state, CSpace, EndNumber);
    on(table, state, CWhite, EndNumber);
    on(table, state, CComma, Comma);
    on(table, state, CRightBrace, EndObject);
    on(table, state, CRightBracket, EndArray);
}

constexpr void digits(TransitionTable& table, State state, State next) {
    on(table, state, CZero, Append, next);
    on(table, state, CDigit, Append, next);
}

constexpr void exponentMark(TransitionTable& table, State state) {
    on(table, state, CLowerE, Append, ExponentStart);
    on(table, state, CUpperE, Append, ExponentStart);
}

constexpr void hexDigits(TransitionTable& table, State state, Action action, State next) {
    // The ten classes that together cover 0 to 9, a to f and A to F.
    const ByteClass hex[] = {CZero, CDigit, CLowerA, CLowerB, CLowerC, CLowerD, CLowerE, CLowerF, CUpperHex, CUpperE};
    for (ByteClass byteClass : hex) on(table, state, byteClass, action, next);
}

constexpr TransitionTable buildTransitions() {
    TransitionTable table{};

    // Space and white between tokens.
    for (State state : {Start, AfterValue, ObjectOpen, KeyExpected, ColonExpected, ValueExpected, ArrayOpen}) {
        // Space and white keep the state between tokens. Number states handle them through
        // numberEnds, and InString rejects them unless the option allows them.
        on(table, state, CSpace, Move, state);
        on(table, state, CWhite, Move, state);
    }
    // The tokenizer takes either kind of root; a listener may still refuse an array.
    on(table, Start, CLeftBrace, BeginObject);
    on(table, Start, CLeftBracket, BeginArray);
    // "}" right after "{" gives an empty object. KeyExpected has no such entry, so a trailing
    // comma in an object rejects.
    on(table, ObjectOpen, CRightBrace, EndObject);
    on(table, ObjectOpen, CQuote, Move, InString);
    // Keys and string values share InString; feed tells them apart by the mode on top of m_modes
    // when the quote closes.
    on(table, KeyExpected, CQuote, Move, InString);
    on(table, ColonExpected, CColon, Colon);
    valueStarts(table, ValueExpected);
    valueStarts(table, ArrayOpen);
    on(table, ArrayOpen, CRightBracket, EndArray);
    // Whether a comma or closing bracket fits the open container is checked in feed against
    // m_modes, not by this table.
    on(table, AfterValue, CComma, Comma);
    on(table, AfterValue, CRightBrace, EndObject);
    on(table, AfterValue, CRightBracket, EndArray);

    // Strings: white and control bytes must be escaped.
    for (int byteClass = 0; byteClass < ClassCount; ++byteClass)
        if (byteClass != CWhite && byteClass != CControl)
            on(table, InString, static_cast<ByteClass>(byteClass), Append, InString);
    // These two override the Append that the loop just set for the quote and the backslash, so
    // they must come after it.
    on(table, InString, CQuote, CloseString);
    on(table, InString, CBackslash, Move, Escape);
    for (ByteClass escaped : {CQuote, CBackslash, CSlash, CLowerB, CLowerF, CLowerN, CLowerR, CLowerT})
        on(table, Escape, escaped, EscapedByte);
    on(table, Escape, CLowerU, Move, Hex1);
    hexDigits(table, Hex1, HexDigit, Hex2);
    hexDigits(table, Hex2, HexDigit, Hex3);
    hexDigits(table, Hex3, HexDigit, Hex4);
    // The fourth digit's next state is chosen by finishCodeUnit, not by this entry.
    hexDigits(table, Hex4, LastHexDigit, InString);
    on(table, LowSurrogateBackslash, CBackslash, Move, LowSurrogateU);
    // A high surrogate's partner goes through the same four hex states; a nonzero m_highSurrogate
    // tells finishCodeUnit to pair the two.
    on(table, LowSurrogateU, CLowerU, Move, Hex1);

    // Numbers.
    on(table, Minus, CZero, Append, Zero);
    on(table, Minus, CDigit, Append, IntegerDigits);
    // Zero takes only a point or an end: a further digit ("01") and a direct exponent ("0e1") both
    // reject.
    on(table, Zero, CPoint, Append, FractionStart);
    numberEnds(table, Zero);
    digits(table, IntegerDigits, IntegerDigits);
    on(table, IntegerDigits, CPoint, Append, FractionStart);
    exponentMark(table, IntegerDigits);
    numberEnds(table, IntegerDigits);
    digits(table, FractionStart, FractionDigits);
    exponentMark(table, FractionStart);
    // FractionStart may end the number, so "1." is accepted.
    numberEnds(table, FractionStart);
    digits(table, FractionDigits, FractionDigits);
    exponentMark(table, FractionDigits);
    numberEnds(table, FractionDigits);
    // ExponentStart and ExponentSign have no numberEnds, so "1e" and "1e+" reject.
    on(table, ExponentStart, CPlus, Append, ExponentSign);
    on(table, ExponentStart, CMinus, Append, ExponentSign);
    digits(table, ExponentStart, ExponentDigits);
    digits(table, ExponentSign, ExponentDigits);
    digits(table, ExponentDigits, ExponentDigits);
    numberEnds(table, ExponentDigits);

    // Literals, spelled exactly.
    on(table, T, CLowerR, Move, Tr);
    on(table, Tr, CLowerU, Move, Tru);
    on(table, Tru, CLowerE, EndTrue);
    on(table, F, CLowerA, Move, Fa);
    on(table, Fa, CLowerL, Move, Fal);
    on(table, Fal, CLowerS, Move, Fals);
    on(table, Fals, CLowerE, EndFalse);
    on(table, N, CLowerU, Move, Nu);
    on(table, Nu, CLowerL, Move, Nul);
    on(table, Nul, CLowerL, EndNull);
    return table;
}

// Both tables are computed at compile time.
constexpr std::array<uint8_t, 256> kByteClasses = buildByteClasses();
constexpr TransitionTable kTransitions = buildTransitions();

// Bytes that a string takes as they are: no quote, backslash, white or control byte.
constexpr std::array<bool, 256> buildPlainStringBytes() {
    std::array<bool, 256> plain{};
    const std::array<uint8_t, 256> classes = buildByteClasses();
    for (int byte = 0; byte < 256; ++byte) {
        const uint8_t byteClass = classes[byte];
        // Kept in step with the InString row: these are exactly the bytes it appends, so
        // feed(bytes) may copy runs of them without looking up a transition.
        plain[byte] = byteClass != CQuote && byteClass != CBackslash && byteClass != CWhite && byteClass != CControl;
    }
    return plain;
}

constexpr std::array<bool, 256> kPlainStringBytes = buildPlainStringBytes();

// Relies on Minus through ExponentDigits being contiguous in State.
bool isNumberState(uint8_t state) { return state >= Minus && state <= ExponentDigits; }

// Only called on bytes the table accepted as hex digits, so three ranges suffice: '9' and below,
// lowercase, and the rest uppercase.
uint32_t hexValue(unsigned char byte) {
    if (byte <= '9') return byte - '0';
    if (byte >= 'a') return byte - 'a' + 10;
    return byte - 'A' + 10;
}

// Maps the letter of a short escape to its byte; the quote, backslash and slash stand for
// themselves.
char unescaped(unsigned char byte) {
    switch (byte) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return static_cast<char>(byte);  // quote, backslash, slash
    }
}

// An optional "-" and decimal digits, saturated at the 64-bit limits.
int64_t integerFromDigits(const char* text, size_t length) {
    const bool negative = length && text[0] == '-';
    // A negative number may reach 2^63, one more than the positive limit.
    const uint64_t limit =
        negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    for (size_t i = negative ? 1 : 0; i < length; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Saturates before magnitude * 10 + digit could pass limit. Example: "9223372036854775808"
        // reaches 922337203685477580 before its last digit 8, and (limit - 8) / 10 is
        // 922337203685477579, so it answers INT64_MAX. With a leading "-", limit is 2^63, the test
        // passes, and magnitude ends equal to limit.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<int64_t>(magnitude);
    // -2^63 cannot be negated as an int64_t.
    return magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
}

// strtod with the point replaced by the decimal point of the current locale.
double realFromText(const char* text, size_t length) {
    // Copied so it can be edited and passed to strtod zero-terminated. Example: "1.5" under a
    // locale whose decimal point is "," becomes "1,5".
    std::string localized(text, length);
    const size_t point = localized.find('.');
    if (point != std::string::npos) {
        const char* decimalPoint = std::localeconv()->decimal_point;
        // An absent or empty decimal point falls back to ".".
        localized.replace(point, 1, decimalPoint && *decimalPoint ? decimalPoint : ".");
    }
    // strtod answers plus or minus HUGE_VAL, an infinity, for a value out of range.
    return std::strtod(localized.c_str(), nullptr);
}

}  // namespace

// m_token's size is the buffer's capacity, and m_tokenLength counts the bytes in use.
JSONTokenizer::JSONTokenizer(JSONTokenListener& listener, const JSONParseOptions& options)
    : m_listener(listener), m_options(options), m_state(Start), m_token(kInitialTokenCapacity) {
    // Reserved at the limit, so pushMode never reallocates. Done at the bottom is what topMode
    // sees outside every container, so a comma, colon or key there rejects.
    m_modes.reserve(kModeStackLimit);
    m_modes.push_back(Mode::Done);
}

// AfterValue with only Done left means the root container has closed. Its bracket already
// delivered any pending value, so nothing is held back.
bool JSONTokenizer::complete() const { return m_state == AfterValue && m_modes.size() == 1; }

bool JSONTokenizer::feed(unsigned char byte) {
    const uint8_t byteClass = kByteClasses[byte];
    // The option is checked before the table, whose InString row rejects white and control bytes.
    if (m_state == InString && (byteClass == CControl || byteClass == CWhite) && m_options.acceptRawControlBytes) {
        appendToken(static_cast<char>(byte));
        return true;
    }
    const Transition transition = kTransitions.at[m_state][byteClass];
    switch (transition.action) {
    case Reject: return false;
    case Move: m_state = transition.next; return true;
    case Append:
        appendToken(static_cast<char>(byte));
        m_state = transition.next;
        return true;
    case HexDigit:
        m_codeUnit = m_codeUnit * 16 + hexValue(byte);
        m_state = transition.next;
        return true;
    // Digits are taken most significant first. Example: "00e9" gives 0, 0 and 0xE after three
    // digits, then 0xE * 16 + 9 = 0xE9 at the fourth.
    case LastHexDigit: m_codeUnit = m_codeUnit * 16 + hexValue(byte); return finishCodeUnit();
    case EscapedByte:
        appendToken(unescaped(byte));
        m_state = InString;
        return true;
    case BeginObject:
        // A new object waits for a key. The depth limit is checked before the listener hears of
        // the container, so a document nested too deeply rejects at that bracket.
        if (!pushMode(Mode::Key)) return false;
        m_listener.objectStart();
        m_state = ObjectOpen;
        return true;
    case BeginArray:
        if (!pushMode(Mode::Array)) return false;
        m_listener.arrayStart();
        m_state = ArrayOpen;
        return true;
    case EndObject: {
        // A number ended directly by "}" is still in a number state and not yet marked pending;
        // marking it makes deliverPending report it before objectEnd.
        if (isNumberState(m_state)) m_pending = Pending::Number;
        deliverPending();
        // "}" right after "{" closes an object that is still waiting for its first key.
        const Mode expected = m_state == ObjectOpen ? Mode::Key : Mode::Object;
        if (topMode() != expected) return false;
        m_modes.pop_back();
        m_listener.objectEnd();
        m_state = AfterValue;
        return true;
    }
    case EndArray:
        if (isNumberState(m_state)) m_pending = Pending::Number;
        deliverPending();
        if (topMode() != Mode::Array) return false;
        m_modes.pop_back();
        m_listener.arrayEnd();
        m_state = AfterValue;
        return true;
    case Comma:
        if (isNumberState(m_state)) m_pending = Pending::Number;
        deliverPending();
        // In an object a comma asks for the next key, and in an array for the next value. Outside
        // both (Done) it rejects.
        if (topMode() == Mode::Object) {
            m_modes.back() = Mode::Key;
            m_state = KeyExpected;
            return true;
        }
        if (topMode() == Mode::Array) {
            m_state = ValueExpected;
            return true;
        }
        return false;
    case Colon:
        // A colon is valid only after a member name. It switches the object to wanting a value, so
        // the next closed string is delivered as a value.
        if (topMode() != Mode::Key) return false;
        m_modes.back() = Mode::Object;
        m_state = ValueExpected;
        return true;
    case CloseString:
        // Key on top means the string was a member name: after "{" or a comma in an object, the
        // mode stays Key until the colon.
        if (topMode() == Mode::Key) {
            m_listener.key(m_token.data(), m_tokenLength);
            m_state = ColonExpected;
        } else {
            m_listener.stringValue(m_token.data(), m_tokenLength);
            m_state = AfterValue;
        }
        // The buffer keeps its size; only the length resets.
        clearToken();
        return true;
    case EndNumber:
        // Space or white after a number leaves it pending; the comma or closing bracket that
        // follows in AfterValue delivers it.
        m_pending = Pending::Number;
        m_state = AfterValue;
        return true;
    case EndTrue:
        m_pending = Pending::True;
        m_state = AfterValue;
        return true;
    case EndFalse:
        m_pending = Pending::False;
        m_state = AfterValue;
        return true;
    case EndNull:
        m_pending = Pending::Null;
        m_state = AfterValue;
        return true;
    }
    return false;
}

size_t JSONTokenizer::feed(const char* bytes, size_t length) {
    size_t taken = 0;
    while (taken < length) {
        // Copies the run of plain string bytes in one step, then lets feed(byte) handle the quote,
        // backslash, white or control byte that stopped it.
        if (m_state == InString) {
            size_t end = taken;
            while (end < length && kPlainStringBytes[static_cast<unsigned char>(bytes[end])]) ++end;
            appendToken(bytes + taken, end - taken);
            taken = end;
            // The input ended inside the string. The state stays InString, so a later call
            // continues the same string.
            if (taken == length) break;
        }
        // A rejected byte is not counted, so taken is the offset of the first bad byte.
        if (!feed(static_cast<unsigned char>(bytes[taken]))) break;
        ++taken;
    }
    return taken;
}

bool JSONTokenizer::pushMode(Mode mode) {
    // Checked before the push, so m_modes never grows past the reserve made in the constructor.
    if (m_modes.size() >= kModeStackLimit) return false;
    m_modes.push_back(mode);
    return true;
}

void JSONTokenizer::appendToken(char byte) {
    // When the buffer is full its size doubles, for example from 3500 to 7000.
    if (m_tokenLength == m_token.size()) m_token.resize(m_token.size() * 2);
    m_token[m_tokenLength++] = byte;
}

void JSONTokenizer::appendToken(const char* bytes, size_t length) {
    if (!length) return;
    size_t capacity = m_token.size();
    while (capacity - m_tokenLength < length) capacity *= 2;
    if (capacity != m_token.size()) m_token.resize(capacity);
    std::memcpy(m_token.data() + m_tokenLength, bytes, length);
    m_tokenLength += length;
}

void JSONTokenizer::appendCodePoint(uint32_t codePoint) {
    // UTF-8 in one to four bytes. Example: 0xE9 is below 0x800 and gives 0xC3 0xA9. Code point
    // zero gives a zero byte.
    if (codePoint < 0x80) {
        appendToken(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        appendToken(static_cast<char>(0xC0 | (codePoint >> 6)));
        appendToken(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        appendToken(static_cast<char>(0xE0 | (codePoint >> 12)));
        appendToken(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        appendToken(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        appendToken(static_cast<char>(0xF0 | (codePoint >> 18)));
        appendToken(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        appendToken(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        appendToken(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// A complete \uXXXX: a character, the first half of a surrogate pair, or its second.
bool JSONTokenizer::finishCodeUnit() {
    const uint32_t unit = m_codeUnit;
    // Reset first, so the next escape's digits start from zero whichever branch returns.
    m_codeUnit = 0;
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (m_highSurrogate) {
        if (!low) return false;
        appendCodePoint(0x10000 + ((m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
        m_highSurrogate = 0;
        m_state = InString;
        return true;
    }
    if (high) {
        m_highSurrogate = unit;
        m_state = LowSurrogateBackslash;
        return true;
    }
    // A low surrogate without a high one before it rejects.
    if (low) return false;
    appendCodePoint(unit);
    m_state = InString;
    return true;
}

void JSONTokenizer::deliverPending() {
    const Pending pending = m_pending;
    // Cleared before the listener call, so each pending value is delivered at most once.
    m_pending = Pending::None;
    switch (pending) {
    case Pending::None: break;
    case Pending::Number: deliverNumber(); break;
    case Pending::True: m_listener.booleanValue(true); break;
    case Pending::False: m_listener.booleanValue(false); break;
    case Pending::Null: m_listener.nullValue(); break;
    }
}

void JSONTokenizer::deliverNumber() {
    const char* text = m_token.data();
    const size_t length = m_tokenLength;
    // clearToken only resets the length, and nothing is appended before the listener returns, so
    // text stays valid for the conversion.
    clearToken();
    bool real = false;
    // Any '.', 'e' or 'E' makes a real: "1." and "1e5" are reals, "-12" is an integer.
    for (size_t i = 0; i < length; ++i)
        if (text[i] == '.' || text[i] == 'e' || text[i] == 'E') real = true;
    if (real)
        m_listener.realValue(realFromText(text, length));
    else
        m_listener.integerValue(integerFromDigits(text, length));
}
