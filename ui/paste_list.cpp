#include "ui/paste_list.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "convert/point/point.h"
#include "ui/box_text.h"
#include "ui/messages.h"

namespace tarvola::ui {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("PasteList", text); }

// Calls line(text, number) for each line of text (CR LF, CR or LF ends one),
// without a list of them all: a clipboard may hold millions. A line end at
// the very end starts no line. Stops when line returns false.
template <typename LineFn>
void ForEachLine(const QString& text, LineFn&& line) {
  const QChar* const data = text.constData();
  const qsizetype size = text.size();
  qsizetype start = 0;
  for (int number = 1; start < size; ++number) {
    qsizetype end = start;
    while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    if (!line(QStringView(data + start, end - start), number, end)) return;
    start = end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n' ? end + 2 : end + 1;
  }
}

}  // namespace

bool IsPointList(const QString& text) {
  // Another line that holds anything after the first.
  bool list = false;
  ForEachLine(text, [&](QStringView line, int number, qsizetype) {
    list = number > 1 && !line.isEmpty();
    return !list;
  });
  return list;
}

PasteResult ConvertPastedList(const QString& text, PointRow row, const PasteSettings& s,
                              const PasteProgress& progress) {
  PasteResult result;
  const std::string sep = ToUtf8(s.decimalSeparator);
  auto note = [&result](const QString& text) {
    if (result.notes.size() < PasteResult::kKeptNotes) result.notes << text;
    ++result.notesTotal;
  };
  int points = 0;
  ForEachLine(text, [&](QStringView line, int number, qsizetype end) {
    if ((number & 1023) == 0 && progress && !progress(end, text.size())) {
      result.cancelled = true;
      return false;
    }
    if (line.trimmed().isEmpty()) return true;  // a blank line holds no point
    // A spreadsheet's cells, or else the first comma.
    const qsizetype cut = line.contains('\t') ? line.indexOf('\t') : line.indexOf(',');
    const QString a = (cut < 0 ? line : line.left(cut)).toString();
    const QString b = cut < 0 ? QString() : line.mid(cut + 1).toString();
    const QString& first = s.swapped ? b : a;   // longitude or easting
    const QString& second = s.swapped ? a : b;  // latitude or northing
    QStringList fields = {a, b};
    const QString where = Tr("Line %1").arg(number);
    if (row == PointRow::Geographic) {
      const convert::GeoToUTMPoint p =
          convert::ConvertPointGeoToUTM(ToCodePage(GeoBoxText(first, s.dms, s.decimalSeparator)),
                                        ToCodePage(GeoBoxText(second, s.dms, s.decimalSeparator)), s.dms, sep);
      fields << FromUtf8(p.zoneText) << FromUtf8(p.eastingText) << FromUtf8(p.northingText)
             << (p.hemisphere == convert::Hemisphere::South ? "South" : "North");
      for (const convert::Finding& f : p.findings) note(where + ": " + DescribePointFinding(f, true));
      ++result.converted;
    } else {
      const auto p = convert::ConvertPointUTMToGeo(ToUtf8(first), ToUtf8(second), ToUtf8(s.zoneText), s.south, s.dms, sep);
      if (!p) {
        fields << "ERROR" << "ERROR";
        note(where + ": " + DescribeBadPointBox(p.error()));
      } else {
        fields << FromCodePage(p->longitudeText) << FromCodePage(p->latitudeText);
        for (const convert::Finding& f : p->findings) note(where + ": " + DescribePointFinding(f, false));
        ++result.converted;
      }
    }
    result.clipboard += fields.join('\t');
    result.clipboard += '\n';
    ++points;
    return true;
  });
  if (points == 0) result.clipboard.clear();
  result.clipboard.squeeze();
  return result;
}

PasteJob::PasteJob(QString text, PointRow row, PasteSettings settings, std::function<void(const PasteResult&)> done,
                   QObject* parent)
    : QObject(parent), total_(std::max<qsizetype>(1, text.size())) {
  thread_ = std::thread([this, text = std::move(text), row, settings = std::move(settings), done = std::move(done)] {
    PasteResult r = ConvertPastedList(text, row, settings, [this](qsizetype at, qsizetype) {
      done_ = at;
      return !cancelled_;
    });
    // Back on the window's thread; nothing arrives once the job is gone.
    QMetaObject::invokeMethod(this, [done, r = std::move(r)] { done(r); }, Qt::QueuedConnection);
  });
}

PasteJob::~PasteJob() {
  cancelled_ = true;
  if (thread_.joinable()) thread_.join();
}

double PasteJob::share() const { return static_cast<double>(done_) / static_cast<double>(total_); }

}  // namespace tarvola::ui
