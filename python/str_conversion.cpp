#include "str_conversion.h"

#include <utf8proc.h>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorbel_python {
namespace {

#if defined(__SSE2__)
inline __m128i load16(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
#endif

// Sixteen characters of `units` (UCS-1, -2 or -4), when all are ASCII, as
// their bytes at `out`. Returns false, writing nothing, otherwise.
template <typename Unit>
inline bool asciiBlockOf(const Unit* units, char* out) {
#if defined(__SSE2__)
  if constexpr (sizeof(Unit) == 1) {
    const __m128i v = load16(units);
    if (_mm_movemask_epi8(v) != 0) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    return true;
  } else if constexpr (sizeof(Unit) == 2) {
    const __m128i a = load16(units);
    const __m128i b = load16(units + 8);
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i any = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    return true;
  } else {
    const __m128i a = load16(units);
    const __m128i b = load16(units + 4);
    const __m128i c = load16(units + 8);
    const __m128i d = load16(units + 12);
    const __m128i high = _mm_set1_epi32(static_cast<int>(0xFFFFFF80u));
    const __m128i any =
        _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    return true;
  }
#else
  (void)units;
  (void)out;
  return false;
#endif
}

// The UTF-8 form of `n` characters at `units` into `out`, which has room
// for four bytes a character; a surrogate from U+DC80 to U+DCFF is the byte
// it escapes. Returns the bytes written, or SIZE_MAX at any other surrogate.
template <typename Unit>
size_t encode(const Unit* units, size_t n, char* out) {
  char* w = out;
  size_t i = 0;
  while (i < n) {
    if (n - i >= 16 && asciiBlockOf(units + i, w)) {
      i += 16;
      w += 16;
      continue;
    }
    const uint32_t c = units[i++];
    if (c < 0x80) {
      *w++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *w++ = static_cast<char>(0xC0 | (c >> 6));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (c < 0xDC80 || c > 0xDCFF) return SIZE_MAX;
      *w++ = static_cast<char>(c - 0xDC00);
    } else if (c < 0x10000) {
      *w++ = static_cast<char>(0xE0 | (c >> 12));
      *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *w++ = static_cast<char>(0xF0 | (c >> 18));
      *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return static_cast<size_t>(w - out);
}

// The largest byte of `bytes`, and how many of them are not continuation
// bytes (0x80 to 0xBF): for valid UTF-8, the number of characters.
struct Survey {
  unsigned char largest = 0;
  size_t characters = 0;
};

Survey survey(const unsigned char* p, size_t n) {
  Survey s;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i lastContinuation = _mm_set1_epi8(static_cast<char>(0xBF));
  __m128i largest = zero;
  // Leads counted per lane, summed up before a lane can pass 255.
  __m128i leads = zero;
  __m128i sums = zero;
  int blocks = 0;
  for (; n - i >= 16; i += 16) {
    const __m128i v = load16(p + i);
    largest = _mm_max_epu8(largest, v);
    // As signed bytes, continuation bytes are the ones at or below 0xBF;
    // a lead is -1 in the comparison.
    leads = _mm_sub_epi8(leads, _mm_cmpgt_epi8(v, lastContinuation));
    if (++blocks == 255) {
      sums = _mm_add_epi64(sums, _mm_sad_epu8(leads, zero));
      leads = zero;
      blocks = 0;
    }
  }
  sums = _mm_add_epi64(sums, _mm_sad_epu8(leads, zero));
  alignas(16) uint64_t halves[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(halves), sums);
  s.characters = static_cast<size_t>(halves[0] + halves[1]);
  alignas(16) unsigned char lanes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), largest);
  for (const unsigned char lane : lanes) s.largest = lane > s.largest ? lane : s.largest;
#endif
  for (; i < n; ++i) {
    if (p[i] > s.largest) s.largest = p[i];
    if (p[i] < 0x80 || p[i] > 0xBF) ++s.characters;
  }
  return s;
}

// Sixteen ASCII bytes at `p` as characters at `w`.
template <typename Out>
inline void widenBlock(const unsigned char* p, Out* w) {
#if defined(__SSE2__)
  const __m128i v = load16(p);
  if constexpr (sizeof(Out) == 1) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
  } else {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(v, zero);
    const __m128i high = _mm_unpackhi_epi8(v, zero);
    if constexpr (sizeof(Out) == 2) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), high);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi16(low, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 4), _mm_unpackhi_epi16(low, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpacklo_epi16(high, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 12), _mm_unpackhi_epi16(high, zero));
    }
  }
#else
  for (int k = 0; k < 16; ++k) w[k] = static_cast<Out>(p[k]);
#endif
}

// `n` bytes of UTF-8 at `p` as characters at `w`. Every character written
// takes one byte that is not a continuation byte, so `w` needs room for
// survey()'s count only. Returns the characters written, or SIZE_MAX at
// bytes that are not UTF-8 (an overlong form, a surrogate, past U+10FFFF, a
// cut sequence).
template <typename Out>
size_t decode(const unsigned char* p, size_t n, Out* out) {
  const unsigned char* const end = p + n;
  Out* w = out;
  while (p < end) {
    if (end - p >= 16) {
#if defined(__SSE2__)
      if (_mm_movemask_epi8(load16(p)) == 0) {
        widenBlock(p, w);
        p += 16;
        w += 16;
        continue;
      }
#endif
    }
    const unsigned c = *p;
    if (c < 0x80) {
      *w++ = static_cast<Out>(c);
      ++p;
      continue;
    }
    // The library's own decoder, as strict as Python's.
    utf8proc_int32_t cp;
    const utf8proc_ssize_t length = utf8proc_iterate(p, end - p, &cp);
    if (length < 0) return SIZE_MAX;
    *w++ = static_cast<Out>(cp);
    p += length;
  }
  return static_cast<size_t>(w - out);
}

}  // namespace

bool Utf8OfStr(PyObject* str, std::unique_ptr<char[]>& storage,
               std::string_view& utf8) {
  const size_t n = static_cast<size_t>(PyUnicode_GET_LENGTH(str));
  const void* data = PyUnicode_DATA(str);
  if (PyUnicode_IS_ASCII(str)) {
    utf8 = std::string_view(static_cast<const char*>(data), n);
    return true;
  }
  const int kind = PyUnicode_KIND(str);
  storage.reset(new char[4 * n + 1]);
  size_t written;
  if (kind == PyUnicode_1BYTE_KIND) {
    written = encode(static_cast<const Py_UCS1*>(data), n, storage.get());
  } else if (kind == PyUnicode_2BYTE_KIND) {
    written = encode(static_cast<const Py_UCS2*>(data), n, storage.get());
  } else {
    written = encode(static_cast<const Py_UCS4*>(data), n, storage.get());
  }
  if (written == SIZE_MAX) return false;
  utf8 = std::string_view(storage.get(), written);
  return true;
}

PyObject* StrOfUtf8(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  const Survey s = survey(p, n);
  // The largest lead byte says which is the largest character, once the
  // bytes are known to be UTF-8: up to 0xC3 one of U+0080 to U+00FF, up to
  // 0xEF one of U+0100 to U+FFFF, and past it one beyond. A str must be
  // made of the narrowest kind that holds its characters.
  Py_UCS4 largest;
  if (s.largest < 0x80) {
    largest = 0x7F;
  } else if (s.largest <= 0xC3) {
    largest = 0xFF;
  } else if (s.largest <= 0xEF) {
    largest = 0xFFFF;
  } else {
    largest = 0x10FFFF;
  }
  PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(s.characters), largest);
  if (str == nullptr) return nullptr;
  size_t written;
  if (largest == 0x7F) {
    std::memcpy(PyUnicode_DATA(str), p, n);
    written = n;
  } else if (largest == 0xFF) {
    written = decode(p, n, static_cast<Py_UCS1*>(PyUnicode_DATA(str)));
  } else if (largest == 0xFFFF) {
    written = decode(p, n, static_cast<Py_UCS2*>(PyUnicode_DATA(str)));
  } else {
    written = decode(p, n, static_cast<Py_UCS4*>(PyUnicode_DATA(str)));
  }
  if (written == s.characters) return str;
  // Bytes that are not UTF-8: the interpreter escapes them.
  Py_DECREF(str);
  return PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(n), "surrogateescape");
}

}  // namespace quorbel_python
