/*
 * Turns a run's findings and counts into plain English text. A report line is the path, the line
 * number and the kind's word, followed by an explanation that quotes the field and often gives the
 * number read from it. The summary is built from the counts alone and needs no findings. The
 * functions share no state and return their text, so they can be called in any order.
 */
#include "cli/report_text.h"

#include <cstdio>

namespace tarvola::cli {
namespace {

using convert::Finding;
using convert::FindingKind;
using convert::FindingSubject;

// Ten significant digits without trailing zeros: 33 stays "33", 1234567.891234 becomes
// "1234567.891", and 12345678901 becomes "1.23456789e+10".
std::string Number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// The field's bytes in quotes; control bytes and bytes beyond ASCII (the
// files' code page is not the terminal's) escaped, so one finding is one
// readable line.
std::string Quoted(const Finding& f) {
  std::string out = "\"";
  for (const char c : f.text) {
    // Where char is signed, byte 0xB0 would be negative and print as FFFFFFB0; as unsigned it
    // gives \xB0.
    const auto u = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a field holding the four characters \x41 shows as \\x41 and
    // is not taken for an escaped byte.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  // The dots stand inside the closing quote and show that the finding holds only part of the
  // field.
  out += f.textCut ? "...\"" : "\"";
  return out;
}

const char* SubjectName(FindingSubject s) {
  switch (s) {
    case FindingSubject::Longitude:
      return "longitude";
    case FindingSubject::Latitude:
      return "latitude";
    case FindingSubject::Easting:
      return "easting";
    case FindingSubject::Northing:
      return "northing";
    case FindingSubject::Zone:
      return "zone";
    case FindingSubject::ComputedLatitude:
      return "computed latitude";
    case FindingSubject::ComputedLongitude:
      return "computed longitude";
    case FindingSubject::Line:
      break;
  }
  return "line";
}

}  // namespace

std::string ExplainFinding(const Finding& f) {
  const std::string field = std::string(SubjectName(f.subject)) + " " + Quoted(f);
  const std::string used = "; read as " + Number(f.value);
  switch (f.kind) {
    case FindingKind::ShortLine:
      return "the line ends before its second coordinate field: " + Quoted(f);
    case FindingKind::HemisphereLetter:
      return field + " has a hemisphere letter of the other axis, or a letter and a sign" + used;
    case FindingKind::NotANumber:
      return field + " is not a number" + used;
    case FindingKind::NotDms:
      return field + " is not degree-minute-second text (D-M-S or D:M:S)" + used;
    case FindingKind::OutOfRange:
      // Only latitude has the 90 degree limit; any other subject gets the 180 degree wording.
      return field + (f.subject == FindingSubject::Latitude ? " is beyond 90 degrees" : " is beyond 180 degrees") +
             used;
    case FindingKind::OutsideUtm:
      switch (f.subject) {
        case FindingSubject::Latitude:
          return field + " is outside the UTM band (80 S to 84 N)" + used;
        case FindingSubject::Zone:
          if (f.line == 0) return "the zone " + Quoted(f) + " is not a whole number from 1 to 60";
          return "longitude " + Quoted(f) + " gives zone " + Number(f.value) + ", outside 1 to 60";
        case FindingSubject::Easting:
          return field + " is outside 100000 to 900000 m" + used;
        case FindingSubject::Northing:
          return field + " is outside 0 to 10000000 m" + used;
        case FindingSubject::ComputedLatitude:
          return "the point converts to latitude " + Number(f.value) + ", outside the UTM band (80 S to 84 N)";
        case FindingSubject::ComputedLongitude:
          return "the point converts to longitude " + Number(f.value) +
                 ", more than 9 degrees from the zone's central meridian";
        default:
          break;
      }
      // Subjects without a sentence of their own, such as Line, leave the inner switch by its
      // default and end here.
      return "outside the UTM grid";
    case FindingKind::HeaderIsData:
      return "the header line reads as a point and is copied as a header: " + Quoted(f);
  }
  return "needs a look";
}

std::string ReportLine(std::string_view path, const Finding& f) {
  std::string out(path);
  if (f.line != 0) out += ":" + std::to_string(f.line);
  out += ": ";
  out += convert::KindWord(f.kind);
  out += ": ";
  out += ExplainFinding(f);
  return out;
}

std::string ReportSummary(const convert::ReportCounts& c) {
  if (c.clean()) {
    return "Report: no line needs a look (" + std::to_string(c.lines) + (c.lines == 1 ? " line)" : " lines)");
  }
  // The noun follows the total and the verb the flagged count: 1 of 14 gives "1 of 14 lines needs
  // a look".
  std::string out = "Report: " + std::to_string(c.flaggedLines) + " of " + std::to_string(c.lines) +
                    (c.lines == 1 ? " line" : " lines") + (c.flaggedLines == 1 ? " needs" : " need") + " a look";
  std::string kinds;
  for (std::size_t k = 0; k < convert::kFindingKinds; ++k) {
    // The index is cast back to FindingKind below, so the kinds must number from 0 without gaps,
    // in the order of byKind. Kinds with a zero count are left out.
    if (!c.byKind[k]) continue;
    if (!kinds.empty()) kinds += ", ";
    kinds += std::to_string(c.byKind[k]) + " " + std::string(convert::KindWord(static_cast<FindingKind>(k)));
  }
  if (!kinds.empty()) out += " (" + kinds + ")";
  return out;
}

}  // namespace tarvola::cli
