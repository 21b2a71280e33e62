/*
 * Validates, repairs, decodes, trims and lower-cases UTF-8 held as plain bytes. sequenceLength
 * holds the rules for a well-formed sequence; validation, repair and decoding call it for
 * non-ASCII bytes, while trimming and lower-casing reach it through decodeUtf8. No state is kept
 * between calls, and trimming returns a view into the caller's bytes, which must outlive it.
 */
#include "text_util.h"

#include <cstring>

namespace gleanor {

namespace {

// Length of the well-formed sequence starting at `i`, or 0 when it is
// ill-formed; `bad` receives the length of the maximal ill-formed prefix.
inline size_t sequenceLength(const unsigned char* p, size_t n, size_t i, size_t* bad) {
  unsigned char c = p[i];
  if (c < 0x80) return 1;
  size_t need;
  // These bounds apply to the second byte. They are narrowed for E0 and F0 to refuse overlong
  // forms, for ED to refuse surrogates, and for F4 to refuse values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only begin overlong forms, so they fall to the last branch with stray
  // continuation bytes and F5 to FF.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    *bad = 1;
    return 0;
  }
  size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= n) break;
    unsigned char b = p[i + k];
    if (b < lo || b > hi) break;
    // From the third byte on, the full continuation range applies again.
    lo = 0x80;
    hi = 0xBF;
  }
  // On a break, k is the number of bytes accepted so far. For E2 82 41 it stops at 2, so the
  // ill-formed prefix is two bytes and 41 is read afresh.
  if (k > need) return need + 1;
  *bad = k;
  return 0;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      // Skip ASCII eight bytes at a time.
      while (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        // A set high bit in any of the eight bytes ends the fast loop, whatever the byte order;
        // the byte loop below then finds the exact position.
        if (w & 0x8080808080808080ull) break;
        i += 8;
      }
      while (i < n && p[i] < 0x80) ++i;
      continue;
    }
    // The common case of CJK text: a well-formed three-byte sequence.
    if (i + 2 < n && p[i] >= 0xE1 && p[i] <= 0xEC && (p[i + 1] & 0xC0) == 0x80 &&
        (p[i + 2] & 0xC0) == 0x80) {
      // Lead bytes E1 to EC have no narrowed second-byte range, so two plain continuation bytes
      // are proof enough.
      i += 3;
      continue;
    }
    size_t bad = 0;
    size_t len = sequenceLength(p, n, i, &bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void sanitizeUtf8(std::string_view in, std::string& out) {
  if (in.size() >= 3 && static_cast<unsigned char>(in[0]) == 0xEF &&
      static_cast<unsigned char>(in[1]) == 0xBB && static_cast<unsigned char>(in[2]) == 0xBF)
    in.remove_prefix(3);
  // The output is emptied before the input is read, so `in` must not view the buffer of `out`.
  out.clear();
  out.reserve(in.size());
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  // `run` marks the start of the well-formed stretch not yet copied; it is appended in one piece
  // when a bad sequence or the end is reached.
  size_t n = in.size(), i = 0, run = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    size_t bad = 0;
    size_t len = sequenceLength(p, n, i, &bad);
    if (len) {
      i += len;
      continue;
    }
    out.append(in.data() + run, i - run);
    out.append("\xEF\xBF\xBD");
    i += bad;
    run = i;
  }
  out.append(in.data() + run, n - run);
}

int decodeUtf8(std::string_view s, size_t pos, char32_t* cp) {
  if (pos >= s.size()) {
    *cp = 0xFFFD;
    // Width 0 does not advance, so a loop adding the width must test for the end itself.
    return 0;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  unsigned char c = p[pos];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  size_t bad = 0;
  size_t len = sequenceLength(p, s.size(), pos, &bad);
  if (len == 0) {
    *cp = 0xFFFD;
    // Only one byte is consumed, not the whole bad prefix: E2 82 41 decodes as U+FFFD, U+FFFD,
    // 'A', where sanitizeUtf8 writes a single U+FFFD before the 'A'.
    return 1;
  }
  char32_t v;
  // The lead byte supplies the top bits and each continuation byte six more: E2 82 AC gives 0x2000
  // | 0x80 | 0x2C = U+20AC.
  if (len == 2)
    v = ((c & 0x1F) << 6) | (p[pos + 1] & 0x3F);
  else if (len == 3)
    v = ((c & 0x0F) << 12) | ((p[pos + 1] & 0x3F) << 6) | (p[pos + 2] & 0x3F);
  else
    v = ((c & 0x07) << 18) | ((p[pos + 1] & 0x3F) << 12) | ((p[pos + 2] & 0x3F) << 6) |
        (p[pos + 3] & 0x3F);
  *cp = v;
  return static_cast<int>(len);
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool isUnicodeSpace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trimUnicodeSpace(std::string_view s) {
  size_t b = 0;
  while (b < s.size()) {
    char32_t cp;
    int w = decodeUtf8(s, b, &cp);
    if (!isUnicodeSpace(cp) || (cp == 0xFFFD)) break;
    b += w;
  }
  size_t e = s.size();
  while (e > b) {
    // Step back to the start of the last code point.
    size_t k = e - 1;
    // A code point has at most four bytes, so the step back stops there, and never goes before
    // `b`. Comparing with b + 4 first keeps the unsigned subtraction from wrapping.
    size_t limit = e >= b + 4 ? e - 4 : b;
    while (k > limit && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
    char32_t cp;
    int w = decodeUtf8(s, k, &cp);
    if (k + static_cast<size_t>(w) != e) break;  // ill-formed tail: not white space
    if (!isUnicodeSpace(cp)) break;
    e = k;
  }
  return s.substr(b, e - b);
}

char32_t lowerCodePoint(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  // Capitals are even here and the small letter follows, so setting the low bit maps 0x100 to
  // 0x101 and leaves 0x101 alone.
  if (c >= 0x100 && c <= 0x137) return c | 1;
  // Here the capitals are odd instead: 0x139 becomes 0x13A, while even values stay.
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  // 0x482 to 0x489 are a sign and combining marks, which have no case.
  if (c >= 0x460 && c <= 0x4FF && !(c >= 0x482 && c <= 0x489)) {
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c + 1 : c;
    return c | 1;
  }
  if (c >= 0x531 && c <= 0x556) return c + 48;
  if (c >= 0x1E00 && c <= 0x1EFF) return c | 1;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
  return c;
}

void appendLowerUnicode(std::string& out, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(asciiLower(static_cast<char>(c)));
      ++i;
      continue;
    }
    char32_t cp;
    int w = decodeUtf8(s, i, &cp);
    char32_t lower = lowerCodePoint(cp);
    // Unchanged code points are copied as source bytes, so an ill-formed byte passes through as it
    // is instead of turning into an encoded U+FFFD.
    if (lower == cp)
      out.append(s.data() + i, w);
    else
      appendUtf8(out, lower);
    i += w;
  }
}

std::string lowerUnicode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendLowerUnicode(out, s);
  return out;
}

std::string asciiLower(std::string_view s) {
  std::string out(s);
  // Bytes from 0x80 up are left alone, so multi-byte sequences stay intact.
  for (char& c : out) c = asciiLower(c);
  return out;
}

bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

}  // namespace gleanor
