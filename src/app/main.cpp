#include "app/orvane_app.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display the toolkit would abort with a message about platform plugins;
// say plainly what is missing instead.
bool displayAvailable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    if (!displayAvailable()) {
        std::fputs("orvane: no display found; Orvane needs a graphical desktop "
                   "(DISPLAY or WAYLAND_DISPLAY)\n",
                   stderr);
        return 1;
    }
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    // Lets desktops match the window to its menu entry.
    QApplication::setDesktopFileName(QStringLiteral("org.orvane.Orvane"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    orvane::OrvaneApp root;
    root.show();
    return app.exec();
}
