#pragma once

#include <future>
#include <thread>

namespace orvane {

// Reads the system's fonts on a thread of its own while the toolkit connects to the display and
// the window is built and mapped, so that the first frame finds them read instead of reading
// them itself: fontconfig's configuration (its XML, about a third of the work before the first
// frame) from the very start, then, once the application object exists, the toolkit's list of
// font families and the fallbacks of the families the window draws in. All of it is
// process-wide and guarded by locks of its own. Does nothing where Qt does not use fontconfig.
class FontWarmup {
public:
    FontWarmup();
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    // Call once the QGuiApplication exists: the toolkit's font list can be read from then on.
    void applicationReady();
    // Waits for the thread: call before the QGuiApplication is destroyed. The destructor calls it
    // too, for starts that end before the application object exists.
    void join();

private:
    std::promise<bool> ready_;
    bool told_ = false;
    std::thread thread_;
};

} // namespace orvane
