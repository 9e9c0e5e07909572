/*
 * Maps failures, findings, subjects and kinds to fixed English texts, and puts values into the
 * numbered placeholders of such texts. The mapping functions only choose: they return a template,
 * for findings together with the bounds it mentions, and the caller formats the values and passes
 * them to FillPlaceholders. Placeholder numbers are therefore a contract with the caller, and they
 * differ between the two families: %2 is the system's reason in a failure text but the quoted
 * field text in a finding's.
 */
#include "convert/report/wording.h"

#include "convert/model/file_format.h"

#include <cerrno>
#include <vector>

#include "convert/run/pipeline.h"
#include "geodesy/constants.h"

namespace tarvola::convert {

using namespace tarvola::geodesy;

// The caller fills %1 with the path, %2 the system's reason, %3 the line, %4 the line limit in
// MiB, %5 the bytes already written and %6 the detail. A sentence uses just those it needs, but
// the numbers must keep these meanings in each of them.
const char* FailureText(const BatchFailure& f) {
  switch (f.kind) {
    case BatchError::NoFileSelected:
      return TARVOLA_TR_NOOP("No input file was given.");
    case BatchError::InputNotRegular:
      // The same kind covers folders and other things that are not regular files; the system error
      // tells them apart.
      return f.systemError == EISDIR ? TARVOLA_TR_NOOP("The input file %1 is a folder, not a file.")
                                     : TARVOLA_TR_NOOP("The input file %1 is not a regular file.");
    case BatchError::InputUnreadable:
      return TARVOLA_TR_NOOP("The input file %1 cannot be read: %2.");
    case BatchError::EmptyInput:
      return TARVOLA_TR_NOOP("The input file %1 is empty, so it has no first row to keep as the header.");
    case BatchError::ZoneNotANumber:
      return TARVOLA_TR_NOOP("The zone is not a number: give the zone of the points to convert the file.");
    case BatchError::OutputFailed:
      // This asks whether a byte count is present, not whether it is above zero, so a streamed run
      // that failed at byte 0 still gets this sentence. Streamed bytes cannot be taken back, which
      // is why it does not say that nothing was changed.
      if (f.streamed) {
        return TARVOLA_TR_NOOP("Writing to %1 failed: %2. %5 bytes of output had been written.");
      }
      return TARVOLA_TR_NOOP("The output file %1 could not be written: %2. Nothing was changed on the disk.");
    case BatchError::Cancelled:
      if (f.streamed) return TARVOLA_TR_NOOP("The conversion was cancelled after %5 bytes of output went to %1.");
      return TARVOLA_TR_NOOP("The conversion was cancelled. %1 was not changed.");
    case BatchError::LineTooLong:
      return TARVOLA_TR_NOOP("The input file %1 has a line longer than %4 MiB (line %3): it is not a point file. "
                             "Nothing was changed on the disk.");
    case BatchError::InputChanged:
      return TARVOLA_TR_NOOP("The input file %1 changed while it was read. Nothing was changed on the disk.");
    case BatchError::OutOfMemory:
      return TARVOLA_TR_NOOP("There was not enough memory to convert %1. Nothing was changed on the disk.");
    case BatchError::SameFile:
      return TARVOLA_TR_NOOP("The output name %1 leads to the input file itself. Nothing was changed.");
    case BatchError::OutputReadOnly:
      return TARVOLA_TR_NOOP("The earlier output %1 is read-only and was not replaced.");
    case BatchError::ColumnNotInHeader:
      return TARVOLA_TR_NOOP("The input file %1 has no field %6. Nothing was changed on the disk.");
    case BatchError::FieldNamedTwice:
      return TARVOLA_TR_NOOP("The options read two values from one field of %1: %6. Nothing was changed on the "
                             "disk.");
    case BatchError::OutOfRangeRecord:
      return TARVOLA_TR_NOOP("The input file %1 has a record whose coordinates or zone are out of range on line %3, "
                             "and such records stop the conversion. Nothing was changed on the disk.");
    case BatchError::UnreadableRecord:
      return TARVOLA_TR_NOOP("The input file %1 has a record whose coordinates cannot be read on line %3, and such "
                             "records stop the conversion. Nothing was changed on the disk.");
    case BatchError::OutputNotRegular:
      return f.systemError == EISDIR
                 ? TARVOLA_TR_NOOP("The output name %1 is a folder, not a file. Nothing was changed.")
                 : TARVOLA_TR_NOOP("The output name %1 is a device or a pipe, not a file: it is not replaced. "
                                   "Nothing was changed.");
  }
  // Reached only when the kind is none of the values listed above.
  return TARVOLA_TR_NOOP("The conversion failed.");
}

// Whole MiB, rounded down: a limit of 3145728 bytes would give 3. DescribeFailure passes it as %4,
// so the sentence follows the constant.
std::size_t MaxLineMiB() { return kMaxLineBytes >> 20; }

// Each result holds whether the sentence is about a field, the text, and the bounds for %4 and %5
// where it has them. When the first is true, ExplainFinding puts the subject and the quoted text
// in front and "read as" with the value behind, so such a text starts with a verb; when false it
// must be complete by itself. ExplainFinding formats the bounds only if it finds %4, so a text
// that uses %5 needs %4 too.
Explanation ExplanationOf(const Finding& f, bool zoneTyped) {
  switch (f.kind) {
    case FindingKind::ShortLine:
      // missing tells which field the line lacks, and %3 is that field's number. The default text
      // names no number, so it works without one.
      switch (f.missing) {
        case 1:
          return {false, TARVOLA_TR_NOOP("the line ends before its coordinate field (field %3): %2")};
        case 2:
          return {false, TARVOLA_TR_NOOP("the line ends before its MGRS field (field %3): %2")};
        case 3:
          return {false, TARVOLA_TR_NOOP("the line ends before its field of both coordinates (field %3): %2")};
        case 4:
          return {false, TARVOLA_TR_NOOP("the line ends before its zone field (field %3): %2")};
        case 5:
          return {false, TARVOLA_TR_NOOP("the line ends before its hemisphere field (field %3): %2")};
        default:
          return {false, TARVOLA_TR_NOOP("the line ends before its second coordinate field: %2")};
      }
    case FindingKind::HemisphereLetter:
      // A separate hemisphere field gets a complete sentence, because what was read as written is
      // the coordinate and not the quoted letter.
      if (f.subject == FindingSubject::HemisphereField) {
        return {false, TARVOLA_TR_NOOP("%2 is not a hemisphere letter (N, S, E, W or O); the coordinate is read as "
                                       "written")};
      }
      return {true, TARVOLA_TR_NOOP("has a hemisphere letter of the other axis, or a letter and a sign")};
    case FindingKind::NotANumber:
      // A zone and a hemisphere field have forms of their own.
      if (f.subject == FindingSubject::ZoneField) {
        return {true, TARVOLA_TR_NOOP("is not a zone from %4 to %5 with an optional hemisphere or band letter"),
                FirstZone, LastZone};
      }
      // Not marked as about a field: the sentence itself says what was used instead, and an added
      // "read as" with a number would make no sense for a hemisphere.
      if (f.subject == FindingSubject::HemisphereField) {
        return {false, TARVOLA_TR_NOOP("the hemisphere %2 is not N, S, North or South; read as the run's hemisphere")};
      }
      return {true, TARVOLA_TR_NOOP("is not a number")};
    case FindingKind::NotDms:
      // The form the number was expected in picks the example shown; forms without a case of their
      // own share the D-M-S wording.
      switch (static_cast<NumberForm>(f.form)) {
        case NumberForm::Ddmm:
          return {true, TARVOLA_TR_NOOP("is not DDMM text (degrees and minutes, as 4807.038)")};
        case NumberForm::Ddmmss:
          return {true, TARVOLA_TR_NOOP("is not DDMMSS text (degrees, minutes and seconds, as 480702.28)")};
        case NumberForm::DmsAny:
          return {true, TARVOLA_TR_NOOP("is not an angle in degrees, minutes and seconds (as 48 07 02.3 N)")};
        default:
          return {true, TARVOLA_TR_NOOP("is not degree-minute-second text (D-M-S or D:M:S)")};
      }
    case FindingKind::OutOfRange:
      // Any subject but latitude gets the 180 degree limit.
      return {true, f.subject == FindingSubject::Latitude ? TARVOLA_TR_NOOP("is beyond 90 degrees")
                                                          : TARVOLA_TR_NOOP("is beyond 180 degrees")};
    case FindingKind::OutsideUtm:
      switch (f.subject) {
        case FindingSubject::Latitude:
          // The southern limit is negated because the text writes the direction as a letter: a
          // limit of -80 shows as "80 S".
          return {true, TARVOLA_TR_NOOP("is outside the UTM band (%4 S to %5 N)"), -UtmSouthLimitDeg,
                  UtmNorthLimitDeg};
        case FindingSubject::Zone:
          if (zoneTyped) {
            return {false, TARVOLA_TR_NOOP("the zone %2 is not a whole number from %4 to %5"), FirstZone, LastZone};
          }
          return {false, TARVOLA_TR_NOOP("longitude %2 gives zone %3, outside %4 to %5"), FirstZone, LastZone};
        case FindingSubject::Easting:
          return {true, TARVOLA_TR_NOOP("is outside %4 to %5 m"), MinEasting, MaxEasting};
        case FindingSubject::EastingAndNorthing:
          // Both bounds are taken by the easting, so the northing's range is written into the text
          // and has to be edited by hand if it changes.
          return {true, TARVOLA_TR_NOOP("is outside %4 to %5 m, and so is its northing (0 to 10000000 m)"), MinEasting,
                  MaxEasting};
        case FindingSubject::Northing:
          return {true, TARVOLA_TR_NOOP("is outside %4 to %5 m"), MinNorthing, MaxNorthing};
        case FindingSubject::ComputedLatitude:
          // The value is a result, not something read from the file, so the sentence shows it as
          // %3 and does not quote a field.
          return {false, TARVOLA_TR_NOOP("the point converts to latitude %3, outside the UTM band (%4 S to %5 N)"),
                  -UtmSouthLimitDeg, UtmNorthLimitDeg};
        case FindingSubject::ComputedLongitude:
          return {false,
                  TARVOLA_TR_NOOP("the point converts to longitude %3, more than %4 degrees from the zone's "
                                  "central meridian"),
                  MaxDegreesFromMeridian};
        case FindingSubject::Longitude:
          // A point projected in a zone given for all of them.
          return {true, TARVOLA_TR_NOOP("is more than %4 degrees from the central meridian of the zone it is "
                                        "projected in"),
                  MaxDegreesFromMeridian};
        case FindingSubject::ZoneField:
          return {true, TARVOLA_TR_NOOP("is not a zone from %4 to %5"), FirstZone, LastZone};
        case FindingSubject::LatitudeBand:
          // Here %2 is the zone as given and %3 the latitude that came out.
          return {false, TARVOLA_TR_NOOP("the point converts to latitude %3, outside the band of its zone %2")};
        case FindingSubject::MgrsReference:
          // A forced zone's easting beyond the 100 km squares' columns.
          return {false, TARVOLA_TR_NOOP("the point's easting, %3 m, lies beyond the MGRS squares (%4 to %5 m): its "
                                         "MGRS field is left empty"),
                  MinEasting, MaxEasting};
        // These subjects have no wording of their own here and take the general sentence after the
        // switch. Listing them instead of using a default lets a compiler that checks enum
        // switches report a newly added subject.
        case FindingSubject::HemisphereField:
        case FindingSubject::Line:
          break;
      }
      return {false, TARVOLA_TR_NOOP("outside the UTM grid")};
    case FindingKind::HeaderIsData:
      return {false, TARVOLA_TR_NOOP("the header line reads as a point and is copied as a header: %2")};
    case FindingKind::UnclosedQuote:
      return {false, TARVOLA_TR_NOOP("a quoted field never closes, so the record runs to the end of the file and "
                                     "is copied as read: %2")};
    case FindingKind::BadChecksum:
      // %2 the checksum the sentence gives, %3 the one its bytes give.
      return {false, TARVOLA_TR_NOOP("the sentence's checksum is %2, its bytes give %3; its results are left empty")};
    case FindingKind::NotMgrs:
      return {true, TARVOLA_TR_NOOP("does not exist (a zone from 1 to 60, a band letter, square letters its zone "
                                    "has, an even number of digits, a square its band reaches)")};
  }
  return {false, TARVOLA_TR_NOOP("needs a look")};
}

// Names the subject at the start of a sentence about a field, as in: longitude "200" is beyond 180
// degrees. A zone computed or typed and a zone read from a field are told apart by the finding's
// text, not by this word.
const char* SubjectText(FindingSubject s) {
  switch (s) {
    case FindingSubject::Longitude:
      return TARVOLA_TR_NOOP("longitude");
    case FindingSubject::Latitude:
      return TARVOLA_TR_NOOP("latitude");
    case FindingSubject::Easting:
      return TARVOLA_TR_NOOP("easting");
    case FindingSubject::Northing:
      return TARVOLA_TR_NOOP("northing");
    case FindingSubject::Zone:
      return TARVOLA_TR_NOOP("zone");
    case FindingSubject::ComputedLatitude:
      return TARVOLA_TR_NOOP("computed latitude");
    case FindingSubject::ComputedLongitude:
      return TARVOLA_TR_NOOP("computed longitude");
    case FindingSubject::ZoneField:
      return TARVOLA_TR_NOOP("zone");
    case FindingSubject::HemisphereField:
      return TARVOLA_TR_NOOP("hemisphere");
    case FindingSubject::LatitudeBand:
      return TARVOLA_TR_NOOP("latitude band");
    case FindingSubject::MgrsReference:
      return TARVOLA_TR_NOOP("MGRS reference");
    // Only the easting is named, since the explanation that follows adds "and so is its northing"
    // itself.
    case FindingSubject::EastingAndNorthing:
      return TARVOLA_TR_NOOP("easting");
    case FindingSubject::Line:
      break;
  }
  return TARVOLA_TR_NOOP("line");
}

// Short names without placeholders, so they can be shown without FillPlaceholders. A value outside
// the listed kinds gives an empty string, not a null pointer.
const char* KindText(FindingKind kind) {
  switch (kind) {
    case FindingKind::ShortLine:
      return TARVOLA_TR_NOOP("short line");
    case FindingKind::HemisphereLetter:
      return TARVOLA_TR_NOOP("hemisphere letter");
    case FindingKind::NotANumber:
      return TARVOLA_TR_NOOP("not a number");
    case FindingKind::NotDms:
      return TARVOLA_TR_NOOP("not degree-minute-second text");
    case FindingKind::OutOfRange:
      return TARVOLA_TR_NOOP("out of range");
    case FindingKind::OutsideUtm:
      return TARVOLA_TR_NOOP("outside the UTM band");
    case FindingKind::HeaderIsData:
      return TARVOLA_TR_NOOP("header that reads as a point");
    case FindingKind::UnclosedQuote:
      return TARVOLA_TR_NOOP("unclosed quote");
    case FindingKind::NotMgrs:
      return TARVOLA_TR_NOOP("not an MGRS reference");
    case FindingKind::BadChecksum:
      return TARVOLA_TR_NOOP("damaged NMEA sentence");
  }
  return "";
}

// Replaces %1 to %9 by the arguments in one pass: "%1 of %2" with 3 and 14 gives "3 of 14".
// Inserted text is not scanned again, so a file name that contains "%2" comes out unchanged. The
// arguments are only viewed and must live until the call returns; the result is a string of its
// own.
std::string FillPlaceholders(std::string_view text, std::initializer_list<std::string_view> args) {
  const std::vector<std::string_view> values(args);
  std::string out;
  out.reserve(text.size() + 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // One digit is read, so "%10" means %1 followed by a 0.
    if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
      if (n < values.size()) {
        out += values[n];
        ++i;
        continue;
      }
    }
    // Also reached for a percent sign without a digit from 1 to 9 after it and for a number with
    // no argument: with two arguments, "%3" stays in the result as written.
    out += c;
  }
  return out;
}

}  // namespace tarvola::convert
