#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "convert/run/batch.h"
#include "ui/run_report.h"

class QProgressDialog;
class QTimer;
class QWidget;

namespace tarvola::ui {

// One batch conversion on a thread of its own, so the window keeps painting.
// It reports how much of the input has been read and stops at the next block
// when cancelled.
class BatchJob : public QObject {
  Q_OBJECT

 public:
  using Run = std::function<convert::BatchResult(const convert::BatchSettings&)>;

  // reportPath: the input as the run report names it.
  BatchJob(Run run, convert::OutputFileSystem* files, std::string reportPath, QObject* parent = nullptr);
  ~BatchJob() override;  // cancels and waits

  void cancel() { cancelled_ = true; }
  // Share of the input read so far, 0 to 1.
  double share() const;

 signals:
  void finished(const tarvola::convert::BatchResult& result, std::shared_ptr<const tarvola::ui::RunReport> report);

 private:
  std::shared_ptr<RunReport> report_;
  std::atomic<bool> cancelled_{false};
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> total_{0};
  std::thread thread_;
};

// Runs one batch job at a time for a window: the wait cursor, and after a
// short delay a window-modal progress dialog whose Cancel stops the job.
class BatchSupervisor : public QObject {
  Q_OBJECT

 public:
  explicit BatchSupervisor(QWidget* window);

  // Where batch output goes; the disk unless a test substitutes its own.
  void setOutputFileSystem(convert::OutputFileSystem* files) { files_ = files; }
  // How long a run lasts before its progress dialog opens (milliseconds).
  void setProgressDelay(int ms) { progressDelayMs_ = ms; }
  bool running() const { return job_ != nullptr; }

  // Starts run unless one is running; inputName is shown in the dialog,
  // inputPath names the input in the run report.
  bool start(BatchJob::Run run, const QString& inputName, const std::string& inputPath);
  // Asks the running job to stop; finished follows once it has cleaned up.
  void cancel();

 signals:
  void finished(const tarvola::convert::BatchResult& result, std::shared_ptr<const tarvola::ui::RunReport> report);

 private:
  void updateProgress();
  void finish(const convert::BatchResult& result, std::shared_ptr<const RunReport> report);

  QWidget* window_;
  convert::OutputFileSystem* files_ = nullptr;
  BatchJob* job_ = nullptr;
  QTimer* progressTimer_;
  QElapsedTimer clock_;
  QPointer<QProgressDialog> progress_;
  QString inputName_;
  int progressDelayMs_ = 500;
};

}  // namespace tarvola::ui
