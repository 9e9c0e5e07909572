/*
 * Turns SIGTERM, SIGHUP and SIGINT into a Qt signal by way of a process-wide pipe, so slots run
 * from the event loop, not inside the handler.
 */
#include "ui/signal_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace tarvola::ui {
namespace {

int g_pipe[2] = {-1, -1};

extern "C" void WriteStop(int sig) {
  const char c = static_cast<char>(sig);
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
}

}  // namespace

SignalPipe::SignalPipe(QObject* parent) : QObject(parent) {
  // On failure no handler is installed, so the signals keep their earlier disposition.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buf[16];
    // Ends when the emptied non-blocking pipe gives EAGAIN; three queued bytes yield one
    // stopRequested.
    while (::read(g_pipe[0], buf, sizeof buf) > 0) {
    }
    emit stopRequested();
  });
  // Installed last, so the handler finds the pipe open.
  struct sigaction sa {};
  sa.sa_handler = WriteStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &sa, nullptr);
}

SignalPipe::~SignalPipe() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace tarvola::ui
