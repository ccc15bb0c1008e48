#include "app/font_warmup.h"

#include <QFontDatabase>
#include <QStringList>

#ifdef ORVANE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace orvane {

FontWarmup::FontWarmup() {
#ifdef ORVANE_HAVE_FONTCONFIG
    thread_ = std::thread([ready = ready_.get_future()]() mutable {
        // fontconfig sets up its one configuration under its own lock; the toolkit's FcInit()
        // later finds it there.
        FcInit();
        if (ready.get()) {
            QFontDatabase::families();
        }
    });
#endif
}

FontWarmup::~FontWarmup() {
    join();
}

void FontWarmup::join() {
    if (!told_) {
        told_ = true;
        ready_.set_value(false);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

void FontWarmup::applicationReady() {
    if (!told_) {
        told_ = true;
        ready_.set_value(true);
    }
}

} // namespace orvane
