/*
 * Turns finding kinds into the fixed words of the run report and stores a finding's quoted text,
 * cut to the report's length, with a mark when bytes were dropped.
 */
#include "convert/model/findings.h"

namespace tarvola::convert {

std::string_view KindWord(FindingKind kind) {
  switch (kind) {
    case FindingKind::ShortLine:
      return "short-line";
    case FindingKind::HemisphereLetter:
      return "hemisphere-letter";
    case FindingKind::NotANumber:
      return "not-a-number";
    case FindingKind::NotDms:
      return "not-dms";
    case FindingKind::OutOfRange:
      return "out-of-range";
    case FindingKind::OutsideUtm:
      return "outside-utm";
    case FindingKind::HeaderIsData:
      return "header-is-data";
    case FindingKind::UnclosedQuote:
      return "unclosed-quote";
    case FindingKind::NotMgrs:
      return "not-mgrs";
    case FindingKind::BadChecksum:
      return "bad-checksum";
  }
  return "unknown";
}

void SetFindingText(Finding& f, std::string_view text) {
  // Measured on the uncut text: 41 bytes set textCut and keep 40, while exactly 40 do not.
  f.textCut = text.size() > kFindingTextMax;
  f.text.assign(text.substr(0, kFindingTextMax));
}

}  // namespace tarvola::convert
