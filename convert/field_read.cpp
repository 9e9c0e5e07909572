/*
 * Turns one longitude or latitude field into a value and two flags, taking the sign from a
 * hemisphere letter of the field's own axis at either end. Value and form are judged separately,
 * so a malformed field still yields whatever number the reader gets from it.
 */
#include "convert/field_read.h"

#include <cmath>

#include "textformat/dms_text.h"
#include "textformat/number_text.h"

namespace tarvola::convert {

using textformat::IsDmsText;
using textformat::IsPlainNumber;

std::string_view TrimFieldBlanks(std::string_view t) {
  std::size_t b = 0, e = t.size();
  while (b < e && (t[b] == ' ' || t[b] == '\t')) ++b;
  while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t')) --e;
  return t.substr(b, e - b);
}

GeoFieldRead ReadGeoField(std::string_view field, Axis axis, bool dms) {
  const std::string_view t = TrimFieldBlanks(field);
  auto read = [dms](std::string_view s) { return dms ? textformat::DMStoDEG(s) : textformat::ParseLeadingNumber(s); };
  auto wellFormed = [dms](std::string_view s) { return dms ? IsDmsText(s) : IsPlainNumber(s); };
  char letter = 0;
  bool atEnd = false;
  auto upper = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
  if (!t.empty() && IsHemisphereLetter(t.back())) {
    letter = upper(t.back());
    atEnd = true;
  } else if (!t.empty() && IsHemisphereLetter(t.front())) {
    letter = upper(t.front());
  }
  GeoFieldRead r;
  const bool ownAxis = axis == Axis::Latitude ? (letter == 'N' || letter == 'S') : (letter == 'E' || letter == 'W');
  if (letter == 0 || !ownAxis) {
    r.badLetter = letter != 0;
    r.value = read(field);
    r.malformed = !wellFormed(t);
    return r;
  }
  // On the latitude axis "33.5 S" loses its letter and then the blank before it, leaving "33.5",
  // which becomes -33.5 below.
  const std::string_view rest = TrimFieldBlanks(atEnd ? t.substr(0, t.size() - 1) : t.substr(1));
  r.badLetter = !rest.empty() && (rest.front() == '+' || rest.front() == '-');
  r.malformed = !wellFormed(rest);
  r.value = read(rest);
  // The letter overrides a written sign: "-33.5N" gives 33.5, with badLetter set. Zero is left out
  // so that S or W cannot turn it into -0.
  if (r.value != 0) r.value = (letter == 'S' || letter == 'W') ? -std::fabs(r.value) : std::fabs(r.value);
  return r;
}

}  // namespace tarvola::convert
