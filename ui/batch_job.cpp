#include "ui/batch_job.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace tarvola::ui {

BatchJob::BatchJob(Run run, convert::OutputFileSystem* files, std::string reportPath, QObject* parent)
    : QObject(parent), report_(std::make_shared<RunReport>(std::move(reportPath))) {
  thread_ = std::thread([this, run = std::move(run), files] {
    convert::BatchSettings settings;
    settings.files = files;
    // From the run's writer thread; the window reads the report only after
    // finished, when the thread has let go of it.
    settings.findings = [report = report_.get()](const convert::Finding& f) { report->add(f); };
    settings.points = &report_->points;
    // Called from the conversion's threads: atomics only.
    settings.progress = [this](std::uint64_t done, std::uint64_t total, std::uint64_t) {
      done_ = done;
      total_ = total;
      return !cancelled_.load();
    };
    const convert::BatchResult result = run(settings);
    QMetaObject::invokeMethod(
        this, [this, result] { emit finished(result, report_); }, Qt::QueuedConnection);
  });
}

BatchJob::~BatchJob() {
  cancel();
  if (thread_.joinable()) thread_.join();
}

double BatchJob::share() const {
  const std::uint64_t total = total_;
  // A file that grows while it is read (a logger still writing) can pass its
  // size at the start.
  return total == 0 ? 0.0 : std::min(1.0, static_cast<double>(done_) / static_cast<double>(total));
}

BatchSupervisor::BatchSupervisor(QWidget* window) : QObject(window), window_(window) {
  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(50);
  connect(progressTimer_, &QTimer::timeout, this, &BatchSupervisor::updateProgress);
}

bool BatchSupervisor::start(BatchJob::Run run, const QString& inputName, const std::string& inputPath) {
  if (job_) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  inputName_ = inputName;
  job_ = new BatchJob(std::move(run), files_, inputPath, this);
  connect(job_, &BatchJob::finished, this, &BatchSupervisor::finish);
  clock_.start();
  progressTimer_->start();
  return true;
}

void BatchSupervisor::cancel() {
  if (job_) job_->cancel();
}

void BatchSupervisor::updateProgress() {
  if (!job_) return;
  if (!progress_ && clock_.elapsed() >= progressDelayMs_) {
    // A long run gets a progress dialog with a way out.
    progress_ = new QProgressDialog(tr("Converting %1").arg(inputName_), tr("Cancel"), 0, 1000, window_);
    progress_->setObjectName("BatchProgress");
    progress_->setWindowTitle(tr("Tarvola"));
    // Not modal: the main window's own close button (through the window
    // manager) must still reach it, to cancel and close. The buttons that
    // start conversions are off meanwhile.
    progress_->setWindowModality(Qt::NonModal);
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    // Cancel, its title-bar close button and Escape all stop the run.
    connect(progress_, &QProgressDialog::canceled, this, &BatchSupervisor::cancel);
    connect(progress_, &QDialog::rejected, this, &BatchSupervisor::cancel);
    progress_->show();
  }
  if (progress_) progress_->setValue(static_cast<int>(job_->share() * 1000.0));
}

void BatchSupervisor::finish(const convert::BatchResult& result, std::shared_ptr<const RunReport> report) {
  progressTimer_->stop();
  if (progress_) {
    progress_->disconnect(this);
    progress_->close();
    progress_->deleteLater();
  }
  job_->deleteLater();
  job_ = nullptr;
  QApplication::restoreOverrideCursor();
  emit finished(result, std::move(report));
}

}  // namespace tarvola::ui
