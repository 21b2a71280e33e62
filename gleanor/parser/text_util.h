#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gleanor {

// Returns true when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view s);

// Copies the text into `out`, replacing every maximal ill-formed subsequence
// with U+FFFD and dropping a leading byte-order mark.
void sanitizeUtf8(std::string_view in, std::string& out);

// Decodes one code point at `pos`; invalid bytes decode as U+FFFD of width 1.
// Returns the width in bytes (0 at the end of the text).
int decodeUtf8(std::string_view s, size_t pos, char32_t* cp);

void appendUtf8(std::string& out, char32_t cp);

// Unicode White_Space property.
bool isUnicodeSpace(char32_t cp);

// Removes leading and trailing Unicode white space.
std::string_view trimUnicodeSpace(std::string_view s);

// Simple lower-case mapping (ASCII, Latin, Greek, Cyrillic, Armenian and
// full-width Latin letters); other code points are kept as they are.
char32_t lowerCodePoint(char32_t cp);
std::string lowerUnicode(std::string_view s);
void appendLowerUnicode(std::string& out, std::string_view s);

inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
std::string asciiLower(std::string_view s);
bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace gleanor
