#pragma once

// The four operations on the controller, as the front ends start them and
// the record and the log name them.

namespace velmora {

enum class OperationKind { Write, Erase, Interval, Rates };

} // namespace velmora
