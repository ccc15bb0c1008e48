// The app as main.cpp starts it, with its window closed by the user after argv[1] ms: shows
// whether a hostile settings file keeps the process from ending once the user is done.

#include "app/orvane_app.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    orvane::OrvaneApp root;
    root.show();
    const int delayMs = argc > 1 ? std::atoi(argv[1]) : 500;
    QTimer::singleShot(delayMs, &root, &QWidget::close);
    return app.exec();
}
