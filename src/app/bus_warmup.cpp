#include "app/bus_warmup.h"

#include <QThread>

#ifdef ORVANE_HAVE_DBUS
#include <QDBusConnection>
#endif

namespace orvane {

BusWarmup::BusWarmup() {
#ifdef ORVANE_HAVE_DBUS
    // The toolkit takes the first thread that uses it for the application's main thread: this
    // one, before the bus thread uses it.
    QThread::currentThread();
    thread_ = std::thread([] { QDBusConnection::sessionBus(); });
#endif
}

BusWarmup::~BusWarmup() {
    join();
}

void BusWarmup::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace orvane
