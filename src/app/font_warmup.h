#pragma once

#include <future>
#include <string>
#include <thread>

namespace orvane {

// Reads the system's fonts on a thread of its own while the toolkit connects to the display and
// the window is built and mapped, so that the first frame finds them read instead of reading
// them itself: fontconfig's configuration (its XML, about a third of the work before the first
// frame) from the very start, then the installed families that the window's generic font names
// stand for, and, once the application object exists, the toolkit's list of font families. All
// of it is process-wide and guarded by locks of its own. Does nothing where Qt does not use
// fontconfig.
class FontWarmup {
public:
    // The installed families that fontconfig gives for the generic names: "Sans Serif" (the
    // toolkit's default font where no desktop sets one) and "monospace" (the values' font).
    // Empty where not found.
    struct Families {
        std::string sansSerif;
        std::string monospace;
    };

    FontWarmup();
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    // Call once the QGuiApplication exists, before the first font is made: the toolkit's font
    // list is read from then on, and the window's fonts name the installed families found, so
    // that the toolkit finds them at once instead of asking fontconfig for a generic name's
    // fallbacks (a sorted match of every font, once per family and script).
    void applicationReady();
    // Waits until the families are found (at once where Qt does not use fontconfig).
    Families families();
    // Waits for the thread: call before the QGuiApplication is destroyed. The destructor calls it
    // too, for starts that end before the application object exists.
    void join();

private:
    std::promise<bool> ready_;
    std::shared_future<Families> families_;
    bool told_ = false;
    std::thread thread_;
};

} // namespace orvane
