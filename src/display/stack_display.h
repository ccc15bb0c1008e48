#pragma once

#include "display/stack_rows.h"
#include "engine/scientific.h"
#include "engine/value_stack.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

class QWheelEvent;

namespace orvane {

namespace detail {
class AngleUnitLabel;
class CornerLabel;
class PanelRowView;
} // namespace detail

// Puts `text` on the clipboard as plain text, then calls `done` with whether it worked.
// `done` must be called later from the event loop, never from inside the call.
using ClipboardWriter = std::function<void(const QString& text, std::function<void(bool ok)> done)>;

// Calls `fn` once, from the event loop, after `delay`.
using DelayRunner = std::function<void(std::chrono::milliseconds delay, std::function<void()> fn)>;

// The panel at the top of the calculator screen: the top four stack levels, or three
// levels and the number being typed. A double click on a stack row copies the text it
// shows and says "copied" there for one second. Four rows high, same look in every theme; on a
// screen too short for that it may show only its bottom rows (setRowCount()).
// To accessibility clients it is "Stack", with one static text per row (see PanelRowView).
// When the stack holds more levels than it shows, a dim "depth 7" in the top left corner
// says how many (a static text "Stack depth: 7"). The bottom left corner, below level 1's
// label, shows the angle unit in force as a dim "DEG", "RAD" or "GRAD" (a static text
// "Angle unit: degrees").
// The view moves down the stack (the wheel over the panel, or scrollBy()): each row then shows
// a deeper level under that level's number, a thin marker along the right edge shows where the
// view is, and the panel's accessible name says which levels show ("Stack, levels 5 to 8 of
// 12"). A rebuild that changes the stack or the typed number brings the view back to level 1.
class StackDisplay : public QWidget {
    Q_OBJECT

public:
    // The places of the panel, 0 (top) to 3 (level 1, or the input row while entering).
    static constexpr std::size_t PlaceCount = 4;
    // How long "copied" shows after a successful copy.
    static constexpr std::chrono::milliseconds NoticeDuration{1000};

    explicit StackDisplay(QWidget* parent = nullptr);
    ~StackDisplay() override;

    // Rebuilds the rows from the engine state and the display settings; only reads them, and
    // keeps a handle on the stack (a copy costs O(1)) for scrolling later. Rows whose look is
    // unchanged are not repainted. A view moved down the stack stays where it is unless the
    // stack or the typed number changed, which brings it back to level 1. A place keeps its
    // "copied" notice while it holds a stack row; the bottom place's stack row ends when entry
    // starts.
    void setInputs(const ValueStack& stack, std::string_view buffer, bool entering,
                   const NumberStyle& style);

    // The unit shown in the corner; does nothing when it is already shown.
    void setAngleUnit(AngleUnit unit);
    AngleUnit angleUnit() const noexcept;

    // Shows only the bottom `rows` places (2..4; level 1 and the row below or above it at
    // least), and takes their height; the depth in the corner then counts the hidden levels too.
    void setRowCount(int rows);
    int rowCount() const noexcept { return rowCount_; }

    // Copies what level 1 shows, as a double click on its row does ("copied" follows); while
    // a number is being typed, the typed number as shown, without a notice. A view moved down
    // the stack comes back to level 1 first, so the notice shows on the row copied.
    void copyLevelOne();
    // Shows a short message (such as "not a number") over level 1's value for NoticeDuration,
    // or until the next rebuild.
    void showMessage(const QString& text);
    QLabel* messageLabel() const noexcept { return message_; }

    // Moves the view `levels` deeper (negative: back toward level 1), never past the deepest
    // level nor above level 1.
    void scrollBy(std::int64_t levels);
    // Brings the view back to rest, level 1 at the bottom.
    void scrollToLevelOne();
    // How many levels the view is moved down the stack; 0 at rest.
    std::size_t scrollOffset() const noexcept { return scroll_; }

    // Replaces the clipboard access; an empty function restores the system clipboard.
    void setClipboardWriter(ClipboardWriter writer);
    // Replaces the one-shot delay; an empty function restores a QTimer owned by this panel.
    void setDelayRunner(DelayRunner delay);

    // The rows currently shown, top to bottom.
    const PanelRows& rows() const noexcept { return rows_; }
    // The widget of a place, 0 (top) to 3. Precondition: place < PlaceCount.
    detail::PanelRowView* rowView(std::size_t place) const { return views_[place]; }
    // Whether the place shows the "copied" notice. Precondition: place < PlaceCount.
    bool isCopied(std::size_t place) const { return places_[place].copied; }
    // The corner's depth notice (hidden while every level is on screen).
    QLabel* depthLabel() const noexcept;
    // The corner's angle unit.
    QLabel* angleLabel() const noexcept;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Over a stack deeper than the rows on screen, one level per wheel notch (a touchpad's
    // small steps add up); elsewhere the wheel is left to what holds the panel.
    void wheelEvent(QWheelEvent* event) override;

private:
    // The notice flag of one place. The generation changes whenever the place's stack row
    // ends, so pending copy steps of an ended row can tell and do nothing.
    struct Place {
        bool copied = false;
        std::uint64_t generation = 0;
    };

    void applyRows(const PanelRows& rows);
    void onRowDoubleClicked(std::size_t place);
    bool holdsRow(std::size_t place, std::uint64_t generation) const;
    void showNotice(std::size_t place, std::uint64_t generation);
    void endNotice(std::size_t place, std::uint64_t generation);
    void refreshRow(std::size_t place);
    void refreshDepth();
    // Puts the view at `offset` (already within range) and rebuilds the rows if it moved.
    void scrollTo(std::size_t offset);
    // The rows for the stored inputs at the current offset.
    PanelRows currentRows() const;
    // The accessible name and the marker after the offset or the rows on screen changed.
    void refreshScrollPosition();
    QRect markerArea() const;
    void placeAngle();
    void writeSystemClipboard(const QString& text, std::function<void(bool)> done);

    PanelRows rows_{};
    std::array<Place, PlaceCount> places_{};
    std::array<detail::PanelRowView*, PlaceCount> views_{};
    detail::CornerLabel* depth_ = nullptr;
    ValueStack stack_;
    NumberStyle style_;
    bool entering_ = false;
    std::size_t scroll_ = 0;
    // Whether the marker and the scrolled name are up, so rest costs nothing to keep.
    // Wheel angle not yet turned into a level, in eighths of a degree.
    int wheelRest_ = 0;
    int rowCount_ = panel::RowCount;
    QLabel* message_ = nullptr;
    detail::AngleUnitLabel* angle_ = nullptr;
    std::uint64_t messageGeneration_ = 0;
    ClipboardWriter clipboardWriter_;
    DelayRunner delayRunner_;
};

} // namespace orvane
