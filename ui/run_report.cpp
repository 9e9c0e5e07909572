/*
 * Gathers a run's findings, shows them in a box when the run ends and saves them as a text file on
 * request. add keeps the first findings in memory and writes each one to a temporary file;
 * ShowRunReport builds the box from the kept ones, and its save button leads through SaveRunReport
 * to saveTo, which copies the temporary file out. Nothing here locks, so the adding must be over
 * before the report is shown or saved. The report is shared, so it outlives the box while a save
 * dialog is open.
 */
#include "ui/run_report.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <cstring>

#include "convert/report/report_text.h"
#include "ui/messages.h"

namespace tarvola::ui {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("RunReport", text); }

void SaveRunReport(QWidget* window, const convert::ReportCounts& counts, std::shared_ptr<const RunReport> report,
                   const OutputFiles& files) {
  // Suggests a name beside the input: pts.csv gives pts_report.txt, a.b.csv gives a.b_report.txt.
  const QFileInfo input(QFile::decodeName(QByteArray::fromStdString(report->path())));
  auto* dialog = new QFileDialog(window, Tr("Save Report"), input.dir().filePath(input.completeBaseName() + "_report.txt"),
                                 Tr("Text files (*.txt);;All files (*)"));
  dialog->setObjectName("SaveReportDialog");
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Runs after this function has returned, so it holds copies of counts and files and a share in
  // the report. With window as the context, the connection ends if the window goes first.
  QObject::connect(dialog, &QFileDialog::fileSelected, window, [window, counts, report, files](const QString& file) {
    QString error;
    if (!report->saveTo(file, counts, files(), &error)) {
      // The report box again, so that it can be saved elsewhere.
      ShowRunReport(window, counts, report, files);
      WindowMessageBox(window, QMessageBox::Warning, "FailureMessage",
                       Tr("The report could not be saved to %1: %2.").arg(ShownPath(file), error))
          ->open();
    }
  });
  dialog->open();
}

}  // namespace

// tmpfile gives null when no file can be made; add and saveTo allow for that.
RunReport::RunReport(std::string path) : path_(std::move(path)), all_(std::tmpfile()) {}

void RunReport::add(const convert::Finding& f) {
  if (kept_.size() < kKept) kept_.push_back(f);
  // Counted for findings beyond kKept too, as ShowRunReport weighs it against the whole run.
  if (f.kind == convert::FindingKind::ShortLine && f.text.find(';') != std::string::npos) ++shortWithSemicolon_;
  if (!all_) {
    allComplete_ = false;
    return;
  }
  const std::string line = convert::ReportLine(path_, f) + "\n";
  // One short write marks the file incomplete for good; saveTo then falls back to kept_.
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
  // created owns the output, so a return before Commit drops it uncommitted.
  convert::OutputFile& out = **created;
  auto write = [&out](std::string_view bytes) { return out.Write(bytes); };
  if (all_ && allComplete_) {
    // C allows reading a stream after writing to it only once it is flushed or repositioned.
    std::fflush(all_.get());
    std::rewind(all_.get());
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, all_.get())) > 0) {
      if (auto w = write(std::string_view(buf, n)); !w) {
        // Back to the end, so that a later add appends instead of writing over earlier lines.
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
  // The counts cover the whole run even when the lines above stop at the kept ones.
  if (auto w = write(convert::ReportSummary(counts) + "\n"); !w) return failed(w.error());
  if (auto c = out.Commit(); !c) return failed(c.error());
  return true;
}

void ShowRunReport(QWidget* window, const convert::ReportCounts& counts, std::shared_ptr<const RunReport> report,
                   const OutputFiles& files) {
  constexpr std::size_t kFirst = 5;
  const std::vector<convert::Finding>& kept = report->kept();
  QString summary = DescribeReportCounts(counts);
  // Most flagged lines short and holding a semicolon: another separator.
  if (report->shortWithSemicolon() * 2 > counts.flaggedLines) {
    // Strictly more than half: 3 of 5 flagged lines bring the hint, 2 of 4 do not.
    summary += '\n' + Tr("The file seems to use semicolons between fields; only commas separate fields here.");
  }
  std::uint64_t total = 0;
  for (std::uint64_t n : counts.byKind) total += n;
  QStringList first, all;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const QString line = DescribeFinding(kept[i]);
    if (i < kFirst) first << line;
    all << line;
  }
  // With 1200 findings and 1000 kept, the last entry says that 200 more exist.
  if (total > kept.size()) all << Tr("\u2026and %1 more").arg(QLocale().toString(qulonglong(total - kept.size())));
  if (total > kFirst) first << Tr("\u2026");

  QMessageBox* box = WindowMessageBox(window, QMessageBox::Warning, "RunReport", summary);
  box->setInformativeText(first.join('\n'));
  box->setDetailedText(all.join('\n'));
  // A click here also closes the box, which then deletes itself; that is why a failed save has to
  // open a new one.
  QPushButton* save = box->addButton(Tr("Save Report\u2026"), QMessageBox::ActionRole);
  save->setObjectName("SaveReport");
  QObject::connect(save, &QPushButton::clicked, window,
                   [window, counts, report, files] { SaveRunReport(window, counts, report, files); });
  // Escape and the title bar's close button close it, as OK does.
  box->setEscapeButton(QMessageBox::Ok);
  box->open();
}

}  // namespace tarvola::ui
