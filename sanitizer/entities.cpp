#include "sanitizer/entities.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "text/ascii.h"

namespace sanitizer {
namespace {

struct Entry {
  std::string_view name;
  std::string_view decoded;
};

constexpr Entry kEntries[] = {
#include "sanitizer/entities_table.inc"
};

constexpr size_t kLongestName = [] {
  size_t longest = 0;
  for (const Entry& e : kEntries) longest = std::max(longest, e.name.size());
  return longest;
}();

NamedReference referenceOf(const Entry& e) {
  return {e.name.size(), e.decoded, e.name.back() == ';'};
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) { return ascii::hexValue(c) >= 0; }
bool isAlnum(unsigned char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Numeric references to 0x80..0x9F name the Windows-1252 characters at those
// places; 0 marks the five places that code page leaves empty.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// `text` follows "&#". Returns the bytes used after the '#'; 0 when no digit
// follows, so that the "&#" (and an "x") stay as written.
size_t appendNumericReference(std::string_view text, std::string& out) {
  size_t i = 0;
  bool hex = false;
  if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  }
  const size_t digitsStart = i;
  // Saturates just past the largest code point, so long digit runs stay
  // cheap and still read as out of range.
  constexpr char32_t kTooLarge = 0x110000;
  char32_t value = 0;
  while (i < text.size()) {
    const unsigned char c = text[i];
    if (hex ? !isHexDigit(c) : !isDigit(c)) break;
    value = value * (hex ? 16 : 10) + (hex ? ascii::hexValue(c) : c - '0');
    if (value > kTooLarge) value = kTooLarge;
    ++i;
  }
  if (i == digitsStart) return 0;
  if (i < text.size() && text[i] == ';') ++i;

  if (value == 0 || value >= kTooLarge || (value >= 0xD800 && value <= 0xDFFF)) {
    value = 0xFFFD;
  } else if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80]) {
    value = kWindows1252[value - 0x80];
  }
  appendUtf8(out, value);
  return i;
}

}  // namespace

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

// Exact names are found by hashing: every reference the engine writes is
// decoded again by the sanitizer, so this look-up is a hot one.
constexpr uint32_t nameHash(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (const char c : name) {
    h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return h;
}

constexpr size_t kHashSlots = 4096;  // a power of two, under 60% full
constexpr uint16_t kNoEntry = 0xFFFF;
static_assert(std::size(kEntries) < kHashSlots * 6 / 10);

// Index into kEntries of each name, at its hash slot or the first free one
// after it.
constexpr std::array<uint16_t, kHashSlots> kByHash = [] {
  std::array<uint16_t, kHashSlots> slots{};
  for (uint16_t& slot : slots) slot = kNoEntry;
  for (size_t k = 0; k < std::size(kEntries); ++k) {
    size_t at = nameHash(kEntries[k].name) & (kHashSlots - 1);
    while (slots[at] != kNoEntry) at = (at + 1) & (kHashSlots - 1);
    slots[at] = static_cast<uint16_t>(k);
  }
  return slots;
}();

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

NamedReference findNamedReference(std::string_view name) {
  if (name.size() > kLongestName) return {};
  for (size_t at = nameHash(name) & (kHashSlots - 1); kByHash[at] != kNoEntry;
       at = (at + 1) & (kHashSlots - 1)) {
    const Entry& e = kEntries[kByHash[at]];
    if (sameName(e.name, name)) return referenceOf(e);
  }
  return {};
}

NamedReference longestNamedReference(std::string_view text) {
  // Narrow a range of sorted names one byte at a time: after k bytes it holds
  // the names that begin with text[0..k), and the name equal to that prefix,
  // if there is one, sorts first in it.
  const Entry* lo = std::begin(kEntries);
  const Entry* hi = std::end(kEntries);
  const Entry* best = nullptr;
  const size_t limit = std::min(text.size(), kLongestName);
  for (size_t k = 0; k < limit && lo != hi; ++k) {
    const char c = text[k];
    lo = std::partition_point(lo, hi, [&](const Entry& e) {
      return e.name.size() <= k || e.name[k] < c;
    });
    hi = std::partition_point(lo, hi, [&](const Entry& e) {
      return e.name[k] == c;
    });
    if (lo != hi && lo->name.size() == k + 1) best = lo;
  }
  return best ? referenceOf(*best) : NamedReference{};
}

size_t appendCharacterReference(std::string_view text, ReferenceContext context,
                                std::string& out) {
  if (text.empty()) return 0;
  if (text[0] == '#') {
    const size_t used = appendNumericReference(text.substr(1), out);
    return used ? used + 1 : 0;
  }
  if (!isAlnum(text[0])) return 0;

  // The whole name: the letters and digits after '&', with the ';' that
  // follows them. No name in the table is longer, so when it is there it
  // is also the longest one that prefixes the text.
  size_t end = 0;
  while (end < text.size() && end <= kLongestName && isAlnum(text[end])) ++end;
  if (end < text.size() && text[end] == ';') {
    const NamedReference ref = findNamedReference(text.substr(0, end + 1));
    if (ref.length) {
      out += ref.decoded;
      return ref.length;
    }
  }

  if (context == ReferenceContext::Text) {
    const NamedReference ref = longestNamedReference(text.substr(0, end));
    if (ref.length) out += ref.decoded;
    return ref.length;
  }

  // Attribute values take only a whole name.
  if (end < text.size() && text[end] == '=') return 0;
  const NamedReference ref = findNamedReference(text.substr(0, end));
  if (ref.length && !ref.semicolon) {
    out += ref.decoded;
    return ref.length;
  }
  return 0;
}

}  // namespace sanitizer
