#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// What a read of the clipboard found.
struct ClipboardText {
    enum class Kind {
        text,     // `text` holds the clipboard's whole text
        tooLong,  // more characters than asked for; the rest was never read
        noAnswer, // the clipboard's owner did not answer in time; nothing was read
        empty,    // no owner, or no text on offer
    };
    Kind kind = Kind::empty;
    QString text;
};

// One way of fetching the clipboard's text, behind ClipboardReader.
class ClipboardSource {
public:
    // The text (possibly cut after more than the characters asked for), an empty text when
    // there is none, or nothing when the owner did not answer.
    using Deliver = std::function<void(std::optional<QString> text)>;

    // Destroying a source ends its fetches; `deliver` is never called afterwards.
    virtual ~ClipboardSource() = default;
    // Called on the UI thread; returns at once. Fetches at least maxChars + 1 characters of
    // the clipboard's text, or all of it when shorter, and calls `deliver` once, from any
    // thread, within about `timeout` (a source that cannot bound itself may deliver later).
    virtual void fetch(qsizetype maxChars, std::chrono::milliseconds timeout, Deliver deliver) = 0;
};

// Reads the clipboard's text without waiting on the UI thread where the platform allows it:
// on X11, and on Wayland compositors with data control, over a connection of its own in a
// worker thread; elsewhere through Qt's clipboard. Writing stays with QClipboard.
class ClipboardReader : public QObject {
    Q_OBJECT

public:
    // The platform's source (see systemSource()) when `source` is null.
    explicit ClipboardReader(std::unique_ptr<ClipboardSource> source = {},
                             QObject* parent = nullptr);
    ~ClipboardReader() override;

    // The best source for the running platform.
    static std::unique_ptr<ClipboardSource> systemSource();
    // For the end of the app, once its windows are gone: where the platform keeps a copied
    // text alive through a clipboard manager (X11), gives the manager at most `bound` to take
    // it, and lets the clipboard go when it does not answer, so that no longer wait follows.
    static void handOverAtExit(std::chrono::milliseconds bound);

    // Asks for the clipboard's text, at most maxChars characters, and returns at once. `done`
    // is called once, later, on this object's thread: with the text, tooLong, empty, or
    // noAnswer once `timeout` has passed without an answer (a later answer is dropped).
    // A read asked for while another is pending replaces it: the earlier `done` is not called.
    void read(qsizetype maxChars, std::chrono::milliseconds timeout,
              std::function<void(const ClipboardText&)> done);
    // Whether a read waits for its answer.
    bool pending() const noexcept { return static_cast<bool>(done_); }

private:
    void finish(std::uint64_t generation, std::optional<QString> text);

    std::unique_ptr<ClipboardSource> source_;
    std::function<void(const ClipboardText&)> done_;
    qsizetype maxChars_ = 0;
    std::uint64_t generation_ = 0;
};

namespace detail {

// Qt's own read of the clipboard's text, on the UI thread, cut after maxChars + 1 characters.
QString qtClipboardText(qsizetype maxChars);

} // namespace detail

} // namespace orvane
