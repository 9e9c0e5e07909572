#include "ui/batch_job.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace tarvola::ui {

BatchJob::BatchJob(Run run, convert::OutputFileSystem* files, QObject* parent) : QObject(parent) {
  thread_ = std::thread([this, run = std::move(run), files] {
    convert::BatchSettings settings;
    settings.files = files;
    // Called from the conversion's threads: atomics only.
    settings.progress = [this](std::uint64_t done, std::uint64_t total) {
      done_ = done;
      total_ = total;
      return !cancelled_.load();
    };
    const convert::BatchResult result = run(settings);
    QMetaObject::invokeMethod(this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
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

}  // namespace tarvola::ui
