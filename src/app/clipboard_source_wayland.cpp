/*
 * Fetches the selection's text on Wayland in a worker thread, and through Qt's clipboard where
 * that way is not supported. Each fetch in a worker builds one SelectionRead, whose run() binds
 * the seat and the data control manager, asks for a device, and reads the chosen offer through a
 * pipe. The listeners only fill fields, which run() looks at after a round trip has brought the
 * events in. One deadline and one stop token govern the waits of a read. A flag shared with the
 * workers remembers a missing data control, so later fetches go straight to Qt.
 */
#include "app/clipboard_source_wayland.h"

#include "app/clipboard_workers.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvane::detail {

namespace {

using Clock = std::chrono::steady_clock;

// wlr-data-control-unstable-v1, version 1, written out by hand: the requests and events in
// their protocol order with their signatures. It lets a client that has no keyboard focus (our
// connection of its own) see the selection.
const wl_interface* NoTypes[2] = {nullptr, nullptr};

extern const wl_interface OfferInterface;
extern const wl_interface SourceInterface;
extern const wl_interface DeviceInterface;

// In the signatures, s is a string, h a file descriptor, n a new object and o an existing one; ?
// lets the argument after it be null. A type table has one entry per argument, null where the
// argument is no object, so NoTypes serves messages of up to two plain arguments.
const wl_message OfferRequests[] = {{"receive", "sh", NoTypes}, {"destroy", "", NoTypes}};
const wl_message OfferEvents[] = {{"offer", "s", NoTypes}};
// The fields are name, version, number of requests, requests, number of events, events. The
// numbers are written by hand and must match the arrays.
const wl_interface OfferInterface = {
    "zwlr_data_control_offer_v1", 1, 2, OfferRequests, 1, OfferEvents};

const wl_message SourceRequests[] = {{"offer", "s", NoTypes}, {"destroy", "", NoTypes}};
const wl_message SourceEvents[] = {{"send", "sh", NoTypes}, {"cancelled", "", NoTypes}};
const wl_interface SourceInterface = {
    "zwlr_data_control_source_v1", 1, 2, SourceRequests, 2, SourceEvents};

const wl_interface* SelectionTypes[] = {&SourceInterface};
const wl_interface* DataOfferTypes[] = {&OfferInterface};
const wl_message DeviceRequests[] = {{"set_selection", "?o", SelectionTypes},
                                     {"destroy", "", NoTypes}};
const wl_message DeviceEvents[] = {{"data_offer", "n", DataOfferTypes},
                                   {"selection", "?o", DataOfferTypes},
                                   {"finished", "", NoTypes}};
const wl_interface DeviceInterface = {
    "zwlr_data_control_device_v1", 1, 2, DeviceRequests, 3, DeviceEvents};

const wl_interface* CreateSourceTypes[] = {&SourceInterface};
// One entry per argument of get_data_device: the new device, then the seat it belongs to.
const wl_interface* GetDeviceTypes[] = {&DeviceInterface, &wl_seat_interface};
const wl_message ManagerRequests[] = {{"create_data_source", "n", CreateSourceTypes},
                                      {"get_data_device", "no", GetDeviceTypes},
                                      {"destroy", "", NoTypes}};
const wl_interface ManagerInterface = {
    "zwlr_data_control_manager_v1", 1, 3, ManagerRequests, 0, nullptr};

// A request is sent by its position in its array above: receive stands first in OfferRequests, so
// it is 0, and destroy is 1. Reordering an array would make these send another request.
constexpr std::uint32_t OfferReceive = 0;
constexpr std::uint32_t OfferDestroy = 1;
constexpr std::uint32_t DeviceDestroy = 1;
constexpr std::uint32_t ManagerGetDevice = 1;
constexpr std::uint32_t ManagerDestroy = 2;

// Text types, best first; the plain ones are taken as UTF-8 too.
constexpr std::array<const char*, 4> Utf8Types = {"text/plain;charset=utf-8", "UTF8_STRING",
                                                  "text/plain", "TEXT"};

// The outcome of one read; `unsupported` when the compositor has no data control.
struct WaylandRead {
    bool unsupported = false;
    // Nothing means that no answer came; an empty string means that there was no text to read.
    std::optional<QString> text;
};

// One read: its own connection, closed with it.
class SelectionRead {
public:
    SelectionRead(Clock::time_point deadline, std::stop_token stop)
        : deadline_(deadline)
        , stop_(std::move(stop)) {}
    // Runs after run() stopped at any step, hence the null checks. The destroy request goes first,
    // because wl_proxy_destroy frees the proxy on our side only. The seat is bound at version 1,
    // which has no such request. The proxies belong to the display, so it is disconnected last.
    ~SelectionRead() {
        for (wl_proxy* offer : offers_) {
            wl_proxy_marshal(offer, OfferDestroy);
            wl_proxy_destroy(offer);
        }
        if (device_ != nullptr) {
            wl_proxy_marshal(device_, DeviceDestroy);
            wl_proxy_destroy(device_);
        }
        if (manager_ != nullptr) {
            wl_proxy_marshal(manager_, ManagerDestroy);
            wl_proxy_destroy(manager_);
        }
        if (seat_ != nullptr) {
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(seat_));
        }
        if (registry_ != nullptr) {
            wl_registry_destroy(registry_);
        }
        if (display_ != nullptr) {
            wl_display_disconnect(display_);
        }
    }
    // The listeners hold this object's address and the destructor frees the proxies, so a copy
    // would free them twice.
    SelectionRead(const SelectionRead&) = delete;
    SelectionRead& operator=(const SelectionRead&) = delete;

    WaylandRead run(std::size_t maxBytes) {
        display_ = wl_display_connect(nullptr);
        if (display_ == nullptr) {
            return {.unsupported = true, .text = std::nullopt};
        }
        registry_ = wl_display_get_registry(display_);
        // Added before the round trip that dispatches the globals, or their events would be lost.
        wl_registry_add_listener(registry_, &RegistryListener, this);
        if (!roundtrip()) {
            return {};
        }
        // The round trip has brought every global announced at the start, so what is still null
        // here is not on offer.
        if (manager_ == nullptr || seat_ == nullptr) {
            return {.unsupported = true, .text = std::nullopt};
        }
        // The compositor answers a new device with the current selection.
        device_ = wl_proxy_marshal_constructor(manager_, ManagerGetDevice, &DeviceInterface,
                                               nullptr, seat_);
        wl_proxy_add_listener(
            device_,
            reinterpret_cast<void (**)()>(const_cast<DeviceListenerType*>(&DeviceListener)), this);
        // The compositor handles requests in order, so the new device's offers, their types and
        // the selection arrive before this round trip ends.
        if (!roundtrip()) {
            return {};
        }
        if (selection_ == nullptr) {
            return {.text = QString()};
        }
        const auto& types = offerTypes_[selection_];
        // Our order decides, not the owner's: an offer listing TEXT and then UTF8_STRING is read
        // as UTF8_STRING. An offer with none of these types counts as no text.
        for (const char* wanted : Utf8Types) {
            if (std::find(types.begin(), types.end(), wanted) != types.end()) {
                std::optional<QByteArray> bytes = receive(wanted, maxBytes);
                if (!bytes) {
                    return {};
                }
                return {.text = QString::fromUtf8(*bytes)};
            }
        }
        return {.text = QString()};
    }

private:
    // Keeps the first seat and the first manager announced and passes over later ones. Both are
    // bound at version 1, the version that the manager's table describes.
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t) {
        auto* self = static_cast<SelectionRead*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
            self->seat_ =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (std::strcmp(interface, ManagerInterface.name) == 0 &&
                   self->manager_ == nullptr) {
            self->manager_ =
                static_cast<wl_proxy*>(wl_registry_bind(registry, name, &ManagerInterface, 1));
        }
    }
    static void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener RegistryListener = {onGlobal, onGlobalRemove};

    // Called once for each type an offer has, so the list grows in the order in which the owner
    // named them.
    static void onOfferType(void* data, wl_proxy* offer, const char* type) {
        static_cast<SelectionRead*>(data)->offerTypes_[offer].emplace_back(type);
    }
    struct OfferListener {
        void (*offer)(void*, wl_proxy*, const char*);
    };
    static constexpr OfferListener OfferEventsListener = {onOfferType};

    // libwayland has already created the offer's proxy. The listener must be attached here, before
    // the type events that follow are dispatched; the proxy is kept for the destructor to free.
    static void onDataOffer(void* data, wl_proxy*, wl_proxy* offer) {
        auto* self = static_cast<SelectionRead*>(data);
        self->offers_.push_back(offer);
        wl_proxy_add_listener(
            offer, reinterpret_cast<void (**)()>(const_cast<OfferListener*>(&OfferEventsListener)),
            self);
    }
    // The offer is null when nothing is selected. A later event replaces an earlier one, so run()
    // sees the latest selection.
    static void onSelection(void* data, wl_proxy*, wl_proxy* offer) {
        static_cast<SelectionRead*>(data)->selection_ = offer;
    }
    // Does nothing but must exist: libwayland aborts on an event whose listener entry is null.
    static void onFinished(void*, wl_proxy*) {}
    // libwayland takes this as an array of function pointers indexed by event number, so the
    // members must keep the order of DeviceEvents.
    struct DeviceListenerType {
        void (*dataOffer)(void*, wl_proxy*, wl_proxy*);
        void (*selection)(void*, wl_proxy*, wl_proxy*);
        void (*finished)(void*, wl_proxy*);
    };
    static constexpr DeviceListenerType DeviceListener = {onDataOffer, onSelection, onFinished};

    // Waits, in short slices, until `fd` can be read; false at the deadline or a stop.
    bool waitReadable(int fd) {
        for (;;) {
            // Rounded up, so that a remaining 0.4 ms still waits 1 ms instead of counting as
            // expired.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0 || stop_.stop_requested()) {
                return false;
            }
            pollfd in{fd, POLLIN, 0};
            // With 120 ms left it waits 50, 50 and then about 20 ms, looking at the stop token in
            // between. A hang-up also makes poll return more than 0, so the caller's read then
            // finds the end of the data.
            if (::poll(&in, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 50))) > 0) {
                return true;
            }
        }
    }

    // wl_display_roundtrip with the deadline.
    bool roundtrip() {
        bool done = false;
        // The answer to sync comes after the events of all earlier requests, so once it is seen,
        // those have been dispatched too.
        wl_callback* sync = wl_display_sync(display_);
        static constexpr wl_callback_listener SyncListener = {
            [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback_add_listener(sync, &SyncListener, &done);
        bool ok = true;
        while (!done) {
            // Events already queued would not make the socket readable, so they are dispatched
            // before any wait. The flush sends our requests, without which the compositor would
            // have nothing to answer.
            if (wl_display_dispatch_pending(display_) < 0 || wl_display_flush(display_) < 0) {
                ok = false;
                break;
            }
            if (done) {
                break;
            }
            if (!waitReadable(wl_display_get_fd(display_))) {
                ok = false;
                break;
            }
            // Reached only when the socket is readable, so that its own wait, which knows no
            // deadline, ends at once.
            if (wl_display_dispatch(display_) < 0) {
                ok = false;
                break;
            }
        }
        // Needed on failure too: the listener writes to the local done, which must not be reached
        // after this returns.
        wl_callback_destroy(sync);
        return ok;
    }

    // The offer's text in `type`, cut once more than maxBytes bytes arrived; nothing when its
    // owner did not send it all (or enough) by the deadline.
    std::optional<QByteArray> receive(const char* type, std::size_t maxBytes) {
        int fds[2];
        // Close-on-exec keeps the write end out of programs started meanwhile, where an open copy
        // would hold back the end of the data.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return std::nullopt;
        }
        // libwayland sends a duplicate of the write end, so ours can be closed right away. It has
        // to be, or the read below would never see the end of the data.
        wl_proxy_marshal(selection_, OfferReceive, type, fds[1]);
        ::close(fds[1]);
        if (wl_display_flush(display_) < 0) {
            ::close(fds[0]);
            return std::nullopt;
        }
        QByteArray bytes;
        std::array<char, 4096> buffer{};
        std::optional<QByteArray> result;
        for (;;) {
            if (!waitReadable(fds[0])) {
                break;
            }
            // Never 0, as the loop ends once more than maxBytes have arrived. With maxBytes 44 and
            // 40 bytes read, it asks for 5, and the 45th byte ends the loop.
            const std::size_t wanted =
                std::min(buffer.size(), maxBytes + 1 - static_cast<std::size_t>(bytes.size()));
            const ssize_t n = ::read(fds[0], buffer.data(), wanted);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                break;
            }
            bytes.append(buffer.data(), n);
            // The only place that sets the result: at the end of the data, or with enough to know
            // that the text is too long. A deadline, a stop or a read error drops the bytes so
            // far.
            if (n == 0 || static_cast<std::size_t>(bytes.size()) > maxBytes) {
                result = std::move(bytes);
                break;
            }
        }
        // Closing our end tells the owner that no more is read.
        ::close(fds[0]);
        return result;
    }

    // Shared by both round trips and the pipe, which together use up one timeout.
    Clock::time_point deadline_;
    std::stop_token stop_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_proxy* manager_ = nullptr;
    wl_proxy* device_ = nullptr;
    // Every offer announced during the read, freed by the destructor; selection_ only points at
    // one of them.
    std::vector<wl_proxy*> offers_;
    std::map<wl_proxy*, std::vector<std::string>> offerTypes_;
    wl_proxy* selection_ = nullptr;
};

class WaylandClipboardSource : public ClipboardSource {
public:
    // Calls deliver before returning when Qt reads; otherwise the worker calls it or posts the Qt
    // read.
    void fetch(qsizetype maxChars, std::chrono::milliseconds timeout, Deliver deliver) override {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (unsupported_->load() || (clipboard != nullptr && clipboard->ownsClipboard())) {
            // Our own text, or a compositor without data control: Qt reads it.
            deliver(qtClipboardText(maxChars));
            return;
        }
        // UTF-8 takes at most four bytes a character. With maxChars 10 the limit is 44, and a read
        // cut at 45 bytes holds at least 11 whole characters, so the reader still finds it too
        // long.
        const std::size_t maxBytes = 4 * (static_cast<std::size_t>(maxChars) + 1);
        // Fixed before the worker starts, so the time until it runs counts as well.
        const Clock::time_point deadline = Clock::now() + timeout;
        QObject* context = &context_;
        workers_.start([maxBytes, maxChars, deadline, deliver = std::move(deliver), context,
                        unsupported = unsupported_](std::stop_token stop) {
            WaylandRead read = SelectionRead(deadline, stop).run(maxBytes);
            // A stopped read delivers nothing, whatever its outcome.
            if (stop.stop_requested()) {
                return;
            }
            if (!read.unsupported) {
                deliver(std::move(read.text));
                return;
            }
            unsupported->store(true);
            // Qt's read belongs on the UI thread; the source's context goes with the source,
            // which joins this thread first, so the context is alive while we post.
            QMetaObject::invokeMethod(
                context, [deliver, maxChars] { deliver(qtClipboardText(maxChars)); },
                Qt::QueuedConnection);
        });
    }

private:
    // Declared before the workers: they are joined first.
    QObject context_;
    // Written by a worker and read on the UI thread, hence atomic; each worker's function holds a
    // share of it.
    std::shared_ptr<std::atomic<bool>> unsupported_ = std::make_shared<std::atomic<bool>>(false);
    ClipboardWorkers workers_;
};

} // namespace

// Null on other platforms, which sends the caller on to its next choice. Data control is not
// looked for here: the first fetch that needs it finds out.
std::unique_ptr<ClipboardSource> makeWaylandClipboardSource() {
    if (!QGuiApplication::platformName().startsWith(QLatin1StringView("wayland"))) {
        return nullptr;
    }
    return std::make_unique<WaylandClipboardSource>();
}

} // namespace orvane::detail
