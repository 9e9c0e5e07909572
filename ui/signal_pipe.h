// SIGTERM (a logout), SIGHUP and SIGINT as a request to close the window:
// the handler only writes to a pipe; the window's thread reads it and closes,
// cancelling a running conversion first.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace tarvola::ui {

class SignalPipe : public QObject {
  Q_OBJECT

 public:
  explicit SignalPipe(QObject* parent = nullptr);
  ~SignalPipe() override;

 signals:
  void stopRequested();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tarvola::ui
