// What a file run found to look at: the first findings for the window to show,
// and every one of them in a temporary file for "Save Report...", so memory
// stays flat however many lines are flagged; and the box that shows them.
#pragma once

#include <QString>

class QWidget;

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "convert/run/output_file.h"
#include "convert/model/findings.h"

namespace tarvola::ui {

class RunReport {
 public:
  static constexpr std::size_t kKept = 1000;

  // path: the input as the report names it (file-name bytes).
  explicit RunReport(std::string path);

  // Called from the run's thread, in input order.
  void add(const convert::Finding& finding);

  const std::string& path() const { return path_; }
  const std::vector<convert::Finding>& kept() const { return kept_; }
  // The run's points, for its map (filled by the run's writer thread).
  std::vector<convert::RunPoint> points;
  // Short lines that hold a semicolon: a file with another field separator.
  std::uint64_t shortWithSemicolon() const { return shortWithSemicolon_; }

  // Writes every finding, one per line as the command-line tools print them,
  // then the summary line, through files (nullptr: the disk); false with the
  // system's reason on failure, and nothing left under fileName.
  bool saveTo(const QString& fileName, const convert::ReportCounts& counts, convert::OutputFileSystem* files,
              QString* error) const;

 private:
  std::string path_;
  std::vector<convert::Finding> kept_;
  std::uint64_t shortWithSemicolon_ = 0;
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> all_;
  bool allComplete_ = true;
};

// The box a file run with findings ends with, over window: the summary, the
// first five findings, every kept one in its details, and "Save Report…",
// which writes the whole report through the file system files gives when it
// saves (nullptr: the disk).
using OutputFiles = std::function<convert::OutputFileSystem*()>;
void ShowRunReport(QWidget* window, const convert::ReportCounts& counts, std::shared_ptr<const RunReport> report,
                   const OutputFiles& files);

}  // namespace tarvola::ui
