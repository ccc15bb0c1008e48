/*
 * Builds the keys from row definitions, keeps them as child widgets in row order, and turns taps
 * on them, key events and holds into signals, focus moves and two overlays. The constructor makes
 * and connects the keys once; later input changes only rewrite what those same widgets show, so
 * row lengths must stay fixed. Label sizes feed the row minimums, which together with the floor
 * set from outside decide the row edges used on layout. Key focus passes through the event filter,
 * which shows or hides the ring, while press, release and long press on AC drive the hold bar.
 */
#include "keypad/button_grid.h"

#include "engine/key_labels.h"
#include "keypad/calc_button.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleHints>
#include <QVariantAnimation>

#include <algorithm>

namespace orvane {

namespace {

constexpr int HoldBarHeight = 3;

// A picture over the keys that never takes the pointer or focus, drawn in the keys' accent
// colour for the theme's lightness.
class KeypadOverlay : public QWidget {
public:
    explicit KeypadOverlay(QWidget* parent)
        : QWidget(parent) {
        // Clicks that land on the overlay reach the key beneath it; without this a visible ring
        // would block the key it surrounds.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // An explicit hide keeps the overlay hidden when the grid is shown, since Qt shows only
        // those children that were not hidden themselves.
        hide();
    }
    void setLightness(double t) {
        lightness_ = t;
        update();
    }

protected:
    QColor accent() const {
        return QColor::fromRgba(
            detail::blendArgb(detail::FocusRingDark, detail::FocusRingLight, lightness_));
    }

private:
    double lightness_ = 0.0;
};

// Around the focused key, over it: a ring, drawn in both themes.
class FocusRing : public KeypadOverlay {
public:
    using KeypadOverlay::KeypadOverlay;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(accent(), detail::FocusRingWidth));
        p.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so half its width would fall outside the widget and be
        // clipped. Dividing by 2.0 keeps the half of an odd width: a pen 3 wide needs an inset of
        // 1.5.
        const qreal inset = detail::FocusRingWidth / 2.0;
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                          detail::FaceRadius + 2, detail::FaceRadius + 2);
    }
};

// Over AC while it is held: a bar filling along the bottom of its face, so that the settings
// the hold opens, and the clearing that an early release does, come as no surprise.
class HoldProgress : public KeypadOverlay {
public:
    explicit HoldProgress(QWidget* parent)
        : KeypadOverlay(parent)
        , fill_(new QVariantAnimation(this)) {
        // Both ends are doubles so that the animation interpolates fractions between them; integer
        // ends would give no steps in between.
        fill_->setStartValue(0.0);
        fill_->setEndValue(1.0);
        connect(fill_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            progress_ = v.toDouble();
            update();
        });
    }
    // Starts filling over `ms` milliseconds.
    void start(int ms) {
        // A new press restarts the fill from the beginning even if the last one is still running.
        // The duration is at least 1 ms because Qt rejects a negative one and a zero one would
        // finish at once.
        fill_->stop();
        fill_->setDuration(std::max(ms, 1));
        // Reset before showing, so that the first paint does not flash the length left by the
        // previous hold.
        progress_ = 0.0;
        show();
        raise();
        fill_->start();
    }
    void stop() {
        fill_->stop();
        hide();
    }
    double progress() const noexcept { return progress_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The widget spans the full track and only the painted part grows: at 0.25 a track 80 wide
        // is filled for 20.
        p.fillRect(QRectF(0, 0, width() * progress_, height()), accent());
    }

private:
    QVariantAnimation* fill_;
    double progress_ = 0.0;
};

} // namespace

ButtonGrid::ButtonGrid(Haptics* haptics, QWidget* parent, keys::Panel panel)
    : QWidget(parent)
    , panel_(panel) {
    setAccessibleName(panel_ == keys::Panel::keypad ? QStringLiteral("Keypad")
                                                    : QStringLiteral("Functions"));
    const auto defs = detail::keyRows(panel_, inputs_.storeMode);
    for (std::size_t r = 0; r < detail::RowCount; ++r) {
        rows_[r].reserve(defs[r].size());
        for (const detail::BtnDef& def : defs[r]) {
            // The grid is the Qt parent and deletes the keys; rows_ only refers to them.
            auto* key = new CalcButton(this);
            key->setDefinition(def);
            key->setHaptics(haptics);
            connect(key, &CalcButton::tapped, this, &ButtonGrid::keyPressed);
            key->installEventFilter(this);
            if (def.label == keys::AllClear) {
                key->setLongPressEnabled(true);
                connect(key, &CalcButton::longPressed, this, &ButtonGrid::settingsRequested);
                // The handlers read hold_ when they run, not when connected, so it may be created
                // after this loop. The bar is placed on press, when the key has its current
                // geometry.
                connect(key, &QAbstractButton::pressed, this, [this] {
                    placeHoldProgress();
                    static_cast<HoldProgress*>(hold_)->start(
                        QGuiApplication::styleHints()->mousePressAndHoldInterval());
                });
                connect(key, &QAbstractButton::released, this,
                        [this] { static_cast<HoldProgress*>(hold_)->stop(); });
                // A long press fires while the key is still down, so the bar goes away then; the
                // later release stops it again without effect.
                connect(key, &CalcButton::longPressed, this,
                        [this] { static_cast<HoldProgress*>(hold_)->stop(); });
            }
            rows_[r].push_back(key);
        }
    }
    // Created after the keys, so both overlays start above them in the stacking order.
    ring_ = new FocusRing(this);
    hold_ = new HoldProgress(this);
    setInputs(inputs_);
    measureKeys();
}

ButtonGrid::~ButtonGrid() = default;

void ButtonGrid::setHapticEnabled(bool on) {
    for (const auto& row : rows_) {
        for (CalcButton* key : row) {
            key->setHapticEnabled(on);
        }
    }
}

void ButtonGrid::setInputs(const GridInputs& inputs) {
    inputs_ = inputs;
    const auto defs = detail::keyRows(panel_, inputs_.storeMode);
    for (std::size_t r = 0; r < detail::RowCount; ++r) {
        // The bound is the number of keys built, so the definitions for either store mode must
        // have at least that many entries in the row. Connections stay with the widget, whatever
        // definition it is given here.
        for (std::size_t c = 0; c < rows_[r].size(); ++c) {
            const detail::BtnDef& def = defs[r][c];
            rows_[r][c]->setDefinition(def);
            rows_[r][c]->setFlags(detail::keyFlags(def.id, inputs_));
            if (const auto index = keys::memoryIndex(def.id)) {
                rows_[r][c]->setMemoryText(inputs_.memoryTexts[*index]);
            }
        }
    }
}

void ButtonGrid::setLightness(double t) {
    // The header holds the overlays as plain QWidget pointers because their classes are local to
    // this source; the casts rely on the constructor's having made them.
    static_cast<KeypadOverlay*>(ring_)->setLightness(t);
    static_cast<KeypadOverlay*>(hold_)->setLightness(t);
    for (const auto& row : rows_) {
        for (CalcButton* key : row) {
            key->setLightness(t);
        }
    }
}

void ButtonGrid::setPageColor(std::uint32_t argb) {
    for (const auto& row : rows_) {
        for (CalcButton* key : row) {
            key->setPageColor(argb);
        }
    }
}

CalcButton* ButtonGrid::button(std::string_view label) const {
    for (const auto& row : rows_) {
        for (CalcButton* key : row) {
            if (key->definition().label == label) {
                return key;
            }
        }
    }
    return nullptr;
}

QSize ButtonGrid::sizeHint() const {
    return {panel_ == keys::Panel::keypad ? 360 : 270, 480};
}

QSize ButtonGrid::minimumSizeHint() const {
    return {minimumWidth_, detail::minimumKeypadHeight(layoutMinimums())};
}

void ButtonGrid::setRowFloor(const detail::RowHeights& floor) {
    if (floor == rowFloor_) {
        return;
    }
    rowFloor_ = floor;
    // The floor is part of the minimum height, so a surrounding layout must ask for it again.
    // Laying out directly is also needed, because the grid's own size may not change and then no
    // resize event comes.
    updateGeometry();
    layoutKeys();
}

detail::RowHeights ButtonGrid::layoutMinimums() const {
    // The floor is combined in a copy, leaving rowMinimums_ as this grid's own need, so a smaller
    // floor later lets the rows shrink again. A row needing 40 with a floor of 48 gets 48.
    detail::RowHeights least = rowMinimums_;
    for (std::size_t r = 0; r < detail::RowCount; ++r) {
        least[r] = std::max(least[r], rowFloor_[r]);
    }
    return least;
}

void ButtonGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutKeys();
}

void ButtonGrid::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureKeys();
    }
}

void ButtonGrid::measureKeys() {
    detail::RowHeights heights{};
    int width = 0;
    for (std::size_t r = 0; r < detail::RowCount; ++r) {
        int keyWidth = 0;
        for (const CalcButton* key : rows_[r]) {
            const QSizeF label = key->labelSize();
            const detail::BtnStyle style = key->definition().style;
            keyWidth = std::max(keyWidth, detail::keyMinimumWidth(label.width(), style));
            heights[r] = std::max(heights[r], detail::keyMinimumHeight(label.height(), style));
        }
        // Keys share a row equally, so the widest label sets every key's width.
        width = std::max(width, keyWidth * static_cast<int>(rows_[r].size()));
    }
    if (heights == rowMinimums_ && width == minimumWidth_) {
        return;
    }
    rowMinimums_ = heights;
    minimumWidth_ = width;
    updateGeometry();
    layoutKeys();
}

void ButtonGrid::moveFocus(const CalcButton* from, int key) {
    // The nearest key whose centre lies that way, favouring keys straight along the line.
    const QPoint start = from->geometry().center();
    CalcButton* best = nullptr;
    long long bestCost = 0;
    for (const auto& row : rows_) {
        for (CalcButton* candidate : row) {
            const QPoint d = candidate->geometry().center() - start;
            const int along = key == Qt::Key_Left    ? -d.x()
                              : key == Qt::Key_Right ? d.x()
                              : key == Qt::Key_Up    ? -d.y()
                                                     : d.y();
            const int across = key == Qt::Key_Left || key == Qt::Key_Right ? d.y() : d.x();
            // This drops the starting key itself, keys level with it across the direction of
            // travel, and disabled keys. If nothing remains, the focus stays where it is.
            if (along <= 0 || !candidate->isEnabled()) {
                continue;
            }
            // Sideways distance counts four times. Going right, a key 100 away in line costs
            // 10000, while one 60 right and 50 down costs 3600 + 10000 = 13600 and loses. Widening
            // before multiplying avoids int overflow, and a tie keeps the earlier key in row
            // order.
            const long long cost = static_cast<long long>(along) * along +
                                   4LL * static_cast<long long>(across) * across;
            if (best == nullptr || cost < bestCost) {
                best = candidate;
                bestCost = cost;
            }
        }
    }
    if (best != nullptr) {
        // The Tab reason matters: the event filter shows the ring for it, but would clear focus
        // that arrived for another reason.
        best->setFocus(Qt::TabFocusReason);
    }
}

bool ButtonGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // The arrows move by place on the keypad, not along the tab order as buttons would.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
            key == Qt::Key_Down) {
            // The cast holds because the filter is installed on the keys alone. The arrow is
            // consumed even when no key lies that way, so the button's own arrow handling never
            // runs.
            moveFocus(static_cast<CalcButton*>(watched), key);
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            placeRing();
            ring_->show();
            ring_->raise();
        } else {
            // Only the keyboard puts a key in focus: focus that comes with the window would
            // let Space press a key nobody chose, with no ring to show it.
            static_cast<QWidget*>(watched)->clearFocus();
        }
    } else if (event->type() == QEvent::FocusOut) {
        ring_->hide();
    }
    return QWidget::eventFilter(watched, event);
}

double ButtonGrid::holdProgress() const {
    const auto* hold = static_cast<const HoldProgress*>(hold_);
    // Stopping leaves the last progress value in place, so visibility decides whether a hold is
    // under way.
    return hold->isVisible() ? hold->progress() : 0.0;
}

void ButtonGrid::placeHoldProgress() {
    // A strip along the bottom of AC's face.
    if (const CalcButton* ac = button(keys::AllClear)) {
        const QRect key = ac->geometry();
        const int inset = static_cast<int>(detail::FaceRadius);
        // QRect::bottom() is the last row inside the key, hence the + 1. With a key from 0 to 59
        // and an inset of 8, the bar starts at 49 and ends just before 52. The width is clamped
        // for keys narrower than two insets.
        hold_->setGeometry(key.left() + inset, key.bottom() - inset + 1 - HoldBarHeight,
                           std::max(0, key.width() - 2 * inset), HoldBarHeight);
    }
}

void ButtonGrid::placeRing() {
    if (const QWidget* key = focusWidget(); key != nullptr && key->parentWidget() == this) {
        ring_->setGeometry(key->geometry());
    }
}

void ButtonGrid::layoutKeys() {
    const int w = width();
    const detail::RowEdges edges = detail::rowEdges(height(), layoutMinimums());
    for (std::size_t r = 0; r < detail::RowCount; ++r) {
        const int top = edges[r];
        const int bottom = edges[r + 1];
        const std::size_t count = rows_[r].size();
        for (std::size_t c = 0; c < count; ++c) {
            const int left = detail::columnEdge(w, c, count);
            // A key's right edge is computed exactly as its neighbour's left edge, so rounding
            // leaves neither gaps nor overlaps when the width does not divide evenly.
            const int right = detail::columnEdge(w, c + 1, count);
            rows_[r][c]->setGeometry(left, top, right - left, bottom - top);
        }
    }
    // The focused key may have just moved, and the ring has to follow it.
    placeRing();
}

} // namespace orvane
