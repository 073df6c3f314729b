#include "platform/stop_signals.h"

#include <csignal>
#include <initializer_list>

namespace platform {

namespace {

volatile std::sig_atomic_t requested = 0;

extern "C" void noteStop(int signal) {
  if (requested == 0) requested = signal;
}

}  // namespace

void CatchStopRequests() {
  struct sigaction action {};
  action.sa_handler = noteStop;
  sigemptyset(&action.sa_mask);
  // The network layer's waits go on after the handler; the run asks at its
  // steps and at each piece of the package that arrives.
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

int StopRequest() {
  return requested;
}

}  // namespace platform
