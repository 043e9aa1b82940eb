#pragma once

namespace velmora {

// The program: makes the user-interface thread, creates the main window,
// runs the event loop until the window is gone, and returns 0. --help and
// --version print and return 0 without a window (and without a display);
// any other option is refused on stderr with 1 before a window opens.
int runApplication(int argc, char *argv[]);

} // namespace velmora
