#include "app/clipboard_source_x11.h"

#include "app/clipboard_workers.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace orvane::detail {

namespace {

using Clock = std::chrono::steady_clock;

template <typename T> struct FreeDeleter {
    void operator()(T* p) const noexcept { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

// One read: its own connection and window, closed with it, which also ends an owner's INCR
// transfer that is still going.
class SelectionRead {
public:
    SelectionRead(Clock::time_point deadline, std::stop_token stop)
        : deadline_(deadline)
        , stop_(std::move(stop)) {}
    ~SelectionRead() {
        if (conn_ != nullptr) {
            xcb_disconnect(conn_);
        }
    }
    SelectionRead(const SelectionRead&) = delete;
    SelectionRead& operator=(const SelectionRead&) = delete;

    // The text, cut once more than maxBytes bytes arrived; empty when there is none; nothing
    // when the owner (or the server) did not answer by the deadline.
    std::optional<QString> run(std::size_t maxBytes) {
        if (!connect()) {
            return std::nullopt;
        }
        const xcb_atom_t clipboard = atom("CLIPBOARD");
        if (owner(clipboard) == XCB_NONE) {
            return QString();
        }
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        for (const xcb_atom_t target : {utf8, xcb_atom_t(XCB_ATOM_STRING)}) {
            xcb_convert_selection(conn_, window_, clipboard, target, property_, XCB_CURRENT_TIME);
            xcb_flush(conn_);
            auto notify = waitFor([this](const xcb_generic_event_t* e) {
                return (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
                       reinterpret_cast<const xcb_selection_notify_event_t*>(e)->requestor ==
                           window_;
            });
            if (!notify) {
                return std::nullopt;
            }
            if (reinterpret_cast<const xcb_selection_notify_event_t*>(notify.get())->property ==
                XCB_NONE) {
                continue; // this target refused; try the next
            }
            std::optional<QByteArray> bytes = readProperty(maxBytes);
            if (!bytes) {
                return std::nullopt;
            }
            return target == utf8 ? QString::fromUtf8(*bytes) : QString::fromLatin1(*bytes);
        }
        return QString();
    }

    // Asks the clipboard manager, if there is one, to take the clipboard's text from its
    // owner (ICCCM's SAVE_TARGETS); whether it answered (or there is none) by the deadline.
    bool saveTargets() {
        if (!connect()) {
            return false;
        }
        const xcb_atom_t manager = atom("CLIPBOARD_MANAGER");
        if (owner(manager) == XCB_NONE) {
            return true;
        }
        xcb_convert_selection(conn_, window_, manager, atom("SAVE_TARGETS"), property_,
                              XCB_CURRENT_TIME);
        xcb_flush(conn_);
        return waitFor([this](const xcb_generic_event_t* e) {
                   return (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
                          reinterpret_cast<const xcb_selection_notify_event_t*>(e)->requestor ==
                              window_;
               }) != nullptr;
    }

private:
    bool connect() {
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_) != 0) {
            return false;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
        if (screen == nullptr) {
            return false;
        }
        window_ = xcb_generate_id(conn_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        property_ = atom("ORVANE_PASTE");
        return property_ != XCB_NONE;
    }

    xcb_atom_t atom(const char* name) {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    xcb_window_t owner(xcb_atom_t selection) {
        XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
            conn_, xcb_get_selection_owner(conn_, selection), nullptr));
        return reply ? reply->owner : XCB_NONE;
    }

    // The first event that `wanted` accepts, or null at the deadline, at a stop, or when the
    // connection breaks.
    template <typename Wanted> XcbReply<xcb_generic_event_t> waitFor(Wanted wanted) {
        const int fd = xcb_get_file_descriptor(conn_);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
                XcbReply<xcb_generic_event_t> event(e);
                if (wanted(event.get())) {
                    return event;
                }
            }
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (xcb_connection_has_error(conn_) != 0 || left.count() <= 0 ||
                stop_.stop_requested()) {
                return nullptr;
            }
            // Short slices, so a stop (at exit) is seen soon.
            pollfd in{fd, POLLIN, 0};
            ::poll(&in, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 50)));
        }
    }

    // At most `count` bytes of the property from `offset` (in bytes, a multiple of 4),
    // deleting it when that read reaches its end.
    XcbReply<xcb_get_property_reply_t> getProperty(std::size_t offset, std::size_t count,
                                                   bool remove) {
        return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
            conn_,
            xcb_get_property(conn_, remove ? 1 : 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY,
                             static_cast<std::uint32_t>(offset / 4),
                             static_cast<std::uint32_t>((count + 3) / 4)),
            nullptr));
    }

    std::optional<QByteArray> readProperty(std::size_t maxBytes) {
        // Only as much as the caller can use crosses the connection.
        auto reply = getProperty(0, maxBytes + 1, false);
        if (!reply) {
            return std::nullopt;
        }
        if (reply->type == atom("INCR")) {
            return readIncremental(maxBytes);
        }
        QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         xcb_get_property_value_length(reply.get()));
        xcb_delete_property(conn_, window_, property_);
        xcb_flush(conn_);
        return bytes;
    }

    // The owner sends the text in chunks, each one after we delete the last; we stop asking
    // once more than maxBytes arrived.
    std::optional<QByteArray> readIncremental(std::size_t maxBytes) {
        xcb_delete_property(conn_, window_, property_);
        xcb_flush(conn_);
        QByteArray bytes;
        for (;;) {
            auto chunk = waitFor([this](const xcb_generic_event_t* e) {
                if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
                    return false;
                }
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                return p->window == window_ && p->atom == property_ &&
                       p->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!chunk) {
                return std::nullopt;
            }
            const std::size_t wanted = maxBytes + 1 - static_cast<std::size_t>(bytes.size());
            // Deleted by the read when it reaches the chunk's end, which asks for the next.
            auto reply = getProperty(0, wanted, true);
            if (!reply) {
                return std::nullopt;
            }
            const int length = xcb_get_property_value_length(reply.get());
            if (length == 0) {
                return bytes; // the empty chunk ends the transfer
            }
            bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            if (static_cast<std::size_t>(bytes.size()) > maxBytes) {
                return bytes;
            }
        }
    }

    Clock::time_point deadline_;
    std::stop_token stop_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
};

class X11ClipboardSource : public ClipboardSource {
public:
    void fetch(qsizetype maxChars, std::chrono::milliseconds timeout, Deliver deliver) override {
        if (const QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard != nullptr && clipboard->ownsClipboard()) {
            // Our own text: no other client to wait for.
            deliver(qtClipboardText(maxChars));
            return;
        }
        // A UTF-8 character takes at most four bytes: this many bytes hold more than maxChars
        // characters whenever the text has more.
        const std::size_t maxBytes = 4 * (static_cast<std::size_t>(maxChars) + 1);
        const Clock::time_point deadline = Clock::now() + timeout;
        workers_.start([maxBytes, deadline, deliver = std::move(deliver)](std::stop_token stop) {
            std::optional<QString> text = SelectionRead(deadline, stop).run(maxBytes);
            // A stop comes from the source's end: nobody waits for the answer.
            if (!stop.stop_requested()) {
                deliver(std::move(text));
            }
        });
    }

private:
    ClipboardWorkers workers_;
};

} // namespace

void handOverX11Clipboard(std::chrono::milliseconds bound) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (QGuiApplication::platformName() != QLatin1StringView("xcb") || clipboard == nullptr ||
        !clipboard->ownsClipboard()) {
        return;
    }
    const Clock::time_point deadline = Clock::now() + bound;
    QEventLoop loop;
    std::atomic<bool> saved = false;
    {
        // The manager fetches the text from Qt while it saves: the event loop must run.
        std::jthread ask([&loop, &saved, deadline](std::stop_token stop) {
            saved = SelectionRead(deadline, stop).saveTargets();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        QTimer::singleShot(bound + std::chrono::milliseconds(100), &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!saved) {
        // Qt would ask the manager again and wait five seconds for it.
        clipboard->clear(QClipboard::Clipboard);
    }
}

std::unique_ptr<ClipboardSource> makeX11ClipboardSource() {
    if (QGuiApplication::platformName() != QLatin1StringView("xcb")) {
        return nullptr;
    }
    return std::make_unique<X11ClipboardSource>();
}

} // namespace orvane::detail
