#include "ui/paste_list.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "convert/point.h"
#include "ui/box_text.h"
#include "ui/messages.h"

namespace tarvola::ui {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("PasteList", text); }

QStringList Lines(const QString& text) {
  static const QRegularExpression lineEnd("\r\n|\r|\n");
  QStringList lines = text.split(lineEnd);
  // A copy usually ends with a line end: no point follows it.
  while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}


}  // namespace

bool IsPointList(const QString& text) { return Lines(text).size() > 1; }

PasteResult ConvertPastedList(const QString& text, PointRow row, const PasteSettings& s) {
  PasteResult result;
  QStringList out;
  const std::string sep = ToUtf8(s.decimalSeparator);
  const QStringList lines = Lines(text);
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.trimmed().isEmpty()) continue;  // a blank line holds no point
    // A spreadsheet's cells, or else the first comma.
    const qsizetype cut = line.contains('\t') ? line.indexOf('\t') : line.indexOf(',');
    const QString a = cut < 0 ? line : line.left(cut);
    const QString b = cut < 0 ? QString() : line.mid(cut + 1);
    const QString& first = s.swapped ? b : a;   // longitude or easting
    const QString& second = s.swapped ? a : b;  // latitude or northing
    QStringList fields = {a, b};
    const QString where = Tr("Line %1").arg(i + 1);
    if (row == PointRow::Geographic) {
      const convert::GeoToUTMPoint p = convert::ConvertPointGeoToUTM(ToCodePage(first), ToCodePage(second), s.dms, sep);
      fields << FromUtf8(p.zoneText) << FromUtf8(p.eastingText) << FromUtf8(p.northingText)
             << (p.hemisphere == convert::Hemisphere::South ? "South" : "North");
      for (const convert::Finding& f : p.findings) result.notes << where + ": " + DescribePointFinding(f, true);
      ++result.converted;
    } else {
      const auto p = convert::ConvertPointUTMToGeo(ToUtf8(first), ToUtf8(second), ToUtf8(s.zoneText), s.south, s.dms, sep);
      if (!p) {
        fields << "ERROR" << "ERROR";
        result.notes << where + ": " + DescribeBadPointBox(p.error());
      } else {
        fields << FromCodePage(p->longitudeText) << FromCodePage(p->latitudeText);
        for (const convert::Finding& f : p->findings) result.notes << where + ": " + DescribePointFinding(f, false);
        ++result.converted;
      }
    }
    out << fields.join('\t');
  }
  result.clipboard = out.isEmpty() ? QString() : out.join('\n') + '\n';
  return result;
}

}  // namespace tarvola::ui
