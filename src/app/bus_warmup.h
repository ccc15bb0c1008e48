#pragma once

#include <thread>

namespace orvane {

// Connects to the session bus on a thread of its own from the very start. The toolkit's
// accessibility bridge connects to it as soon as the window's first widget is named, and waits
// for it on the UI thread: for a local socket on a desktop, but for a whole attempt to launch a
// bus (a process started and waited for) where the session has none. Made before the
// application object, the connection is there, or known to be missing, by then; the toolkit
// keeps it for the process, as it would its own. Does nothing where Qt has no D-Bus.
class BusWarmup {
public:
    // Make it on the main thread, before the application object.
    BusWarmup();
    // Waits for the thread. The destructor calls it too.
    void join();
    ~BusWarmup();
    BusWarmup(const BusWarmup&) = delete;
    BusWarmup& operator=(const BusWarmup&) = delete;

private:
    std::thread thread_;
};

} // namespace orvane
