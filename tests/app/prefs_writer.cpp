// Writes settings through the shared preferences store, the way the app does, then either
// quits normally, stays running until it is killed, or takes more commands from its input.
//
//   prefs_writer [--file-size-limit=N] <ini file, or "-" for the platform's store>
//                <quit|stay|input> <type:key=value>...
//
// type is str, int or bool. "written" is printed once every write has been started.
// With "input", each later line of input is a command: type:key=value starts one more write,
// "flush" waits until every write so far is done and then prints "flushed". The end of the
// input quits, as closing the window does.
// --file-size-limit makes every file write beyond N bytes fail, as on a full disk (POSIX only).

#include "app/preferences_store.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

bool startWrite(orvane::PreferencesStore& store, const QString& write) {
    const qsizetype colon = write.indexOf(u':');
    const qsizetype equals = write.indexOf(u'=');
    if (colon < 0 || equals < colon) {
        return false;
    }
    const QString type = write.left(colon);
    const QString key = write.mid(colon + 1, equals - colon - 1);
    const QString value = write.mid(equals + 1);
    if (type == u"str") {
        store.writeString(key, value);
    } else if (type == u"int") {
        store.writeInt(key, value.toLongLong());
    } else if (type == u"bool") {
        store.writeBool(key, value == u"true");
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const QString limitOption = QStringLiteral("--file-size-limit=");
    if (args.size() > 1 && args[1].startsWith(limitOption)) {
#ifdef Q_OS_UNIX
        const rlim_t limit = args[1].mid(limitOption.size()).toULongLong();
        const rlimit bounds{limit, limit};
        std::signal(SIGXFSZ, SIG_IGN); // a failed write instead of the signal's default exit
        if (setrlimit(RLIMIT_FSIZE, &bounds) != 0) {
            return 2;
        }
#else
        return 2;
#endif
        args.removeAt(1);
    }
    if (args.size() < 3) {
        std::fputs("usage: prefs_writer [--file-size-limit=N] <file|-> <quit|stay|input> "
                   "<type:key=value>...\n",
                   stderr);
        return 2;
    }
    if (args[1] != u"-") {
        orvane::PreferencesStore::useFileForShared(args[1]);
    }
    const QString mode = args[2];
    const QStringList writes = args.mid(3);

    int status = 0;
    orvane::PreferencesStore::obtainShared(&app, [&](orvane::PreferencesStore& store) {
        for (const QString& write : writes) {
            if (!startWrite(store, write)) {
                status = 2;
            }
        }
        std::puts("written");
        std::fflush(stdout);
        if (mode == u"input") {
            for (std::string line; std::getline(std::cin, line);) {
                if (line == "flush") {
                    store.flush();
                    std::puts("flushed");
                    std::fflush(stdout);
                } else if (!startWrite(store, QString::fromStdString(line))) {
                    status = 2;
                }
            }
        }
        if (mode != u"stay") {
            QCoreApplication::exit(status);
        }
    });
    return app.exec();
}
