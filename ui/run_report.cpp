#include "ui/run_report.h"

#include <QFile>
#include <QSaveFile>

#include "convert/report_text.h"

namespace tarvola::ui {

RunReport::RunReport(std::string path) : path_(std::move(path)), all_(std::tmpfile()) {}

void RunReport::add(const convert::Finding& f) {
  if (kept_.size() < kKept) kept_.push_back(f);
  if (f.kind == convert::FindingKind::ShortLine && f.text.find(';') != std::string::npos) ++shortWithSemicolon_;
  if (!all_) {
    allComplete_ = false;
    return;
  }
  const std::string line = convert::ReportLine(path_, f) + "\n";
  if (std::fwrite(line.data(), 1, line.size(), all_.get()) != line.size()) allComplete_ = false;
}

bool RunReport::saveTo(const QString& fileName, const convert::ReportCounts& counts, QString* error) const {
  QSaveFile out(fileName);
  if (!out.open(QIODevice::WriteOnly)) {
    *error = out.errorString();
    return false;
  }
  if (all_ && allComplete_) {
    std::fflush(all_.get());
    std::rewind(all_.get());
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, all_.get())) > 0) out.write(buf, static_cast<qint64>(n));
    std::fseek(all_.get(), 0, SEEK_END);
  } else {
    // No temporary file could hold them all: the kept ones, and say so.
    for (const convert::Finding& f : kept_) out.write(QByteArray::fromStdString(convert::ReportLine(path_, f) + "\n"));
    out.write("(only the first findings could be kept)\n");
  }
  out.write(QByteArray::fromStdString(convert::ReportSummary(counts) + "\n"));
  if (!out.commit()) {
    *error = out.errorString();
    return false;
  }
  return true;
}

}  // namespace tarvola::ui
