// Finding line ends: CR LF, a lone CR and a lone LF each end a line.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvola::convert {

// Position just past the line end at or after p (CR LF, CR or LF), and the end
// of the line's own text; returns false when no line end is found before end.
inline bool FindLineEnd(const char* p, const char* end, const char*& textEnd, const char*& next) {
#if defined(__SSE2__)
  // Sixteen bytes a comparison while they last.
  const __m128i lfs = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lfs), _mm_cmpeq_epi8(v, crs))));
    if (hit != 0) {
      p += std::countr_zero(hit);
      break;
    }
    p += 16;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: flag the bytes equal to LF or CR. The lowest
    // flagged byte is always a true match (borrows only run upwards).
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      const std::uint64_t lf = w ^ (ones * '\n');
      const std::uint64_t cr = w ^ (ones * '\r');
      const std::uint64_t hit = ((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs);
      if (hit != 0) {
        p += std::countr_zero(hit) >> 3;
        break;
      }
      p += 8;
    }
  }
  for (; p != end; ++p) {
    const char c = *p;
    if (c == '\n' || c == '\r') {
      textEnd = p;
      next = (c == '\r' && p + 1 != end && p[1] == '\n') ? p + 2 : p + 1;
      return true;
    }
  }
  return false;
}

// The first byte equal to c in [p, end), or end.
inline const char* FindByte(const char* p, const char* end, char c) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t pattern = ones * static_cast<unsigned char>(c);
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      const std::uint64_t x = w ^ pattern;
      const std::uint64_t hit = (x - ones) & ~x & highs;
      if (hit != 0) return p + (std::countr_zero(hit) >> 3);
      p += 8;
    }
  }
  while (p != end && *p != c) ++p;
  return p;
}

// The first byte equal to a, b or c in [p, end), or end.
inline const char* FindAnyOf3(const char* p, const char* end, char a, char b, char c) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto zeroBytes = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      const std::uint64_t hit = zeroBytes(w ^ (ones * static_cast<unsigned char>(a))) |
                                zeroBytes(w ^ (ones * static_cast<unsigned char>(b))) |
                                zeroBytes(w ^ (ones * static_cast<unsigned char>(c)));
      if (hit != 0) return p + (std::countr_zero(hit) >> 3);
      p += 8;
    }
  }
  while (p != end && *p != a && *p != b && *p != c) ++p;
  return p;
}

// Largest prefix of data that ends at a complete line end, looking no further
// back than from; 0 when there is none. A CR as the very last byte is complete
// only at the end of the input, since an LF may follow.
std::size_t FindCut(std::string_view data, bool eof, std::size_t from = 0);

// Calls line(text) for every line of a block that ends at a line end or at the
// input's end; returns the number of lines.
template <typename LineFn>
std::uint64_t ForEachLine(std::string_view block, LineFn&& line) {
  std::uint64_t lines = 0;
  const char* p = block.data();
  const char* end = p + block.size();
  while (p != end) {
    const char* textEnd = end;
    const char* next = end;
    FindLineEnd(p, end, textEnd, next);
    line(std::string_view(p, static_cast<std::size_t>(textEnd - p)));
    ++lines;
    p = next;
  }
  return lines;
}

}  // namespace tarvola::convert
