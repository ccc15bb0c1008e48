#include "keypad/haptics.h"

namespace orvane {

#ifdef ORVANE_HAVE_DBUS
namespace detail {
// Haptics through the feedback daemon on the session bus (haptics_feedbackd.cpp).
std::unique_ptr<Haptics> createFeedbackdHaptics();
} // namespace detail
#else
namespace {

class NoHaptics final : public Haptics {
public:
    void lightImpact() override {}
};

} // namespace
#endif

Haptics::~Haptics() = default;

std::unique_ptr<Haptics> createPlatformHaptics() {
#ifdef ORVANE_HAVE_DBUS
    return detail::createFeedbackdHaptics();
#else
    return std::make_unique<NoHaptics>();
#endif
}

} // namespace orvane
