// SIGINT, SIGTERM and SIGHUP during a run: the conversion is asked to stop
// (its progress callback returns false), cleans up as a Cancel does, and the
// program then ends by the signal, as the shell expects (status 128 + N).
#pragma once

namespace tarvola::support {

void CatchStopSignals();
// The signal that came, 0 while none did.
int StopSignal();
[[noreturn]] void EndBySignal(int sig);

}  // namespace tarvola::support
