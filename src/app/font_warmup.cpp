#include "app/font_warmup.h"

#include "display/drawn_text.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <utility>

#ifdef ORVANE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace orvane {

namespace {

// The toolkit's default family where no desktop names one.
constexpr const char* GenericSans = "Sans Serif";

#ifdef ORVANE_HAVE_FONTCONFIG
// The family fontconfig matches first for `generic`, asked as the toolkit asks for a family's
// fallbacks (upright, the style hint's generic family added weakly), so that the answer is the
// family the toolkit would settle on.
std::string matchedFamily(const char* generic, const char* hint) {
    std::string found;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return found;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    if (hint != nullptr) {
        FcValue value;
        value.type = FcTypeString;
        value.u.s = reinterpret_cast<const FcChar8*>(hint);
        FcPatternAddWeak(pattern, FC_FAMILY, value, FcTrue);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
            family != nullptr) {
            found = reinterpret_cast<const char*>(family);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}
#endif

} // namespace

FontWarmup::FontWarmup() {
    std::promise<Families> found;
    families_ = found.get_future().share();
#ifdef ORVANE_HAVE_FONTCONFIG
    thread_ = std::thread([ready = ready_.get_future(), found = std::move(found)]() mutable {
        // fontconfig sets up its one configuration under its own lock; the toolkit's FcInit()
        // later finds it there.
        FcInit();
        found.set_value(
            {matchedFamily(GenericSans, nullptr), matchedFamily("monospace", "monospace")});
        if (ready.get()) {
            QFontDatabase::families();
        }
    });
#else
    found.set_value({});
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

FontWarmup::Families FontWarmup::families() {
    return families_.get();
}

void FontWarmup::applicationReady() {
    if (told_) {
        return;
    }
    told_ = true;
    ready_.set_value(true);
    const Families found = families();
    // A desktop's own font is a real family already; only the toolkit's generic default needs
    // fontconfig to say what it stands for. The generic name stays second, for a system where
    // the family found is not in the toolkit's list.
    const QFont app = QApplication::font();
    if (!found.sansSerif.empty() && app.families() == QStringList{QLatin1String(GenericSans)}) {
        QFont named = app;
        named.setFamilies({QString::fromStdString(found.sansSerif), QLatin1String(GenericSans)});
        QApplication::setFont(named);
    }
    if (!found.monospace.empty()) {
        detail::setMonospaceFamily(QString::fromStdString(found.monospace));
    }
}

} // namespace orvane
