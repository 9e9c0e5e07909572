/*
 * Turns the text of one coordinate field into a GeoFieldRead: a value in degrees with flags for
 * malformed text and for a questionable hemisphere letter. Plain decimal numbers are tried first
 * and return at once. Other text has its decimal marks traded where needed, is trimmed, loses a
 * letter of its own axis and goes to the parser of its form, after which the letter decides the
 * sign. Text that cannot be parsed still yields a leading number, so callers must look at the
 * malformed flag and not at the value alone.
 */
#include "convert/read/field_read.h"

#include <cmath>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textformat/angle_forms.h"
#include "textformat/dms_text.h"
#include "textformat/number_text.h"

namespace tarvola::convert {

using textformat::IsDmsText;
using textformat::IsPlainNumber;

// Only spaces and tabs count as blanks. The second loop stops at b, so a text of blanks alone
// comes out empty. The result views the same bytes as t.
std::string_view TrimFieldBlanks(std::string_view t) {
  std::size_t b = 0, e = t.size();
  while (b < e && (t[b] == ' ' || t[b] == '\t')) ++b;
  while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t')) --e;
  return t.substr(b, e - b);
}

// Takes blanks and the two byte sequences below off both ends. It repeats until a pass cuts no
// sequence, because blanks can stand behind one and another sequence behind those. Each repeat
// shortens the text, so the loop ends.
std::string_view TrimFormBlanks(std::string_view t) {
  for (;;) {
    t = TrimFieldBlanks(t);
    bool cut = false;
    for (const std::string_view zw : {std::string_view("\xEF\xBB\xBF"), std::string_view("\xE2\x80\x8B")}) {
      if (t.substr(0, zw.size()) == zw) {
        t.remove_prefix(zw.size());
        cut = true;
      }
      // The size test must come first: on a shorter text the subtraction would wrap around and
      // substr would throw.
      if (t.size() >= zw.size() && t.substr(t.size() - zw.size()) == zw) {
        t.remove_suffix(zw.size());
        cut = true;
      }
    }
    if (!cut) return t;
  }
}

// Reads decimal or DMS text with an optional letter, looking at the last character before the
// first. For a latitude, "48.1S" leaves "48.1" to be read and gives -48.1. A letter of the other
// axis is not cut off: the whole field is read and badLetter set.
GeoFieldRead ReadGeoField(std::string_view field, Axis axis, bool dms) {
  const std::string_view t = TrimFieldBlanks(field);
  auto read = [dms](std::string_view s) { return dms ? textformat::DMStoDEG(s) : textformat::ParseLeadingNumber(s); };
  auto wellFormed = [dms](std::string_view s) { return dms ? IsDmsText(s) : IsPlainNumber(s); };
  char letter = 0;
  bool atEnd = false;
  if (!t.empty() && IsHemisphereLetter(t.back())) {
    letter = AsciiUpper(t.back());
    atEnd = true;
  } else if (!t.empty() && IsHemisphereLetter(t.front())) {
    letter = AsciiUpper(t.front());
  }
  GeoFieldRead r;
  const bool ownAxis = axis == Axis::Latitude ? (letter == 'N' || letter == 'S') : (letter == 'E' || letter == 'W');
  // A word without digits ("nan", "NA") is no number, whatever letter it
  // ends with: not-a-number only.
  const bool digits = t.find_first_of("0123456789") != std::string_view::npos;
  if (letter == 0 || !ownAxis || !digits) {
    r.badLetter = letter != 0 && digits;
    r.value = read(field);
    r.malformed = !wellFormed(t);
    return r;
  }
  const std::string_view rest = TrimFieldBlanks(atEnd ? t.substr(0, t.size() - 1) : t.substr(1));
  // A sign beside a letter is flagged, yet the letter wins: "-48.1N" gives 48.1 with badLetter
  // set.
  r.badLetter = !rest.empty() && (rest.front() == '+' || rest.front() == '-');
  r.malformed = !wellFormed(rest);
  r.value = read(rest);
  // Zero is left as read, so that "0S" does not turn into negative zero.
  if (r.value != 0) r.value = (letter == 'S' || letter == 'W') ? -std::fabs(r.value) : std::fabs(r.value);
  return r;
}

namespace {

// c as a hemisphere letter of the new forms, upper case: N, S, E, W, and O
// for west; 0 for any other byte.
char FormLetterOf(char c) {
  const char u = AsciiUpper(c);
  return u == 'N' || u == 'S' || u == 'E' || u == 'W' || u == 'O' ? u : 0;
}

// A hemisphere letter of the new forms at either end of t; 0 when none.
char FormLetter(std::string_view t, bool& atEnd) {
  atEnd = false;
  if (t.empty()) return 0;
  if (const char l = FormLetterOf(t.back())) {
    atEnd = true;
    return l;
  }
  return FormLetterOf(t.front());
}

bool OwnAxis(char letter, Axis axis) {
  return axis == Axis::Latitude ? (letter == 'N' || letter == 'S') : (letter == 'E' || letter == 'W' || letter == 'O');
}

// Replaces the sign instead of multiplying by it: -5 with S stays -5, with N it becomes 5. Callers
// must clear a letter of the other axis first, as it would set the sign too.
double WithLetter(double v, char letter) {
  if (v == 0 || letter == 0) return v;
  return (letter == 'S' || letter == 'W' || letter == 'O') ? -std::fabs(v) : std::fabs(v);
}

// A form without a case here, such as DmsFields, gives nullopt, which the caller reports as
// malformed.
std::optional<double> ReadForm(std::string_view t, NumberForm form) {
  switch (form) {
    case NumberForm::DmsAny:
      return textformat::ReadDmsAny(t);
    case NumberForm::Ddmm:
      return textformat::ReadDdmm(t);
    case NumberForm::Ddmmss:
      return textformat::ReadDdmmss(t);
    default:
      return std::nullopt;
  }
}

}  // namespace

// Swaps both ways, so "1.234,5" becomes "1,234.5" and a point is not taken for the decimal mark.
// The result views scratch, which must stay alive and unchanged while the view is in use.
std::string_view TradeDecimalMarks(std::string_view field, std::string& scratch) {
  scratch.assign(field);
  for (char& c : scratch) {
    if (c == ',') {
      c = '.';
    } else if (c == '.') {
      c = ',';
    }
  }
  return scratch;
}

// Trades the marks in a stack copy and tries that as a plain number. False is no verdict on the
// field: one longer than 16 bytes gets it as well, and callers go on to the fuller reading.
bool ReadDecimalCommaPlain(std::string_view field, const char* readableEnd, double& value) {
  if (field.size() > 16) return false;
  char traded[32];
#if defined(__SSE2__)
  // The load takes 16 bytes however short the field is, so that many must be readable from its
  // start. A null or nearer end goes to the byte loop.
  if (readableEnd != nullptr && readableEnd - field.data() >= 16) {
    // 16 bytes at once: ',' and '.' differ in one bit, flipped where either stands.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field.data()));
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')), _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    // ',' is 0x2C and '.' is 0x2E, so XOR with 0x02 turns each into the other; the mask leaves the
    // remaining bytes as they are.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(traded), _mm_xor_si128(v, _mm_and_si128(marks, _mm_set1_epi8(',' ^ '.'))));
  } else
#endif
  {
    std::memset(traded, 0, sizeof traded);
    for (std::size_t i = 0; i < field.size(); ++i) traded[i] = field[i] == ',' ? '.' : field[i] == '.' ? ',' : field[i];
  }
  // Cut to the field's own length, since the copy may also hold bytes that follow the field.
  const std::string_view t(traded, field.size());
  return textformat::ReadPlainNumberWithin(t, traded + sizeof traded, value);
}

namespace {

GeoFieldRead ReadFormFieldAsRead(std::string_view field, Axis axis, NumberForm form, bool decimalComma,
                                 const char* readableEnd) {
  // Most fields: one plain number, which has no blanks or letters to look at.
  if (GeoFieldRead r; form == NumberForm::Decimal && !decimalComma &&
                      textformat::ReadPlainNumberWithin(field, readableEnd, r.value)) {
    return r;
  }
  if (form == NumberForm::Decimal && decimalComma) {
    GeoFieldRead r;
    if (ReadDecimalCommaPlain(field, readableEnd, r.value)) return r;
  }
  if (field.find('\xE2') != std::string_view::npos || field.find('\xEF') != std::string_view::npos) {
    field = TrimFormBlanks(field);
  }
  // Fields are short: trading the marks needs no allocation.
  char buf[64];
  // Stands outside the branches because field may view it until the function returns.
  std::string scratch;
  if (decimalComma && field.size() <= sizeof buf) {
    for (std::size_t i = 0; i < field.size(); ++i) buf[i] = field[i] == ',' ? '.' : field[i] == '.' ? ',' : field[i];
    // Defined bytes after the field, for the vector look at it.
    if (field.size() <= 16) std::memset(buf + field.size(), 0, 16);
    field = std::string_view(buf, field.size());
  } else if (decimalComma) {
    field = TradeDecimalMarks(field, scratch);
  }
  // A second try at the quick reading, now that the marks are traded. Only text held in buf has a
  // known readable end here; otherwise null is passed.
  if (GeoFieldRead r; form == NumberForm::Decimal &&
                      textformat::ReadPlainNumberWithin(field, field.data() == buf ? buf + sizeof buf : nullptr, r.value)) {
    return r;
  }
  if (form == NumberForm::Decimal || form == NumberForm::Dms) return ReadGeoField(field, axis, form == NumberForm::Dms);
  const std::string_view t = TrimFieldBlanks(field);
  bool atEnd = false;
  char letter = FormLetter(t, atEnd);
  GeoFieldRead r;
  if (letter != 0 && !OwnAxis(letter, axis)) {
    // A letter of the other axis: read as if it were not a letter at all.
    r.badLetter = true;
    letter = 0;
  }
  std::string_view rest = t;
  if (letter != 0) rest = TrimFieldBlanks(atEnd ? t.substr(0, t.size() - 1) : t.substr(1));
  // The sign stays in rest for the parser, but WithLetter later overrides it.
  if (letter != 0 && !rest.empty() && (rest.front() == '+' || rest.front() == '-')) r.badLetter = true;
  if (const auto v = ReadForm(rest, form)) {
    r.value = *v;
  } else {
    r.value = textformat::ParseLeadingNumber(rest);
    r.malformed = true;
  }
  r.value = WithLetter(r.value, letter);
  return r;
}

}  // namespace

GeoFieldRead ReadFormField(std::string_view field, Axis axis, NumberForm form, bool decimalComma,
                           const char* readableEnd) {
  GeoFieldRead r = ReadFormFieldAsRead(field, axis, form, decimalComma, readableEnd);
  // A field that holds no number at all ("NA", "null", "-") is not a number,
  // whatever letter it starts with: no hemisphere finding beside that one.
  if (r.malformed && field.find_first_of("0123456789") == std::string_view::npos) r.badLetter = false;
  return r;
}

GeoFieldRead ReadDmsFields(std::string_view degrees, std::string_view minutes, std::string_view seconds, Axis axis,
                           bool decimalComma) {
  // One scratch string for each part, as the three views are in use together.
  std::string d1, d2, d3;
  if (decimalComma) {
    degrees = TradeDecimalMarks(degrees, d1);
    minutes = TradeDecimalMarks(minutes, d2);
    seconds = TradeDecimalMarks(seconds, d3);
  }
  degrees = TrimFieldBlanks(degrees);
  minutes = TrimFieldBlanks(minutes);
  seconds = TrimFieldBlanks(seconds);
  GeoFieldRead r;
  char letter = 0;
  // The front of the degrees is tried first. If it has a letter, one at the end of the seconds
  // stays in the text and reaches the parser.
  if (!degrees.empty() && FormLetterOf(degrees.front())) {
    letter = FormLetterOf(degrees.front());
    degrees = TrimFieldBlanks(degrees.substr(1));
  } else if (!seconds.empty() && FormLetterOf(seconds.back())) {
    letter = FormLetterOf(seconds.back());
    seconds = TrimFieldBlanks(seconds.substr(0, seconds.size() - 1));
  }
  // The letter is already cut off, so unlike in ReadFormFieldAsRead a letter of the other axis is
  // not part of what is parsed; it sets the flag and leaves the sign alone.
  if (letter != 0 && !OwnAxis(letter, axis)) {
    r.badLetter = true;
    letter = 0;
  }
  if (letter != 0 && !degrees.empty() && (degrees.front() == '+' || degrees.front() == '-')) r.badLetter = true;
  if (const auto v = textformat::ReadDmsParts(degrees, minutes, seconds)) {
    r.value = *v;
  } else {
    // When the parts do not parse together, the value comes from the degrees alone, without
    // minutes or seconds.
    r.value = textformat::ParseLeadingNumber(degrees);
    r.malformed = true;
  }
  r.value = WithLetter(r.value, letter);
  return r;
}

}  // namespace tarvola::convert
