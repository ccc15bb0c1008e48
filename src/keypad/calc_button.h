#pragma once

#include "keypad/key_faces.h"
#include "keypad/key_rules.h"

#include <QAbstractButton>
#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QStaticText>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QPainter;
class QTimer;
class QTransform;
class QVariantAnimation;

namespace orvane {

class Haptics;

// One key of the keypad. It paints itself from its definition, flags and theme lightness,
// decides whether it takes taps, and on an accepted tap requests a light haptic impact
// (when enabled) before it emits tapped(). Its QWidget enabled state is "takes taps":
// a key that refuses taps shows no highlight or splash, sends nothing, and reads as
// unavailable to a screen reader, whose Press action is an ordinary tap. Setters that change
// nothing do not repaint.
class CalcButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CalcButton(QWidget* parent = nullptr);
    ~CalcButton() override;

    // The label and the style. The label also gives the key's spoken name, its tooltip and its
    // keyboard shortcut, if it has one (a shortcut taps the key at once, under the same
    // refusal rules as a pointer).
    void setDefinition(const detail::BtnDef& def);
    const detail::BtnDef& definition() const noexcept { return def_; }

    // Sets storeTarget, clearTarget, memoryEmpty and disabled at once; a memory key's
    // accessible description follows them. Disabled dims the label and the key refuses taps.
    void setFlags(const detail::KeyFlags& flags);
    const detail::KeyFlags& flags() const noexcept { return flags_; }
    // A memory key's register as the display shows it (empty for an empty register); its
    // tooltip and accessible description give it.
    void setMemoryText(const std::string& text);

    // Whether an accepted tap requests a haptic impact from `haptics` (which may be null;
    // it must outlive the key).
    void setHaptics(Haptics* haptics) noexcept { haptics_ = haptics; }
    void setHapticEnabled(bool on) noexcept { hapticEnabled_ = on; }

    // With long presses on, holding the key for the platform's press-and-hold interval emits
    // longPressed(), and the release that ends such a press is not a tap. A key that refuses
    // taps gets no presses at all (AC, the one key with a long press, never refuses).
    void setLongPressEnabled(bool on);

    // The theme's lightness from 0 (dark) to 1 (light); colours in between are blended.
    void setLightness(double t);

    // The opaque colour (0xFFRRGGBB) of the page the key stands on, or 0 for none. With one, the
    // key paints its whole rectangle, so a change of the key repaints nothing behind it.
    void setPageColor(std::uint32_t argb);
    double lightness() const noexcept { return lightness_; }

    // The colours shown now (0xAARRGGBB), from the rules and the lightness.
    std::uint32_t shownFgColor() const noexcept;
    std::uint32_t shownBgColor() const noexcept;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The label's line as it is drawn (its advance by ascent plus descent), in logical pixels.
    QSizeF labelSize() const;
    // The image of the whole key on its page that its next paint draws, from its place in its
    // window as laid out now; none where it draws the key otherwise (no page, a corner between
    // device pixels, a theme change under way).
    std::optional<detail::TileLook> nextTile() const;

signals:
    // After the haptic request, on every accepted tap; the label is the key's own.
    void tapped(std::string_view label);
    void longPressed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void runTap();
    void runLongPress();
    void startSplash(QPointF center);
    void fadeSplash();
    void applyAcceptance();
    void applyDescription();
    void applyToolTip();
    QRectF faceRect() const;
    // The tile drawn by a paint with this device transform, face and pixel ratio, if it draws
    // one.
    std::optional<detail::TileLook> tileFor(const QTransform& device, const QRectF& face,
                                            qreal dpr) const;
    QFont makeLabelFont() const;
    // Lays the label out again when its text or font changed since the last time.
    void prepareLabel() const;
    // The label centred on the face at `face`, in its current colour.
    void paintLabel(QPainter& painter, const QRectF& face) const;

    detail::BtnDef def_;
    detail::KeyFlags flags_;
    std::string memoryText_;
    // The label laid out once per definition or font, for the grid's measure and every paint.
    mutable QFont labelFont_;
    mutable QStaticText labelText_;
    mutable bool labelDirty_ = true;
    double lightness_ = 0.0;
    std::uint32_t pageColor_ = 0;
    // The shared image last drawn (shadow and face, or the whole key on its page), and what
    // it was looked up by.
    struct Base {
        QRectF face;
        QSize size;
        std::uint32_t color = 0;
        std::uint32_t page = 0; // 0: shadow and face only
        qreal dpr = 0;
        QPixmap pixmap;
        bool sameAs(const Base& o) const {
            return face == o.face && size == o.size && color == o.color && page == o.page &&
                   dpr == o.dpr;
        }
    };
    // Fills the key's rectangle with its page colour, if it has one.
    void fillPage(QPainter& painter) const;
    Base base_;
    Haptics* haptics_ = nullptr;
    bool hapticEnabled_ = false;
    bool longPressEnabled_ = false;
    QTimer* longPressTimer_ = nullptr;
    bool longPressed_ = false;
    QVariantAnimation* splashGrowth_ = nullptr;
    QVariantAnimation* splashFade_ = nullptr;
    QPointF splashCenter_;
    double splashGrowthValue_ = 0.0;
    double splashOpacity_ = 0.0;
};

} // namespace orvane
