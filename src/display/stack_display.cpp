/*
 * Shows a value stack and the text being typed in a fixed set of row widgets, with scrolling, a
 * copy notice and short messages on top. New input and scroll moves both end in applyRows(), which
 * stores the rows in rows_ and hands each one to its view; rows_ then also serves as the record of
 * the typed text. Clipboard writes and delays run through two replaceable callbacks that may
 * finish late, so generation counters tell a late callback that its row or message has been
 * replaced.
 */
#include "display/stack_display.h"

#include "display/angle_indicator.h"
#include "display/corner_label.h"
#include "display/panel_row_view.h"
#include "display/stack_scroll.h"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <utility>
#include <variant>

namespace orvane {

// The rows are made first, from top to bottom, so the labels created after them are stacked above
// them. The height is fixed before placeAngle(), which measures from the bottom edge.
StackDisplay::StackDisplay(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(panel::Height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Stack"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(panel::SideMargin, 0, panel::SideMargin, 0);
    layout->setSpacing(0);
    for (std::size_t place = 0; place < PlaceCount; ++place) {
        auto* view = new detail::PanelRowView(this);
        layout->addWidget(view);
        views_[place] = view;
        // The connection keeps the place, not its content, so a double click acts on whatever
        // rows_ holds there at that moment.
        connect(view, &detail::PanelRowView::doubleClicked, this,
                [this, place] { onRowDoubleClicked(place); });
    }

    QFont small = font();
    small.setPixelSize(panel::DepthFontSize);
    // Double clicks in the corner go through to the row below.
    depth_ = new detail::CornerLabel(small, QColor::fromRgba(panel::Grey), this);
    depth_->move(panel::SideMargin, panel::DepthTop);
    depth_->hide();

    // Over level 1's value, opaque in the panel's colour, in the notice's font.
    message_ = new QLabel(this);
    const FontSpec notice = fontSpec(RowFont::Notice);
    QFont noticeFont = message_->font();
    noticeFont.setPixelSize(notice.pixelSize);
    message_->setFont(noticeFont);
    QPalette amber = message_->palette();
    amber.setColor(QPalette::Window, QColor::fromRgba(panel::Background));
    amber.setColor(QPalette::WindowText, QColor::fromRgba(panel::Amber));
    message_->setPalette(amber);
    // Without this Qt would not paint the palette's Window colour, and level 1's value would show
    // through the message.
    message_->setAutoFillBackground(true);
    message_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    message_->setAttribute(Qt::WA_TransparentForMouseEvents);
    message_->hide();

    // Made after the message, so the rows, the depth and the message keep their places in the
    // accessibility tree. Dim and small like the depth, in the label column's free corner.
    angle_ = new detail::AngleUnitLabel(small, QColor::fromRgba(panel::Grey), this);
    placeAngle();

    // An empty function selects the built-in behaviour, here the system clipboard and, on the next
    // line, a Qt timer.
    setClipboardWriter({});
    setDelayRunner({});
    applyRows(stackRows(ValueStack{}, NumberStyle{}));
}

StackDisplay::~StackDisplay() = default;

// Keeps a scrolled view in place only while the stack and the typed text are unchanged, as when
// just the style differs; any other input returns it to the bottom. The comparison has to come
// before stack_, entering_ and rows_ are overwritten, since they hold the previous input.
void StackDisplay::setInputs(const ValueStack& stack, std::string_view buffer, bool entering,
                             const NumberStyle& style) {
    const bool wasScrolled = scroll_ > 0;
    if (wasScrolled) {
        // Nodes never change once linked, and this panel's handle keeps the old top node alive,
        // so the same top node and depth mean the same stack.
        const bool sameEntry =
            entering == entering_ &&
            (!entering || std::get<InputRow>(rows_[PlaceCount - 1]).text == buffer);
        // The kept offset is still limited to the current maximum, so it cannot point past the
        // deepest view.
        scroll_ = stack.sharesWith(stack_) && sameEntry
                      ? std::min(scroll_, maxScroll(stack.size(), entering,
                                                    static_cast<std::size_t>(rowCount_)))
                      : 0;
    }
    stack_ = stack;
    style_ = style;
    entering_ = entering;
    applyRows(scrolledRows(stack, buffer, entering, scroll_, style));
    // A message is about the moment it was given; the next key moves on from it.
    if (message_->isVisible()) {
        // The message's timer is still running; the new number makes it find a mismatch, so it
        // cannot hide a message shown later.
        ++messageGeneration_;
        message_->hide();
    }
    refreshDepth();
    // The old state counts too: a view that has just returned to offset 0 needs its marker erased
    // and its plain accessible name back.
    if (wasScrolled || scroll_ > 0) {
        refreshScrollPosition();
    }
}

void StackDisplay::setAngleUnit(AngleUnit unit) {
    if (unit == angle_->unit()) {
        return;
    }
    angle_->setUnit(unit);
    // The label is placed by its own height, so it is positioned again after its text changes.
    placeAngle();
}

AngleUnit StackDisplay::angleUnit() const noexcept {
    return angle_->unit();
}

QLabel* StackDisplay::depthLabel() const noexcept {
    return depth_;
}

QLabel* StackDisplay::angleLabel() const noexcept {
    return angle_;
}

void StackDisplay::placeAngle() {
    angle_->move(panel::SideMargin, height() - panel::DepthTop - angle_->height());
}

// Accepts 2 up to PlaceCount rows and pulls other counts into that range. Places are hidden from
// the top, so the bottom place keeps its role: with four places and rows = 2, places 0 and 1
// disappear.
void StackDisplay::setRowCount(int rows) {
    rows = std::clamp(rows, 2, static_cast<int>(PlaceCount));
    if (rows == rowCount_) {
        return;
    }
    rowCount_ = rows;
    const std::size_t hidden = PlaceCount - static_cast<std::size_t>(rows);
    for (std::size_t place = 0; place < PlaceCount; ++place) {
        views_[place]->setVisible(place >= hidden);
    }
    setFixedHeight(rows * panel::RowHeight);
    refreshDepth();
    scrollTo(
        std::min(scroll_, maxScroll(stack_.size(), entering_, static_cast<std::size_t>(rows))));
    // scrollTo() returns early when the offset stays the same, yet the position text and the
    // marker also depend on the row count, so they are refreshed here in any case.
    refreshScrollPosition();
}

void StackDisplay::refreshDepth() {
    const QString depth = QString::fromStdString(
        depthText(stack_.size(), entering_, static_cast<std::size_t>(rowCount_)));
    if (depth != depth_->text()) {
        depth_->setCornerText(depth);
        depth_->setAccessibleName(
            depth.isEmpty() ? QString() : QStringLiteral("Stack depth: %1").arg(stack_.size()));
        depth_->setVisible(!depth.isEmpty());
        depth_->raise();
    }
}

void StackDisplay::scrollBy(std::int64_t levels) {
    scrollTo(
        scrolledBy(scroll_, levels, stack_.size(), entering_, static_cast<std::size_t>(rowCount_)));
}

void StackDisplay::scrollToLevelOne() {
    scrollTo(0);
}

// Does not check the range: callers pass 0 or an offset already limited for the current stack and
// row count.
void StackDisplay::scrollTo(std::size_t offset) {
    if (offset == scroll_) {
        return;
    }
    scroll_ = offset;
    applyRows(currentRows());
    refreshScrollPosition();
}

// Rebuilds the rows for the current offset from stored state. The typed text is read back from the
// bottom place, which stays an input row while scrolled; the view into it is valid because rows_
// is replaced only after the new rows have been built.
PanelRows StackDisplay::currentRows() const {
    const auto* input = std::get_if<InputRow>(&rows_[PlaceCount - 1]);
    const std::string_view buffer = input != nullptr ? std::string_view(input->text) : "";
    return scrolledRows(stack_, buffer, entering_, scroll_, style_);
}

void StackDisplay::refreshScrollPosition() {
    const std::string where =
        scrollPositionText(scroll_, stack_.size(), entering_, static_cast<std::size_t>(rowCount_));
    const QString name = where.empty() ? QStringLiteral("Stack")
                                       : QStringLiteral("Stack, ") + QString::fromStdString(where);
    // Qt announces the name change to accessibility clients.
    if (name != accessibleName()) {
        setAccessibleName(name);
    }
    // Only the marker strip is repainted here; rows whose look changed request their own repaint.
    update(markerArea());
}

QRect StackDisplay::markerArea() const {
    return {width() - panel::MarkerRight - panel::MarkerWidth, panel::MarkerInset,
            panel::MarkerWidth, std::max(0, height() - 2 * panel::MarkerInset)};
}

// Passing an empty function restores the system clipboard. A writer must report its result through
// `done`, as the copy notice appears only after a true result.
void StackDisplay::setClipboardWriter(ClipboardWriter writer) {
    if (writer) {
        clipboardWriter_ = std::move(writer);
        return;
    }
    clipboardWriter_ = [this](const QString& text, std::function<void(bool)> done) {
        writeSystemClipboard(text, std::move(done));
    };
}

void StackDisplay::setDelayRunner(DelayRunner delay) {
    if (delay) {
        delayRunner_ = std::move(delay);
        return;
    }
    delayRunner_ = [this](std::chrono::milliseconds duration, std::function<void()> fn) {
        // With this display as the timer's context, Qt drops the call if the display is destroyed
        // first. A replaced runner need not do so, which is why the delayed callbacks also hold a
        // QPointer.
        QTimer::singleShot(duration, Qt::PreciseTimer, this, std::move(fn));
    };
}

void StackDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(panel::Background));
    // At offset 0 there is no marker, and the background fill has already erased an earlier one.
    if (scroll_ == 0) {
        return;
    }
    const QRect track = markerArea();
    const MarkerSpan span = scrollMarker(scroll_, stack_.size(), entering_,
                                         static_cast<std::size_t>(rowCount_), track.height());
    if (span.height > 0) {
        painter.fillRect(track, QColor::fromRgba(panel::MarkerTrack));
        painter.fillRect(QRect(track.left(), track.top() + span.top, track.width(), span.height),
                         QColor::fromRgba(panel::MarkerThumb));
    }
}

void StackDisplay::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // Ignoring the event lets a parent widget use the wheel when there is nothing to scroll.
    if (delta == 0 ||
        maxScroll(stack_.size(), entering_, static_cast<std::size_t>(rowCount_)) == 0) {
        event->ignore();
        return;
    }
    event->accept();
    // A turn back drops what was left over from the other way.
    if ((delta > 0) != (wheelRest_ > 0)) {
        wheelRest_ = 0;
    }
    // One notch is 120 eighths of a degree. Turning away from the user shows deeper levels,
    // as the rows above the view hold them.
    // Wide enough for any delta a platform sends, however large.
    constexpr std::int64_t Notch = QWheelEvent::DefaultDeltasPerStep;
    // Small deltas add up until they make a notch: three of 50 give 50, 100 and 150, so the third
    // moves one level and leaves 30. Division rounds toward zero, so -150 moves -1 level and
    // leaves -30.
    const std::int64_t turned = std::int64_t{wheelRest_} + delta;
    const std::int64_t levels = turned / Notch;
    wheelRest_ = static_cast<int>(turned - levels * Notch);
    if (levels != 0) {
        scrollBy(levels);
    }
}

void StackDisplay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int left = panel::SideMargin + panel::LabelWidth + panel::Gap;
    // Covers the value column of the bottom row at any row count; the width stops at 0 when the
    // panel is narrower than the label column and margins.
    message_->setGeometry(left, height() - panel::RowHeight,
                          std::max(0, width() - left - panel::SideMargin), panel::RowHeight);
    placeAngle();
}

// Scrolls back first, because the bottom place holds level 1 or the input only at offset 0. Typed
// text is copied as it stands, or as "0" when empty, and gives no notice; a stack row takes the
// same path as a double click.
void StackDisplay::copyLevelOne() {
    scrollToLevelOne();
    constexpr std::size_t bottom = PlaceCount - 1;
    if (const auto* input = std::get_if<InputRow>(&rows_[bottom])) {
        const QString shown =
            input->text.empty() ? QStringLiteral("0") : QString::fromStdString(input->text);
        clipboardWriter_(shown, [](bool) {});
        return;
    }
    onRowDoubleClicked(bottom);
}

void StackDisplay::showMessage(const QString& text) {
    message_->setText(text);
    message_->show();
    message_->raise();
    // Each message takes a new number, so the timer of an earlier message leaves this one showing
    // until its own time is up.
    const std::uint64_t generation = ++messageGeneration_;
    QPointer<StackDisplay> self(this);
    delayRunner_(NoticeDuration, [self, generation] {
        if (self && self->messageGeneration_ == generation) {
            self->message_->hide();
        }
    });
}

// The kinds of row are compared before rows_ is replaced. A place that stays a stack row keeps its
// generation even if its value changes, so a running notice lasts its full time there.
void StackDisplay::applyRows(const PanelRows& rows) {
    for (std::size_t place = 0; place < PlaceCount; ++place) {
        const bool wasStackRow = std::holds_alternative<StackRow>(rows_[place]);
        const bool isStackRow = std::holds_alternative<StackRow>(rows[place]);
        if (wasStackRow != isStackRow) {
            // The stack row of this place ends (entry starts) or a new one begins (entry ends).
            places_[place].copied = false;
            ++places_[place].generation;
        }
    }
    rows_ = rows;
    for (std::size_t place = 0; place < PlaceCount; ++place) {
        refreshRow(place);
    }
}

void StackDisplay::refreshRow(std::size_t place) {
    views_[place]->setRow(rows_[place], places_[place].copied);
}

// True while the place has held a stack row without a break since `generation` was read; entry
// starting or ending there makes it false for good.
bool StackDisplay::holdsRow(std::size_t place, std::uint64_t generation) const {
    return std::holds_alternative<StackRow>(rows_[place]) &&
           places_[place].generation == generation;
}

void StackDisplay::onRowDoubleClicked(std::size_t place) {
    const auto* row = std::get_if<StackRow>(&rows_[place]);
    // Input rows and empty levels have nothing to copy here.
    if (row == nullptr || row->value.empty()) {
        return;
    }
    // Read before the write starts, so that a result arriving after the row has changed kind shows
    // no notice.
    const std::uint64_t generation = places_[place].generation;
    QPointer<StackDisplay> self(this);
    clipboardWriter_(QString::fromStdString(row->value), [self, place, generation](bool ok) {
        if (self && ok) {
            self->showNotice(place, generation);
        }
    });
}

void StackDisplay::showNotice(std::size_t place, std::uint64_t generation) {
    if (!holdsRow(place, generation)) {
        return;
    }
    places_[place].copied = true;
    refreshRow(place);
    QPointer<StackDisplay> self(this);
    delayRunner_(NoticeDuration, [self, place, generation] {
        if (self) {
            self->endNotice(place, generation);
        }
    });
}

void StackDisplay::endNotice(std::size_t place, std::uint64_t generation) {
    if (!holdsRow(place, generation)) {
        return;
    }
    places_[place].copied = false;
    refreshRow(place);
}

void StackDisplay::writeSystemClipboard(const QString& text, std::function<void(bool)> done) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Stays false when there is no clipboard, and `done` is still called with that result.
    bool ok = false;
    if (clipboard != nullptr) {
        clipboard->setText(text, QClipboard::Clipboard);
        // QClipboard reports no errors; reading our own text back is the only sign it took.
        ok = clipboard->text(QClipboard::Clipboard) == text;
    }
    // The write "completes" after the current event, like the platform's asynchronous one.
    QMetaObject::invokeMethod(
        this, [done = std::move(done), ok] { done(ok); }, Qt::QueuedConnection);
}

} // namespace orvane
