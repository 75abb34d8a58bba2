// Text comparison and formatting helpers.
#include <cstdio>
#include <vector>

#include "frame/utf16_win.h"
#include "shared_host.h"

namespace {

// Decodes one code point from UTF-8; a malformed byte stands for itself.
char32_t next_code_point(const unsigned char*& p) {
    unsigned char c = *p++;
    // Lead bytes give the count of continuation bytes: C0 to DF one, F0 to F7 three, other bytes
    // from E0 up two; a continuation byte (80 to BF) met first has none and is answered as is.
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c < 0x80 || extra == 0) return c;
    // The lead byte keeps only its payload bits: for C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29
    // gives U+00E9.
    char32_t value = c & (0x3F >> extra);
    // All continuation bytes are checked before any is consumed, so a short sequence yields its
    // lead byte alone, and the check stops at the string's NUL without reading past it.
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return c;
    }
    for (int i = 0; i < extra; ++i) value = value << 6 | (*p++ & 0x3F);
    return value;
}

// Simple lower-case folding through the system's table for the BMP.
char32_t fold(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c > 0xFFFF) return c;
    wchar_t w = static_cast<wchar_t>(c);
    CharLowerBuffW(&w, 1);
    return w;
}

}  // namespace

int stricmp_utf8(const char* a, const char* b) {
    auto* p = reinterpret_cast<const unsigned char*>(a);
    auto* q = reinterpret_cast<const unsigned char*>(b);
    for (;;) {
        // A string that ends first sorts first; both ending at once means equal.
        if (*p == 0 || *q == 0) return (*p != 0) - (*q != 0);
        char32_t x = fold(next_code_point(p)), y = fold(next_code_point(q));
        if (x != y) return x < y ? -1 : 1;
    }
}

int uStringCompare(const char* a, const char* b) {
    std::wstring x = utf8_to_wide(a), y = utf8_to_wide(b);
    int r = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, x.c_str(), static_cast<int>(x.size()), y.c_str(),
                           static_cast<int>(y.size()));
    // CompareStringW answers 1, 2 or 3 for less, equal or greater, so subtracting CSTR_EQUAL gives
    // -1, 0 or 1; a failed call (0) counts as equal.
    return r == 0 ? 0 : r - CSTR_EQUAL;
}

void uPrintfV(string_sink& out, const char* format, va_list args) {
    va_list copy;
    // The measuring vsnprintf consumes the list it gets, so it is given a copy and the second call
    // uses the original.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return;
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.add_string(buffer.data(), static_cast<size_t>(n));
}
