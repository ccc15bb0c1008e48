/*
 * Supplies the application's light and dark palettes, the page colour and the stored text of the
 * theme setting. A palette starts from fixed dark colours or from the Fusion style, then takes the
 * window's colours for its tooltips and has its roles marked as set. For a theme change, two
 * finished palettes are mixed role by role, each colour passing through blend() and each channel
 * through mix(). Nothing is kept between calls.
 */
#include "app/theme.h"

#include <QStyle>
#include <QStyleFactory>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace orvane {

namespace {

constexpr QPalette::ColorGroup Groups[] = {QPalette::Active, QPalette::Inactive,
                                           QPalette::Disabled};

// NoRole has a value below NColorRoles, so a loop over the role numbers meets it and must step
// past it.
bool isColourRole(int role) {
    return role != QPalette::NoRole;
}

// Marks every role as set, so a widget given this palette inherits nothing from its parent's.
void resolveEveryRole(QPalette& palette) {
    for (const auto group : Groups) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            if (isColourRole(role)) {
                const auto r = static_cast<QPalette::ColorRole>(role);
                // Writing a brush back unchanged still records the role as explicitly set.
                palette.setBrush(group, r, palette.brush(group, r));
            }
        }
    }
}

// Fusion's dark palette: every role follows from the window text and window colours.
QPalette darkFusionPalette() {
    const QColor windowText(240, 240, 240);
    const QColor window(50, 50, 50);
    // darker(130) divides the brightness by 1.3, so the window's 50 gives about 38 here, 33 for
    // dark and 24 for shadow.
    const QColor mid = window.darker(130);
    const QColor dark = window.darker(150);
    const QColor shadow = dark.darker(135);
    const QColor highlight(48, 140, 198);
    const QColor disabledText(130, 130, 130);
    const QColor disabledHighlight(145, 145, 145);
    QColor placeholder = windowText;
    placeholder.setAlpha(128);

    QPalette p(windowText, window, window.lighter(150), dark, mid, windowText, window.darker(140));
    p.setBrush(QPalette::Midlight, mid.lighter(110));
    p.setBrush(QPalette::Button, window);
    p.setBrush(QPalette::Shadow, shadow);
    p.setBrush(QPalette::HighlightedText, windowText);

    // Disabled overrides must follow the calls above: setBrush() without a group writes all groups
    // and would replace them, as with Shadow.
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        p.setBrush(QPalette::Disabled, role, disabledText);
    }
    p.setBrush(QPalette::Disabled, QPalette::Base, window);
    p.setBrush(QPalette::Disabled, QPalette::Dark, QColor(209, 209, 209).darker(110));
    p.setBrush(QPalette::Disabled, QPalette::Shadow, shadow.lighter(150));

    p.setBrush(QPalette::Active, QPalette::Highlight, highlight);
    p.setBrush(QPalette::Inactive, QPalette::Highlight, highlight);
    p.setBrush(QPalette::Disabled, QPalette::Highlight, disabledHighlight);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    p.setBrush(QPalette::Active, QPalette::Accent, highlight);
    p.setBrush(QPalette::Inactive, QPalette::Accent, highlight);
    p.setBrush(QPalette::Disabled, QPalette::Accent, disabledHighlight);
#endif

    p.setBrush(QPalette::PlaceholderText, placeholder);
    // Qt::blue is hard to read on a dark window.
    p.setBrush(QPalette::Link, highlight);
    return p;
}

// The caller owns the style that create() returns; the palette is returned by value, so it
// outlives the style. Without a Fusion style the result is a default palette.
QPalette lightFusionPalette() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion ? fusion->standardPalette() : QPalette();
}

// Needs t within 0 to 1, which blend() ensures, so the result lies between a and b and fits 16
// bits. It rounds to nearest: 0 and 65535 at 0.5 give 32768.
quint16 mix(quint16 a, quint16 b, double t) {
    return static_cast<quint16>(std::lround(a + (double(b) - double(a)) * t));
}

} // namespace

ThemeSetting tmFromString(QStringView text) {
    if (text == u"light") {
        return ThemeSetting::light;
    }
    if (text == u"system") {
        return ThemeSetting::system;
    }
    return ThemeSetting::dark;
}

QString toStoredString(ThemeSetting mode) {
    switch (mode) {
    case ThemeSetting::light:
        return QStringLiteral("light");
    case ThemeSetting::system:
        return QStringLiteral("system");
    case ThemeSetting::dark:
        break;
    }
    return QStringLiteral("dark");
}

QPalette fusionPalette(bool dark) {
    QPalette palette = dark ? darkFusionPalette() : lightFusionPalette();
    // Qt's own tooltip colours are a pale yellow in either theme; tooltips take the window's.
    for (const auto group : Groups) {
        // Copied group by group, so a disabled tooltip gets the disabled window text, 130 grey in
        // the dark palette.
        palette.setBrush(group, QPalette::ToolTipBase, palette.brush(group, QPalette::Window));
        palette.setBrush(group, QPalette::ToolTipText, palette.brush(group, QPalette::WindowText));
    }
    resolveEveryRole(palette);
    return palette;
}

QColor pageBackground(bool dark) {
    return dark ? QColor::fromRgba(0xFF1A1A1A) : QColor::fromRgba(0xFFF2F2F7);
}

QColor blend(const QColor& from, const QColor& to, double t) {
    // Written as a negation so that a NaN t also ends here, before it can reach the rounding in
    // mix().
    if (!(t > 0.0)) {
        return from;
    }
    if (t >= 1.0) {
        return to;
    }
    const QRgba64 a = from.rgba64();
    const QRgba64 b = to.rgba64();
    return QColor(QRgba64::fromRgba64(mix(a.red(), b.red(), t), mix(a.green(), b.green(), t),
                                      mix(a.blue(), b.blue(), t), mix(a.alpha(), b.alpha(), t)));
}

QPalette blendPalettes(const QPalette& from, const QPalette& to, double t) {
    // Returning the palette itself keeps brushes that aren't solid; the loop below reads and
    // writes plain colours.
    if (!(t > 0.0)) {
        return from;
    }
    if (t >= 1.0) {
        return to;
    }
    QPalette result = from;
    for (const auto group : Groups) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            if (isColourRole(role)) {
                const auto r = static_cast<QPalette::ColorRole>(role);
                result.setColor(group, r, blend(from.color(group, r), to.color(group, r), t));
            }
        }
    }
    return result;
}

} // namespace orvane
