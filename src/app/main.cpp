#include "app/bus_warmup.h"
#include "app/clipboard_reader.h"
#include "app/font_warmup.h"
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
    // Starts reading the fonts and connecting to the session bus at once, beside the
    // connection to the display.
    orvane::FontWarmup fonts;
    const orvane::BusWarmup bus;
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    fonts.applicationReady();
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    // Lets desktops match the window to its menu entry.
    QApplication::setDesktopFileName(QStringLiteral("org.orvane.Orvane"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    int code = 0;
    {
        orvane::OrvaneApp root;
        root.show();
        code = app.exec();
    }
    fonts.join();
    // A clipboard manager that hangs would otherwise hold the exit for five seconds.
    orvane::ClipboardReader::handOverAtExit(std::chrono::milliseconds(1000));
    return code;
}
