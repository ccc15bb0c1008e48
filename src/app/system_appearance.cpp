/*
 * Keeps one optional answer, dark or not, fed by a single source chosen at build time: Qt's style
 * hints, the settings portal or the starting palette. Every source ends in setPrefersDark(), which
 * stores the answer and signals changes.
 */
#include "app/system_appearance.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPalette>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QStyleHints>
#endif

namespace orvane {

namespace detail {

bool isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

} // namespace detail

// Without a QGuiApplication no palette is asked for, and the fallback is light.
SystemAppearance::SystemAppearance(QObject* parent)
    : QObject(parent)
    , fallbackDark_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
                    detail::isDarkPalette(QGuiApplication::palette())) {}

SystemAppearance::~SystemAppearance() = default;

void SystemAppearance::start() {
    if (started_) {
        return;
    }
    started_ = true;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const auto apply = [this](Qt::ColorScheme scheme) {
        if (scheme == Qt::ColorScheme::Unknown) {
            useFallback();
        } else {
            setPrefersDark(scheme == Qt::ColorScheme::Dark);
        }
    };
    connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, this, apply);
    // Connected first, so no change is missed before this queued read, which runs after start()
    // has returned.
    QMetaObject::invokeMethod(
        this, [apply] { apply(QGuiApplication::styleHints()->colorScheme()); },
        Qt::QueuedConnection);
#elif defined(ORVANE_HAVE_DBUS)
    detail::followPortalColorScheme(
        this, busAddress_, [this](bool dark) { setPrefersDark(dark); }, [this] { useFallback(); });
#else
    QMetaObject::invokeMethod(
        this, [this] { useFallback(); }, Qt::QueuedConnection);
#endif
}

void SystemAppearance::setPrefersDark(bool dark) {
    // An empty optional equals neither value, so a first answer of false is still signalled.
    if (prefersDark_ == dark) {
        return;
    }
    prefersDark_ = dark;
    emit prefersDarkChanged(dark);
}

void SystemAppearance::useFallback() {
    setPrefersDark(fallbackDark_);
}

} // namespace orvane
