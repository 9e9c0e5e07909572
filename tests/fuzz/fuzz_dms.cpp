// Fuzzes degree-minute-second text: DMStoDEG on any bytes, and for a finite
// angle below 10^6 degrees (the first eight bytes as a double), the text that
// DEGtoDMS writes reads back to the angle rounded to 7 decimals, within half a
// unit of the fourth decimal of a second.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "textformat/dms_text.h"
#include "textformat/number_text.h"

using namespace tarvola::textformat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)DMStoDEG(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size >= 8) {
    double angle;
    std::memcpy(&angle, data, 8);
    const std::string text = DEGtoDMS(angle);
    if (std::isfinite(angle) && std::fabs(angle) < 1e6) {
      const double back = DMStoDEG(text);
      const double expected = RoundHalfEven(angle, 7);
      if (!(std::fabs(back - expected) <= 0.00005 / 3600)) {
        std::fprintf(stderr, "DEGtoDMS(%.17g) = %s reads back as %.17g, expected %.17g\n", angle, text.c_str(),
                     back, expected);
        std::abort();
      }
    }
  }
  return 0;
}
