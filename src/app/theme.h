#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringView>

namespace orvane {

// The user's theme choice, stored as "dark", "light" or "system".
enum class ThemeSetting { dark, light, system };

// "light" and "system" map to their settings; any other text (absent, "Light", "") is dark.
ThemeSetting tmFromString(QStringView text);
// The stored form of a setting.
QString toStoredString(ThemeSetting mode);

// Qt's Fusion palette, light or dark, with every group and role set explicitly so that
// nothing of the platform's own palette shows through when it is installed on a widget.
// Tooltips are drawn in the window's colours.
// Needs a QApplication (the light one comes from the Fusion style itself).
QPalette fusionPalette(bool dark);

// The colour behind the calculator screen's panels: 0xFF1A1A1A dark, 0xFFF2F2F7 light.
QColor pageBackground(bool dark);

// Straight interpolation of red, green, blue and alpha; t is clamped to [0, 1], and t = 0 and
// t = 1 give `from` and `to` exactly.
QColor blend(const QColor& from, const QColor& to, double t);

// blend() applied to every colour group and role, for an animated theme change. t = 0 and
// t = 1 give `from` and `to` exactly; in between every role is a solid, explicitly set colour.
QPalette blendPalettes(const QPalette& from, const QPalette& to, double t);

} // namespace orvane
