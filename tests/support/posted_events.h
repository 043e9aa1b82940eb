#pragma once

namespace velmora::test {

// Delivers every event posted to this thread so far (posted events arrive in
// order): what another thread had queued before it ended has then arrived,
// or has found nobody. For checks that something is not delivered, without
// waiting out a window of time.
void deliverPostedEvents();

} // namespace velmora::test
