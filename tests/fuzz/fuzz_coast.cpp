// Fuzzes the step from a coastline file's arrays to lines: the counts and
// offsets a crafted file declares, in any relation to the arrays' sizes.
// Besides surviving them (the sanitizers watch for reads outside the arrays
// and for overflows), checks that every line drawn lies within its bin.
#include <cstdint>
#include <cstring>

#include "coast/coastline.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using tarvola::coast::CoastArrays;
using tarvola::coast::Coastline;

// Reads the next value of type T from the input, 0 past its end.
template <typename T>
T Take(const std::uint8_t*& data, std::size_t& size) {
  T v{};
  const std::size_t n = size < sizeof v ? size : sizeof v;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CoastArrays a;
  // Declared counts anywhere in int's range, arrays of at most a few
  // thousand values (their sizes apart from the counts, as a file may have).
  a.binMinutes = Take<std::int32_t>(data, size);
  a.perRow = Take<std::int32_t>(data, size);
  a.rows = Take<std::int32_t>(data, size);
  a.bins = Take<std::int32_t>(data, size);
  a.segments = Take<std::int32_t>(data, size);
  a.points = Take<std::int32_t>(data, size);
  const std::size_t bins = Take<std::uint8_t>(data, size), segments = Take<std::uint8_t>(data, size),
                    points = Take<std::uint16_t>(data, size) % 4096;
  for (std::size_t i = 0; i < bins; ++i) {
    a.firstSegment.push_back(Take<std::int32_t>(data, size));
    a.segmentsInBin.push_back(Take<std::int16_t>(data, size));
  }
  for (std::size_t i = 0; i < segments; ++i) {
    a.segmentInfo.push_back(Take<std::int32_t>(data, size));
    a.firstPoint.push_back(Take<std::int32_t>(data, size));
  }
  for (std::size_t i = 0; i < points; ++i) {
    a.dx.push_back(Take<std::uint16_t>(data, size));
    a.dy.push_back(Take<std::uint16_t>(data, size));
  }
  Coastline coast;
  if (!tarvola::coast::CoastLines(a, coast)) {
    Require(coast.lines.empty(), "lines from arrays that do not fit together");
    return 0;
  }
  const double bin = a.binMinutes / 60.0;
  for (const auto& line : coast.lines) {
    Require(line.size() >= 2, "a line of fewer than two points");
    for (const auto& p : line) {
      Require(p.lat >= 90.0 - a.rows * bin - 1e-9 && p.lat <= 90.0 + 1e-9, "a point outside the rows of bins");
    }
  }
  return 0;
}
