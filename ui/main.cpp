#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

#include "ui/main_window.h"
#include "ui/signal_pipe.h"

namespace {

// --help and --version print and end before the application object needs a
// screen, so they work without a display. Anything else is for the window.
bool AnsweredOnTheCommandLine(int argc, char* argv[]) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Converts coordinates between WGS84 longitude/latitude and the UTM grid: one point typed into the window, "
      "or whole point files. tarvola-convert does the same from scripts.");
  const QCommandLineOption help({"h", "help"}, "Print this help and exit.");
  const QCommandLineOption version({"v", "version"}, "Print the version and exit.");
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument("FILE", "A point file to pick in the window's lists (\"Open with\").", "[FILE]");
  // Qt's own options (-platform, -style...) are the application object's.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
  parser.parse(args);
  if (parser.isSet(help)) {
    std::fputs(qPrintable(parser.helpText().replace("<executable_name>", "tarvola")), stdout);
    return true;
  }
  if (parser.isSet(version)) {
    std::printf("tarvola %s\n", TARVOLA_VERSION);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (AnsweredOnTheCommandLine(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;
  QApplication app(argc, argv);
  // The desktop matches the running window to its menu entry by this id.
  QGuiApplication::setDesktopFileName(TARVOLA_APP_ID);
  QApplication::setApplicationName("Tarvola");
  tarvola::ui::MainWindow window;
  // Logging out (SIGTERM) closes the window as its close button does: a
  // running conversion is cancelled and cleaned up first.
  tarvola::ui::SignalPipe stop;
  QObject::connect(&stop, &tarvola::ui::SignalPipe::stopRequested, &window, &QWidget::close);
  window.show();
  // "Open with": a file given by the file manager, by its name's bytes.
  if (argc > 1) window.openFile(QByteArray(argv[1]));
  return app.exec();
}
