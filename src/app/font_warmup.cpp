#include "app/font_warmup.h"

#include "display/drawn_text.h"
#include "engine/key_table.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <string>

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
            // The first font of a family that the list knows only by an alias ("Sans Serif",
            // "monospace") makes the toolkit ask fontconfig for the family's fallbacks, once per
            // script (the key labels have Greek ones: "π", "Δ%"), and it keeps them
            // process-wide: asked for here, the window's first fonts find them. The font
            // engines made on the way stay with this thread.
            std::string labels;
            for (const keys::KeyDef& key : keys::Table) {
                labels += key.label;
            }
            QFontMetricsF(QFont()).horizontalAdvance(QString::fromStdString(labels));
            QFontMetricsF(detail::rowFont(RowFont::Value)).height();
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
