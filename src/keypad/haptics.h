#pragma once

#include <memory>

namespace orvane {

// The platform's haptic feedback. Requests return at once; a platform without haptics
// simply does nothing.
class Haptics {
public:
    virtual ~Haptics();
    // Requests one light impact, without waiting for it.
    virtual void lightImpact() = 0;
};

// The haptics of this platform: the Linux feedback daemon where D-Bus is available
// (it connects on the first request), otherwise a stand-in that does nothing.
std::unique_ptr<Haptics> createPlatformHaptics();

} // namespace orvane
