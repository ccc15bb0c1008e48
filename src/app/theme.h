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

} // namespace orvane
