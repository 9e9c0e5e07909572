// SIGTERM (a logout), SIGHUP and SIGINT as a request to close the window:
// the handler only writes to a pipe; the window's thread reads it and closes,
// cancelling a running conversion first.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace tarvola::ui {

class StopSignals : public QObject {
  Q_OBJECT

 public:
  explicit StopSignals(QObject* parent = nullptr);
  ~StopSignals() override;

 signals:
  void stopRequested();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tarvola::ui
