#include "app/signal_close.h"

namespace velmora {

// The program runs without a console here, so no console close or Ctrl+C
// reaches it; the end of a Windows session arrives as the session manager's
// commit-data request, which the application handles for every platform.
void closeOnTerminationSignals(QObject *, std::function<void()>) { }

} // namespace velmora
