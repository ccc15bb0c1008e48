/*
 * Reads the clipboard's text through a platform source and hands the outcome to a callback on the
 * reader's own thread. read() numbers the request, then starts a timer and a fetch that both carry
 * the number. Both end in finish(), where the first to arrive with the current number decides the
 * result and empties done_. The source is chosen at construction, X11 before Wayland before Qt, by
 * which factories are built in and return an object.
 */
#include "app/clipboard_reader.h"

#ifdef ORVANE_HAVE_XCB
#include "app/clipboard_source_x11.h"
#endif
#ifdef ORVANE_HAVE_WAYLAND
#include "app/clipboard_source_wayland.h"
#endif

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include <utility>

namespace orvane {

namespace {

// Where no source of ours exists.
class QtClipboardSource : public ClipboardSource {
public:
    // Answers before it returns and ignores the timeout, as Qt's read takes none. The reader posts
    // the answer, so its callback still runs only after read() has returned.
    void fetch(qsizetype maxChars, std::chrono::milliseconds, Deliver deliver) override {
        deliver(detail::qtClipboardText(maxChars));
    }
};

} // namespace

QString detail::qtClipboardText(qsizetype maxChars) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    QString text = clipboard != nullptr ? clipboard->text() : QString();
    // The one extra character lets finish() tell a text that is too long from one that just fits:
    // with maxChars 10, 50 characters are cut to 11, and 11 > 10 gives tooLong.
    text.truncate(maxChars + 1);
    return text;
}

ClipboardReader::ClipboardReader(std::unique_ptr<ClipboardSource> source, QObject* parent)
    : QObject(parent)
    , source_(source ? std::move(source) : systemSource()) {}

ClipboardReader::~ClipboardReader() = default;

std::unique_ptr<ClipboardSource> ClipboardReader::systemSource() {
#ifdef ORVANE_HAVE_XCB
    if (auto x11 = detail::makeX11ClipboardSource()) {
        return x11;
    }
#endif
#ifdef ORVANE_HAVE_WAYLAND
    if (auto wayland = detail::makeWaylandClipboardSource()) {
        return wayland;
    }
#endif
    return std::make_unique<QtClipboardSource>();
}

void ClipboardReader::handOverAtExit(std::chrono::milliseconds bound) {
#ifdef ORVANE_HAVE_XCB
    detail::handOverX11Clipboard(bound);
#else
    Q_UNUSED(bound);
#endif
}

void ClipboardReader::read(qsizetype maxChars, std::chrono::milliseconds timeout,
                           std::function<void(const ClipboardText&)> done) {
    // The new number makes the timer and the answer of an earlier read stale.
    const std::uint64_t generation = ++generation_;
    done_ = std::move(done);
    maxChars_ = maxChars;
    QTimer::singleShot(timeout, Qt::PreciseTimer, this,
                       [this, generation] { finish(generation, std::nullopt); });
    // Sources may answer from a worker thread: the answer is posted to this object's thread,
    // where a destroyed reader's posted calls are dropped with it.
    source_->fetch(maxChars, timeout, [this, generation](std::optional<QString> text) {
        QMetaObject::invokeMethod(
            this, [this, generation, text = std::move(text)] { finish(generation, text); },
            Qt::QueuedConnection);
    });
}

void ClipboardReader::finish(std::uint64_t generation, std::optional<QString> text) {
    // An empty done_ means this read is already finished: the later of timer and answer stops
    // here.
    if (generation != generation_ || !done_) {
        return;
    }
    ClipboardText result;
    if (!text) {
        result.kind = ClipboardText::Kind::noAnswer;
    } else if (text->size() > maxChars_) {
        result.kind = ClipboardText::Kind::tooLong;
    } else if (text->isEmpty()) {
        result.kind = ClipboardText::Kind::empty;
    } else {
        result.kind = ClipboardText::Kind::text;
        result.text = std::move(*text);
    }
    // Taken out first: `done` may start the next read.
    const auto done = std::exchange(done_, {});
    done(result);
}

} // namespace orvane
