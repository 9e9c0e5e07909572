#include "textformat/dms_text.h"

#include <cmath>

#include "textformat/blank.h"
#include "textformat/number_text.h"

namespace tarvola::textformat {
namespace {

// The text of a non-negative angle (degrees) already rounded to 7 decimals.
std::string NonNegativeDMS(double v) {
  double d = std::floor(v);
  const double f = v - d;
  double m = std::floor(60.0 * f);
  const double s = 60.0 * (60.0 * f - m);
  const double sr = RoundHalfEven(s, 4);

  std::string seconds = FormatSignedNumber(sr).substr(1);
  if (sr < 10.0) seconds = "0" + seconds;
  if (sr < 1.0) seconds = "0" + seconds;
  if (sr == 0.0) seconds = "00";
  // Rounding to four decimals can reach a full minute: carry it.
  if (seconds == "60") {
    seconds = "00";
    m = m + 1.0;
  }

  std::string minutes = FormatSignedNumber(m).substr(1);
  if (minutes.size() == 1) minutes = "0" + minutes;
  if (minutes == "60") {
    minutes = "00";
    d = d + 1.0;
  }

  std::string out = FormatSignedNumber(d);
  out += kDegreeSign;
  out += '-';
  out += minutes;
  out += "'-";
  out += seconds;
  out += '"';
  return out;
}

}  // namespace

double DMStoDEG(std::string_view alfin) {
  std::size_t first = 0;
  while (first < alfin.size() && IsBlank(alfin[first])) ++first;
  const bool negative = first < alfin.size() && alfin[first] == '-';
  if (negative) alfin.remove_prefix(first + 1);

  // Separators are dropped and everything else goes to the current part, so
  // each part is simply the run between two separators.
  std::string_view parts[3];
  int counter = 0;
  std::size_t partStart = 0;
  for (std::size_t i = 0; i <= alfin.size(); ++i) {
    if (i == alfin.size() || alfin[i] == '-' || alfin[i] == ':') {
      if (counter < 3) parts[counter] = alfin.substr(partStart, i - partStart);
      ++counter;
      partStart = i + 1;
      if (counter >= 3) break;
    }
  }
  const double value = ParseLeadingNumber(parts[0]) + ParseLeadingNumber(parts[1]) / 60.0 +
                       ParseLeadingNumber(parts[2]) / 3600.0;
  return negative ? -value : value;
}

std::string DEGtoDMS(double blfin) {
  if (!std::isfinite(blfin)) return FormatSignedNumber(blfin);
  const double v = RoundHalfEven(blfin, 7);
  if (v < 0.0) {
    // "-" and the magnitude's text without its leading blank, so that the
    // text reads back with DMStoDEG to the same angle.
    std::string out = NonNegativeDMS(-v);
    out[0] = '-';
    return out;
  }
  return NonNegativeDMS(v);
}

}  // namespace tarvola::textformat
