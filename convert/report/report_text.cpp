/*
 * Turns the findings, counts and failures of a conversion run into plain English lines. A finding
 * goes from ReportLine, which escapes the path, through ShownReportLine to ExplainFinding, which
 * quotes the field's text and fills in the sentence that ExplanationOf picks. The sentences come
 * from the wording functions while this code supplies their numbered arguments, so the order of
 * each argument list must match the placeholders. The functions keep no state between calls.
 */
#include "convert/report/report_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "convert/report/wording.h"

namespace tarvola::convert {
namespace {

// Ten significant digits without trailing zeros: 500000 stays 500000, while 12345678901 becomes
// 1.23456789e+10.
std::string Number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// The length of the UTF-8 sequence at s[i], 0 when it is not one (or is a C1
// control, which terminals obey too).
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  // The lead byte gives the length. C0 and C1 could only start overlong forms and F5 upwards lies
  // past U+10FFFF, so they count as no sequence, as does a lone continuation byte.
  const std::size_t n = c >= 0xF5 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  }
  if (c == 0xC2 && b(i + 1) < 0xA0) return 0;          // C1 controls
  if (c == 0xE0 && b(i + 1) < 0xA0) return 0;          // overlong
  if (c == 0xED && b(i + 1) >= 0xA0) return 0;         // surrogates
  if (c == 0xF0 && b(i + 1) < 0x90) return 0;          // overlong
  if (c == 0xF4 && b(i + 1) >= 0x90) return 0;         // past U+10FFFF
  return n;
}

}  // namespace

std::string PrintableName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto u = static_cast<unsigned char>(name[i]);
    if (u == '\\') {
      out += "\\\\";
      ++i;
    } else if (u >= 0x20 && u < 0x7F) {
      out += name[i++];
    } else if (const std::size_t n = u >= 0x80 ? Utf8Length(name, i) : 0; n > 0) {
      out.append(name.substr(i, n));
      i += n;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
      // Only one byte is consumed, so decoding resumes at the next one: a cut-off sequence E2 82
      // prints as \xE2\x82.
      ++i;
    }
  }
  return out;
}

std::string EscapedText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      char buf[8];
      // u is unsigned, so byte E9 prints as \xE9; a negative char would be widened to more digits.
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

// With aboutField the result reads like: latitude "95" is beyond 90 degrees; read as 95. Otherwise
// the filled text stands alone. The arguments are %2 the quoted text, %3 the value, %4 and %5 the
// bounds; %1 is left empty.
std::string ExplainFinding(const Finding& f, bool zoneTyped) {
  std::string quoted = "\"";
  quoted += EscapedText(f.text);
  quoted += f.textCut ? "...\"" : "\"";
  const Explanation e = ExplanationOf(f, zoneTyped);
  // A checksum is two hexadecimal digits, as the sentence writes it.
  std::string value = Number(f.value);
  if (f.kind == FindingKind::BadChecksum) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(f.value) & 0xFFu);
    value = hex;
  }
  // The bounds only where the text names them: the listing of millions of
  // findings spends most of its time formatting numbers.
  const bool bounds = std::string_view(e.text).find("%4") != std::string_view::npos;
  const std::string lower = bounds ? Number(e.lower) : std::string(), upper = bounds ? Number(e.upper) : std::string();
  if (!e.aboutField) return FillPlaceholders(e.text, {"", quoted, value, lower, upper});
  std::string out = SubjectText(f.subject);
  out += ' ';
  out += quoted;
  out += ' ';
  out += FillPlaceholders(e.text, {"", quoted, value, lower, upper});
  out += "; read as ";
  out += value;
  return out;
}

std::string ReportLine(std::string_view path, const Finding& f) { return ShownReportLine(PrintableName(path), f); }

std::string ShownReportLine(std::string_view shownPath, const Finding& f) {
  std::string out(shownPath);
  if (f.line != 0) {
    out += ':';
    out += std::to_string(f.line);
  }
  out += ": ";
  out += KindWord(f.kind);
  out += ": ";
  out += ExplainFinding(f);
  return out;
}

namespace {

std::string SummaryOfLines(const ReportCounts& c);

}  // namespace

std::string ReportSummary(const ReportCounts& c) {
  std::string out = SummaryOfLines(c);
  if (c.southernUnrecorded) {
    const std::string points =
        std::to_string(c.southernUnrecorded) + (c.southernUnrecorded == 1 ? " point" : " points");
    out += "; " + FillPlaceholders(kSouthernUnrecorded, {points}) + " (--hemisphere writes it)";
  }
  if (c.mostlyAtSea()) {
    out += ". " + FillPlaceholders(kMostlyAtSea, {std::to_string(c.sampledAtSea), std::to_string(c.sampledPoints)});
  }
  return out;
}

namespace {

std::string SummaryOfLines(const ReportCounts& c) {
  if (c.clean()) {
    return "Report: no line needs a look (" + std::to_string(c.lines) + (c.lines == 1 ? " line)" : " lines)");
  }
  // The run's own finding counts too: a zone that is not a UTM zone is said
  // first, not left to the kinds.
  std::string out = "Report: ";
  if (!c.runZone.empty()) {
    std::string quoted = "\"";
    quoted += EscapedText(c.runZone);
    quoted += '"';
    const std::string records = std::to_string(c.runZoneRecords) + (c.runZoneRecords == 1 ? " line" : " lines");
    out += FillPlaceholders(kRunZoneNotUtm, {quoted, records});
    if (c.flaggedLines == 0) return out;
    out += "; ";
  }
  // The noun follows the total and the verb the flagged count: 1 of 14 lines needs a look.
  out += std::to_string(c.flaggedLines) + " of " + std::to_string(c.lines) + (c.lines == 1 ? " line" : " lines") +
         (c.flaggedLines == 1 ? " needs" : " need") + " a look";
  std::string kinds;
  // The index is cast to the kind, so the enumerators must run from 0 without gaps up to
  // kFindingKinds.
  for (std::size_t k = 0; k < kFindingKinds; ++k) {
    if (!c.byKind[k]) continue;
    if (!kinds.empty()) kinds += ", ";
    kinds += std::to_string(c.byKind[k]) + " " + std::string(KindWord(static_cast<FindingKind>(k)));
  }
  if (!kinds.empty()) out += " (" + kinds + ")";
  return out;
}

}  // namespace

std::string DescribeFailure(const BatchFailure& f) {
  // The text from strerror is copied into a string at once, as a later call may overwrite it.
  const std::string reason = f.systemError ? std::strerror(f.systemError) : kUnknownReason;
  // %1 to %6 are path, reason, line, size limit in MiB, bytes written and detail, the order
  // FailureText's sentences expect.
  return FillPlaceholders(FailureText(f), {PrintableName(f.path), reason, std::to_string(f.line), std::to_string(MaxLineMiB()),
                                          std::to_string(f.streamed.value_or(0)), f.detail});
}

}  // namespace tarvola::convert
