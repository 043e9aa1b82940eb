#pragma once

// A request to end the program (a signal, the console's Ctrl+C) must not
// wait behind a write that the line takes slowly: at a very low rate one
// frame takes minutes, and the thread that sends is held for all of it, so
// the request itself could not be handled. The request marks line waits as
// given up. A write looks at the mark at least every kLineWaitSliceMs; from
// then on it waits at most kLineWaitGraceMs more (enough for the short
// frame that takes a controller out of its configuration state at any
// ordinary rate) and otherwise ends with LineFault::Interrupted. The mark
// stays: the program is on its way out.

namespace velmora {

inline constexpr int kLineWaitSliceMs = 100;
inline constexpr int kLineWaitGraceMs = 500;

// Safe to call from a signal handler and from any thread.
void giveUpLineWaits() noexcept;
bool lineWaitsGivenUp() noexcept;

} // namespace velmora
