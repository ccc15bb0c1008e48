#pragma once

#include <QString>

#include <cstdint>

// An ARGB colour as 0xAARRGGBB, so a failed comparison reads as the colours it compares.
inline QString hex(std::uint32_t color) {
    return QStringLiteral("0x%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}
