#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "convert/batch.h"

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

}  // namespace tarvola::ui
