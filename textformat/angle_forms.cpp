/*
 * Turns angle texts into decimal degrees, giving nullopt for a text that breaks the form being
 * read. The readers share one path: the sign comes off first, the rest is cut into views of
 * degrees, minutes and seconds, their characters are checked, minutes and seconds are held below
 * 60, and only then are the parts summed and the sign put back. No state outlives a call.
 */
#include "textformat/angle_forms.h"

#include <initializer_list>

#include "textformat/number_text.h"

namespace tarvola::textformat {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Narrower than IsNumberBlank, which also takes a newline; here a newline makes the text fail.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A sign at the start, taken off: true for "-".
bool TakeSign(std::string_view& t) {
  if (t.empty() || (t.front() != '-' && t.front() != '+')) return false;
  const bool negative = t.front() == '-';
  t.remove_prefix(1);
  return negative;
}

// digits, optionally "." and digits; whole: no point allowed.
bool AllDigits(std::string_view t, bool fraction) {
  if (t.empty()) return false;
  std::size_t digits = 0;
  bool point = false;
  for (const char c : t) {
    if (IsDigit(c)) {
      ++digits;
    } else if (c == '.' && fraction && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // Refuses a lone "."; "5." and ".5" both pass when a fraction is allowed.
  return digits > 0;
}

// Adds in the same order as DMStoDEG, since another order could change the last bits of the sum.
double Combine(std::string_view d, std::string_view m, std::string_view s) {
  return ParseLeadingNumber(d) + ParseLeadingNumber(m) / 60.0 + ParseLeadingNumber(s) / 3600.0;
}

// Negating the finished sum keeps the sign of a zero degree: "-0", "30", "0" gives -0.5.
std::optional<double> Signed(bool negative, std::optional<double> v) {
  if (v && negative) return -*v;
  return v;
}

// [D]DD followed by pairs: the text's digits before the point split from the
// right into pairs (minutes, seconds) and what is left (degrees).
std::optional<double> ReadPacked(std::string_view t, int pairs) {
  const bool negative = TakeSign(t);
  const std::size_t point = t.find('.');
  const std::string_view whole = t.substr(0, point);
  // One degree digit at least, and up to two more: 3 to 5 whole digits for one pair, 5 to 7 for
  // two.
  const std::size_t minDigits = 1 + 2 * static_cast<std::size_t>(pairs);
  if (!AllDigits(whole, false) || whole.size() < minDigits || whole.size() > minDigits + 2) return std::nullopt;
  // A bare point at the end passes, so "4812." reads as "4812" does.
  if (point != std::string_view::npos && !AllDigits(t.substr(point + 1), false) && point + 1 != t.size()) {
    return std::nullopt;
  }
  const std::size_t degreeDigits = whole.size() - 2 * static_cast<std::size_t>(pairs);
  const std::string_view d = t.substr(0, degreeDigits);
  // With one pair the minutes keep the fraction: "4812.5" splits into "48" and "12.5", giving 48 +
  // 12.5 / 60.
  const std::string_view m = pairs == 1 ? t.substr(degreeDigits) : t.substr(degreeDigits, 2);
  const std::string_view s = pairs == 1 ? std::string_view() : t.substr(degreeDigits + 2);
  // The negated comparison would refuse a NaN as well.
  if (!(ParseLeadingNumber(m) < 60.0) || !(ParseLeadingNumber(s) < 60.0)) return std::nullopt;
  return Signed(negative, Combine(d, m, s));
}

bool TakeMark(std::string_view& t, std::initializer_list<std::string_view> marks) {
  for (const std::string_view m : marks) {
    if (t.substr(0, m.size()) == m) {
      t.remove_prefix(m.size());
      return true;
    }
  }
  return false;
}

void TakeBlanks(std::string_view& t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
}

}  // namespace

std::optional<double> ReadDmsAny(std::string_view t) {
  const bool negative = TakeSign(t);
  const std::initializer_list<std::string_view> marks[3] = {
      {"\xC2\xB0", "\xB0", "\xC2\xBA", "\xBA", "\xCB\x9A", "d"},
      {"\xE2\x80\xB2", "\xE2\x80\x99", "'"},
      {"\xE2\x80\xB3", "''", "\""}};
  std::string_view parts[3];
  for (int part = 0; part < 3; ++part) {
    std::size_t n = 0;
    while (n < t.size() && (IsDigit(t[n]) || t[n] == '.')) ++n;
    const std::string_view number = t.substr(0, n);
    if (!AllDigits(number, true)) return std::nullopt;
    parts[part] = number;
    t.remove_prefix(n);
    // Looks ahead on a copy, so blanks before a missing mark stay in t, where they can still count
    // as the separator.
    std::string_view rest = t;
    TakeBlanks(rest);
    const bool marked = TakeMark(rest, marks[part]);
    if (marked) t = rest;
    TakeBlanks(rest);
    if (rest.empty()) break;  // the last number
    // Only the last number may have a fraction; a fourth is too many.
    if (number.find('.') != std::string_view::npos || part == 2) return std::nullopt;
    // A mark is separator enough; a ':' or '-' after it leaves the next number empty and fails.
    if (marked) {
      TakeBlanks(t);
    } else {
      // Blanks, or one ':' or '-' (with blanks around it).
      const bool blanks = !t.empty() && IsBlank(t.front());
      TakeBlanks(t);
      if (!t.empty() && (t.front() == ':' || t.front() == '-')) {
        t.remove_prefix(1);
        TakeBlanks(t);
      } else if (!blanks) {
        return std::nullopt;
      }
    }
  }
  if (!(ParseLeadingNumber(parts[1]) < 60.0) || !(ParseLeadingNumber(parts[2]) < 60.0)) return std::nullopt;
  return Signed(negative, Combine(parts[0], parts[1], parts[2]));
}

std::optional<double> ReadDdmm(std::string_view t) { return ReadPacked(t, 1); }

std::optional<double> ReadDdmmss(std::string_view t) { return ReadPacked(t, 2); }

// Only the degrees may carry a sign, and none of the three texts may be empty.
std::optional<double> ReadDmsParts(std::string_view d, std::string_view m, std::string_view s) {
  const bool negative = TakeSign(d);
  if (!AllDigits(d, false) || !AllDigits(m, false) || !AllDigits(s, true)) return std::nullopt;
  if (!(ParseLeadingNumber(m) < 60.0) || !(ParseLeadingNumber(s) < 60.0)) return std::nullopt;
  return Signed(negative, Combine(d, m, s));
}

}  // namespace tarvola::textformat
