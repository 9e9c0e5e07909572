#include "textformat/dms_text.h"

#include <cmath>
#include <initializer_list>

#include "textformat/blank.h"
#include "textformat/number_text.h"

namespace tarvola::textformat {
namespace {

// Digits from i; returns how many.
std::size_t Digits(std::string_view t, std::size_t& i) {
  const std::size_t from = i;
  while (i < t.size() && IsDigitChar(t[i])) ++i;
  return i - from;
}

// d+(.d*)?|.d+ from i when fraction, else d+; the part's value in *value.
bool Part(std::string_view t, std::size_t& i, bool fraction, double* value) {
  const std::size_t from = i;
  const std::size_t whole = Digits(t, i);
  if (fraction && i < t.size() && t[i] == '.') {
    ++i;
    if (Digits(t, i) == 0 && whole == 0) return false;
  } else if (whole == 0) {
    return false;
  }
  if (value) *value = ParseLeadingNumber(t.substr(from, i - from));
  return true;
}

// Skips one of the marks at i (none is fine).
void SkipMark(std::string_view t, std::size_t& i, std::initializer_list<std::string_view> marks) {
  for (std::string_view m : marks) {
    if (t.substr(i, m.size()) == m) {
      i += m.size();
      return;
    }
  }
}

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

double DMStoDEG(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && IsNumberBlank(text[first])) ++first;
  const bool negative = first < text.size() && text[first] == '-';
  if (negative) text.remove_prefix(first + 1);

  // Separators are dropped and everything else goes to the current part, so
  // each part is simply the run between two separators.
  std::string_view parts[3];
  int counter = 0;
  std::size_t partStart = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '-' || text[i] == ':') {
      if (counter < 3) parts[counter] = text.substr(partStart, i - partStart);
      ++counter;
      partStart = i + 1;
      if (counter >= 3) break;
    }
  }
  const double value = ParseLeadingNumber(parts[0]) + ParseLeadingNumber(parts[1]) / 60.0 +
                       ParseLeadingNumber(parts[2]) / 3600.0;
  return negative ? -value : value;
}

std::string DEGtoDMS(double degrees) {
  if (!std::isfinite(degrees)) return FormatSignedNumber(degrees);
  const double v = RoundHalfEven(degrees, 7);
  if (v < 0.0) {
    // "-" and the magnitude's text without its leading blank, so that the
    // text reads back with DMStoDEG to the same angle.
    std::string out = NonNegativeDMS(-v);
    out[0] = '-';
    return out;
  }
  return NonNegativeDMS(v);
}

bool IsDmsText(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  // Up to three parts, each with its optional mark; only the last one
  // present may have a fraction, so a part with one must end the text.
  const std::initializer_list<std::string_view> marks[3] = {
      {"\xC2\xB0", "\xB0", "d"}, {"\xE2\x80\xB2", "'"}, {"\xE2\x80\xB3", "''", "\""}};
  for (int part = 0; part < 3; ++part) {
    std::size_t j = i;
    double value = 0;
    if (!Part(t, j, true, &value)) return false;
    const bool hasFraction = t.substr(i, j - i).find('.') != std::string_view::npos;
    if (part > 0 && !(value < 60.0)) return false;
    SkipMark(t, j, marks[part]);
    if (j == t.size()) return true;
    if (hasFraction || part == 2 || (t[j] != '-' && t[j] != ':')) return false;
    i = j + 1;
  }
  return false;
}

}  // namespace tarvola::textformat
