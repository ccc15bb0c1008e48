#pragma once

namespace orvane {

// Keeps the single load of the shared preferences store (PreferencesStore::obtainShared) from
// starting while it exists. The app root holds one until its window's first frame is on
// screen, so that the load never competes with that frame. Requests are still taken meanwhile,
// and answered once the load that starts after the last hold has gone is done. Without a hold
// the load starts from the event loop right after the first request. A hold taken once the
// load has started changes nothing. Use it on the UI thread only.
class SharedLoadHold {
public:
    SharedLoadHold();
    ~SharedLoadHold();
    SharedLoadHold(const SharedLoadHold&) = delete;
    SharedLoadHold& operator=(const SharedLoadHold&) = delete;
};

} // namespace orvane
