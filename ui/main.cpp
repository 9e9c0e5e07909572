#include <QApplication>

#include "ui/main_window.h"
#include "ui/stop_signals.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // The desktop matches the running window to its menu entry by this id.
  QGuiApplication::setDesktopFileName(TARVOLA_APP_ID);
  QApplication::setApplicationName("Tarvola");
  tarvola::ui::MainWindow window;
  // Logging out (SIGTERM) closes the window as its close button does: a
  // running conversion is cancelled and cleaned up first.
  tarvola::ui::StopSignals stop;
  QObject::connect(&stop, &tarvola::ui::StopSignals::stopRequested, &window, &QWidget::close);
  window.show();
  // "Open with": a file given by the file manager.
  const QStringList args = QApplication::arguments();
  if (args.size() > 1) window.openFile(args.at(1));
  return app.exec();
}
