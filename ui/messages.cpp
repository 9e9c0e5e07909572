/*
 * Turns the core's findings, failures and counts into translated sentences for the window, and
 * makes the message boxes that show them. The core supplies a source text with places such as %1;
 * Worded translates it in the core's own context and fills it, and the Describe functions set the
 * result into sentences of the window's own, translated by Tr. Numbers go through QLocale and
 * paths through ShownPath on the way. Translator and locale are read at the time of the call, so a
 * string made earlier keeps its old language.
 */
#include "ui/messages.h"

#include "ui/box_text.h"

#include "convert/report/wording.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace tarvola::ui {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("Messages", text); }

}  // namespace

// The bytes are decoded by Qt's file-name rule first; the QString overload then does the rest, so
// both give the same form.
QString ShownPath(const std::string& path) { return ShownPath(QFile::decodeName(QByteArray::fromStdString(path))); }

QString ShownPath(const QString& path) {
  // One line whatever the name holds: a line end or another control
  // character would break the sentence (or the label) it stands in.
  QString shown = QDir::toNativeSeparators(path);
  for (QChar& c : shown) {
    // Replaced one for one, so the length stays: "a", a line feed and "b" show as three
    // characters.
    if (c.category() == QChar::Other_Control) c = QChar::ReplacementCharacter;
  }
  return shown;
}

QMessageBox* WindowMessageBox(QWidget* window, QMessageBox::Icon icon, const char* name, const QString& text) {
  // The main text alone is shortened here; what a caller sets later, such as informative text, is
  // not.
  auto* box = new QMessageBox(icon, Tr("Tarvola"), ElideLongWords(text), QMessageBox::Ok, window);
  box->setObjectName(name);
  box->setAttribute(Qt::WA_DeleteOnClose);
  return box;
}

QString ElideLongWords(const QString& text, qsizetype longest) {
  // A word is what lies between blanks and line ends; the ends of a path
  // (its root and its file name) say most, so the middle goes.
  static const QRegularExpression word("[^\\s]+");
  QString out;
  qsizetype at = 0;
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // The blanks between words are copied as they stand, so line breaks and spacing survive.
    out += text.mid(at, m.capturedStart() - at);
    const QString w = m.captured();
    // With longest 100, keep is 49: a word of 100 characters passes whole, one of 120 becomes 49,
    // the ellipsis and 49, 99 in all.
    const qsizetype keep = (longest - 1) / 2;
    out += w.size() <= longest ? w : w.left(keep) + QChar(0x2026) + w.right(keep);
    at = m.capturedEnd();
  }
  return out + text.mid(at);
}

// The core's wording, translated, with %1... filled from args in one pass.
QString Worded(const char* text, const QStringList& args) {
  const QString t = QCoreApplication::translate(convert::kWordingContext, text);
  QString out;
  for (qsizetype i = 0; i < t.size(); ++i) {
    // A single pass means that an argument holding "%2", as a file name may, is not filled in
    // again. One digit counts, so "%10" reads as %1 and a 0; a place with no argument stays as
    // written.
    if (t[i] == '%' && i + 1 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '9') {
      const qsizetype n = t[i + 1].unicode() - '1';
      if (n < args.size()) {
        out += args[n];
        ++i;
        continue;
      }
    }
    out += t[i];
  }
  return out;
}

QString DescribeBatchFailure(const convert::BatchFailure& f) {
  using convert::BatchError;
  if (f.kind == BatchError::Cancelled) return DescribeCancelledRun(f.path);
  const QString reason = f.systemError ? QString::fromLocal8Bit(std::strerror(f.systemError))
                                       : Worded(convert::kUnknownReason, {});
  // The order is a contract with the core's wording and its translations: %1 path, %2 reason, %3
  // line, %4 line limit in MiB, %5 streamed (0 when absent), %6 detail. Moving one would change
  // what existing sentences say.
  QString text = Worded(convert::FailureText(f), {ShownPath(f.path), reason, QLocale().toString(qulonglong(f.line)),
                                                  QLocale().toString(qulonglong(convert::MaxLineMiB())),
                                                  QLocale().toString(qulonglong(f.streamed.value_or(0))),
                                                  QString::fromStdString(f.detail)});
  // The window's own hint: where a file is given.
  if (f.kind == BatchError::NoFileSelected) text += " " + Tr("Click a file in the file list first.");
  return text;
}

QString DescribeCancelledRun(const std::string& outputPath) {
  return Tr("Cancelled: %1 was not changed.").arg(ShownPath(outputPath));
}

QString DescribeBadPointBox(convert::PointField field) {
  // The form the boxes read, in the user's locale: no group separators.
  const QString example = Tr("Numbers are written like %1.").arg("391779" + QLocale().decimalPoint() + "2593");
  // A value without a case here ends at the empty string below.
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

QString FindingText(const Finding& f) {
  // The files' single-byte code page, as the boxes show it.
  QString t = FromCodePage(f.text);
  if (f.textCut) t += QChar(0x2026);
  return t;
}

// Ten significant digits: 4184779.2593 shows as 4,184,779.259 in an English locale.
QString Value(double v) { return QLocale().toString(v, 'g', 10); }

// The finding's explanation or, for one about a field, what is wrong with it.
QString Problem(const Finding& f, const convert::Explanation& e) {
  // A checksum is two hexadecimal digits, as the sentence writes it.
  const QString value = f.kind == FindingKind::BadChecksum
                            ? QStringLiteral("%1").arg(static_cast<unsigned>(f.value) & 0xFFu, 2, 16, QChar('0')).toUpper()
                            : Value(f.value);
  // Places %1 to %5 are subject, quoted text, value, lower and upper bound. A bad checksum of 10
  // is written "0A", where Value would give "10".
  return Worded(e.text, {Worded(convert::SubjectText(f.subject), {}), "\"" + FindingText(f) + "\"", value,
                         Value(e.lower), Value(e.upper)});
}

QString Capitalised(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

}  // namespace

QString KindInWords(FindingKind kind) { return Worded(convert::KindText(kind), {}); }

QString DescribeFinding(const Finding& f) {
  const convert::Explanation e = convert::ExplanationOf(f, f.line == 0);
  if (f.line == 0) return Tr("%1.").arg(Capitalised(Problem(f, e)));
  const QString where = Tr("Line %1").arg(QLocale().toString(qulonglong(f.line)));
  if (!e.aboutField) return Tr("%1: %2.").arg(where, Problem(f, e));
  // This form of arg fills its places in one pass, so a "%1" within the file's own text stays
  // literal.
  return Tr("%1: the %2 \"%3\" %4; converted as %5.")
      .arg(where, Worded(convert::SubjectText(f.subject), {}), FindingText(f), Problem(f, e), Value(f.value));
}

QString DescribePointFinding(const Finding& f, bool geographicRow) {
  const convert::Explanation e = convert::ExplanationOf(f, !geographicRow);
  if (!e.aboutField) return Tr("%1.").arg(Capitalised(Problem(f, e)));
  return Tr("The %1 box holds \"%2\", which %3. Converted with %4.")
      .arg(Worded(convert::SubjectText(f.subject), {}), FindingText(f), Problem(f, e), Value(f.value));
}

QString DescribeReportCounts(const convert::ReportCounts& c) {
  QStringList parts;
  if (!c.runZone.empty()) {
    parts << Worded(convert::kRunZoneNotUtm, {"\"" + FromCodePage(c.runZone) + "\"",
                                             QCoreApplication::translate("Messages", "%n line(s)", nullptr,
                                                                         int(c.runZoneRecords))});
  }
  // The count is left out when no line is flagged and another part already speaks, so parts holds
  // at least one entry by the end.
  if (c.flaggedLines || (c.runZone.empty() && !c.southernUnrecorded)) {
    QStringList kinds;
    for (std::size_t k = 0; k < convert::kFindingKinds; ++k) {
      // The index doubles as the FindingKind, so byKind must follow the enum's order.
      if (!c.byKind[k]) continue;
      kinds << Tr("%1 %2").arg(QLocale().toString(qulonglong(c.byKind[k])), KindInWords(FindingKind(k)));
    }
    parts << Tr("%1 of %2 lines need a look: %3")
                 .arg(QLocale().toString(qulonglong(c.flaggedLines)), QLocale().toString(qulonglong(c.lines)),
                      kinds.join(Tr(", ")));
  }
  if (c.southernUnrecorded) {
    parts << Worded(convert::kSouthernUnrecorded,
                    {QCoreApplication::translate("Messages", "%n point(s)", nullptr, int(c.southernUnrecorded))});
  }
  QString out = parts.join(Tr("; "));
  if (c.mostlyAtSea()) {
    out += Tr(". ") + Worded(convert::kMostlyAtSea, {QLocale().toString(qulonglong(c.sampledAtSea)),
                                                    QLocale().toString(qulonglong(c.sampledPoints))});
  }
  return out;
}

}  // namespace tarvola::ui
