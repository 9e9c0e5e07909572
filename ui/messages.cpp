#include "ui/messages.h"

#include "ui/box_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace tarvola::ui {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("Messages", text); }

QString SystemReason(int error) {
  return error ? QString::fromLocal8Bit(std::strerror(error)) : Tr("unknown reason");
}

}  // namespace

QString ShownPath(const std::string& path) {
  return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path)));
}

QString DescribeBatchFailure(const convert::BatchFailure& f) {
  using convert::BatchError;
  const QString path = ShownPath(f.path);
  switch (f.kind) {
    case BatchError::NoFileSelected:
      return Tr("No input file is selected. Click a file in the file list first.");
    case BatchError::InputNotRegular:
      return f.systemError == EISDIR ? Tr("The input file %1 is a folder, not a file.").arg(path)
                                     : Tr("The input file %1 is not a regular file.").arg(path);
    case BatchError::InputUnreadable:
      return Tr("The input file %1 cannot be read: %2.").arg(path, SystemReason(f.systemError));
    case BatchError::EmptyInput:
      return Tr("The input file %1 is empty, so it has no first row to keep as the header.").arg(path);
    case BatchError::ZoneNotANumber:
      return Tr("The zone box does not hold a number: type the zone of the points before converting the file.");
    case BatchError::OutputFailed:
      return Tr("The output file %1 could not be written: %2. Nothing was changed on the disk.")
          .arg(path, SystemReason(f.systemError));
    case BatchError::Cancelled:
      return DescribeCancelledRun(f.path);
    case BatchError::LineTooLong:
      return Tr("The input file %1 has a line longer than 16 MiB (line %2): it is not a point file. "
                "Nothing was changed on the disk.")
          .arg(path, QLocale().toString(qulonglong(f.line)));
    case BatchError::InputChanged:
      return Tr("The input file %1 changed while it was read. Nothing was changed on the disk.").arg(path);
    case BatchError::OutOfMemory:
      return Tr("There was not enough memory to convert %1. Nothing was changed on the disk.").arg(path);
    case BatchError::SameFile:
      return Tr("The output name %1 leads to the input file itself. Nothing was changed.").arg(path);
    case BatchError::OutputReadOnly:
      return Tr("The earlier output %1 is read-only and was not replaced.").arg(path);
  }
  return Tr("The conversion failed.");
}

QString DescribeCancelledRun(const std::string& outputPath) {
  return Tr("Cancelled: %1 was not changed.").arg(ShownPath(outputPath));
}

QString DescribeBadPointBox(convert::PointField field) {
  // The form the boxes read, in the user's locale: no group separators.
  const QString example = Tr("Numbers are written like %1.").arg("391779" + QLocale().decimalPoint() + "2593");
  switch (field) {
    case convert::PointField::Easting:
      return Tr("The easting box does not hold a number.") + " " + example;
    case convert::PointField::Northing:
      return Tr("The northing box does not hold a number.") + " " + example;
    case convert::PointField::Zone:
      return Tr("The zone box does not hold a number.") + " " + example;
  }
  return {};
}

namespace {

using convert::Finding;
using convert::FindingKind;
using convert::FindingSubject;

QString SubjectInWords(FindingSubject s) {
  switch (s) {
    case FindingSubject::Longitude:
      return Tr("longitude");
    case FindingSubject::Latitude:
      return Tr("latitude");
    case FindingSubject::Easting:
      return Tr("easting");
    case FindingSubject::Northing:
      return Tr("northing");
    case FindingSubject::Zone:
      return Tr("zone");
    case FindingSubject::ComputedLatitude:
      return Tr("computed latitude");
    case FindingSubject::ComputedLongitude:
      return Tr("computed longitude");
    case FindingSubject::Line:
      break;
  }
  return Tr("line");
}

QString FindingText(const Finding& f) {
  // The files' single-byte code page, as the boxes show it.
  QString t = FromCodePage(f.text);
  if (f.textCut) t += QChar(0x2026);
  return t;
}

QString Value(double v) { return QLocale().toString(v, 'g', 10); }

// What is wrong, without where. typedZone: a Zone finding is about a zone
// typed by the user, not one a longitude gives.
QString Problem(const Finding& f, bool typedZone) {
  switch (f.kind) {
    case FindingKind::ShortLine:
      return Tr("the line ends before its second coordinate field");
    case FindingKind::HemisphereLetter:
      return Tr("a hemisphere letter of the other axis, or a letter together with a sign");
    case FindingKind::NotANumber:
      return Tr("not a number");
    case FindingKind::NotDms:
      return Tr("not degree-minute-second text (D-M-S or D:M:S)");
    case FindingKind::OutOfRange:
      return f.subject == FindingSubject::Latitude ? Tr("out of range, beyond 90 degrees")
                                                   : Tr("out of range, beyond 180 degrees");
    case FindingKind::OutsideUtm:
      switch (f.subject) {
        case FindingSubject::Latitude:
          return Tr("outside the UTM band (80 S to 84 N)");
        case FindingSubject::Zone:
          return typedZone ? Tr("not a whole zone number from 1 to 60")
                           : Tr("gives zone %1, outside 1 to 60").arg(Value(f.value));
        case FindingSubject::Easting:
          return Tr("outside 100 000 to 900 000 m");
        case FindingSubject::Northing:
          return Tr("outside 0 to 10 000 000 m");
        case FindingSubject::ComputedLatitude:
          return Tr("the point converts to latitude %1, outside the UTM band (80 S to 84 N)").arg(Value(f.value));
        case FindingSubject::ComputedLongitude:
          return Tr("the point converts to longitude %1, more than 9 degrees from the zone's central meridian")
              .arg(Value(f.value));
        default:
          break;
      }
      return Tr("outside the UTM grid");
    case FindingKind::HeaderIsData:
      return Tr("the header line reads as a point and was copied as a header");
  }
  return Tr("needs a look");
}

bool AboutAField(const Finding& f) {
  return f.subject != FindingSubject::Line && f.subject != FindingSubject::ComputedLatitude &&
         f.subject != FindingSubject::ComputedLongitude;
}

}  // namespace

QString KindInWords(FindingKind kind) {
  switch (kind) {
    case FindingKind::ShortLine:
      return Tr("short line");
    case FindingKind::HemisphereLetter:
      return Tr("hemisphere letter");
    case FindingKind::NotANumber:
      return Tr("not a number");
    case FindingKind::NotDms:
      return Tr("not degree-minute-second text");
    case FindingKind::OutOfRange:
      return Tr("out of range");
    case FindingKind::OutsideUtm:
      return Tr("outside the UTM band");
    case FindingKind::HeaderIsData:
      return Tr("header that reads as a point");
  }
  return {};
}

QString DescribeFinding(const Finding& f) {
  const QString where = f.line == 0 ? Tr("The run") : Tr("Line %1").arg(QLocale().toString(qulonglong(f.line)));
  if (f.line == 0) return Tr("The zone \"%1\": %2.").arg(FindingText(f), Problem(f, true));
  if (!AboutAField(f)) {
    if (f.kind == FindingKind::ShortLine || f.kind == FindingKind::HeaderIsData) {
      return Tr("%1: %2: \"%3\".").arg(where, Problem(f, false), FindingText(f));
    }
    return Tr("%1: %2.").arg(where, Problem(f, false));
  }
  // A zone outside 1 to 60 on a line comes from its longitude field.
  const QString subject = f.subject == FindingSubject::Zone ? Tr("longitude") : SubjectInWords(f.subject);
  return Tr("%1: the %2 \"%3\": %4; converted as %5.")
      .arg(where, subject, FindingText(f), Problem(f, false), Value(f.value));
}

QString DescribePointFinding(const Finding& f, bool geographicRow) {
  if (!AboutAField(f)) return Tr("%1.").arg(Problem(f, false));
  const QString box =
      f.subject == FindingSubject::Zone && geographicRow ? Tr("longitude") : SubjectInWords(f.subject);
  return Tr("The %1 box holds \"%2\": %3. Converted with %4.")
      .arg(box, FindingText(f), Problem(f, !geographicRow), Value(f.value));
}

QString DescribeReportCounts(const convert::ReportCounts& c) {
  QStringList kinds;
  for (std::size_t k = 0; k < convert::kFindingKinds; ++k) {
    if (!c.byKind[k]) continue;
    kinds << Tr("%1 %2").arg(QLocale().toString(qulonglong(c.byKind[k])), KindInWords(FindingKind(k)));
  }
  return Tr("%1 of %2 lines need a look: %3")
      .arg(QLocale().toString(qulonglong(c.flaggedLines)), QLocale().toString(qulonglong(c.lines)),
           kinds.join(Tr(", ")));
}

}  // namespace tarvola::ui
