#include "ui/run_report.h"

#include <QFile>

#include <cstring>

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

bool RunReport::saveTo(const QString& fileName, const convert::ReportCounts& counts, convert::OutputFileSystem* files,
                       QString* error) const {
  // Written as the conversions write their outputs: the whole report or
  // nothing, and the system's reason when it fails.
  auto failed = [error](int err) {
    *error = err ? QString::fromLocal8Bit(std::strerror(err)) : QString();
    return false;
  };
  convert::OutputFileSystem& fs = files ? *files : convert::DiskOutputFileSystem();
  auto created = fs.Create(QFile::encodeName(fileName).toStdString());
  if (!created) return failed(created.error());
  convert::OutputFile& out = **created;
  auto write = [&out](std::string_view bytes) { return out.Write(bytes); };
  if (all_ && allComplete_) {
    std::fflush(all_.get());
    std::rewind(all_.get());
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, all_.get())) > 0) {
      if (auto w = write(std::string_view(buf, n)); !w) {
        std::fseek(all_.get(), 0, SEEK_END);
        return failed(w.error());
      }
    }
    std::fseek(all_.get(), 0, SEEK_END);
  } else {
    // No temporary file could hold them all: the kept ones, and say so.
    for (const convert::Finding& f : kept_) {
      if (auto w = write(convert::ReportLine(path_, f) + "\n"); !w) return failed(w.error());
    }
    if (auto w = write("(only the first findings could be kept)\n"); !w) return failed(w.error());
  }
  if (auto w = write(convert::ReportSummary(counts) + "\n"); !w) return failed(w.error());
  if (auto c = out.Commit(); !c) return failed(c.error());
  return true;
}

}  // namespace tarvola::ui
