#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "convert/batch.h"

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

  BatchJob(Run run, convert::OutputFileSystem* files, QObject* parent = nullptr);
  ~BatchJob() override;  // cancels and waits

  void cancel() { cancelled_ = true; }
  // Share of the input read so far, 0 to 1.
  double share() const;

 signals:
  void finished(const tarvola::convert::BatchResult& result);

 private:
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

  // Starts run unless one is running; inputName is shown in the dialog.
  bool start(BatchJob::Run run, const QString& inputName);
  // Asks the running job to stop; finished follows once it has cleaned up.
  void cancel();

 signals:
  void finished(const tarvola::convert::BatchResult& result);

 private:
  void updateProgress();
  void finish(const convert::BatchResult& result);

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
