#pragma once

#include "keypad/key_rules.h"

#include <QAbstractButton>
#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QStaticText>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class QTimer;
class QVariantAnimation;

namespace orvane {

class Haptics;

// One key of the keypad. It paints itself from its definition, flags and theme lightness,
// decides whether it takes taps, and on an accepted tap requests a light haptic impact
// (when enabled) before it runs its tap action. Its QWidget enabled state is "takes taps":
// a key that refuses taps shows no highlight or splash, sends nothing, and reads as
// unavailable to a screen reader, whose Press action is an ordinary tap. Setters that change
// nothing do not repaint.
class CalcButton : public QAbstractButton {
public:
    explicit CalcButton(QWidget* parent = nullptr);
    ~CalcButton() override;

    // The label and the style. The label also gives the key's spoken name and its tooltip.
    void setDefinition(const detail::BtnDef& def);
    const detail::BtnDef& definition() const noexcept { return def_; }

    // Sets storeTarget, clearTarget, memoryEmpty and disabled at once; a memory key's
    // accessible description follows them.
    void setFlags(const detail::KeyFlags& flags);
    const detail::KeyFlags& flags() const noexcept { return flags_; }
    void setStoreTarget(bool on);
    void setClearTarget(bool on);
    void setMemoryEmpty(bool on);
    // Dims the label; the key then refuses taps. (QWidget::setDisabled is a different thing.)
    void setKeyDisabled(bool on);

    // Whether an accepted tap requests a haptic impact from `haptics` (which may be null;
    // it must outlive the key).
    void setHaptics(Haptics* haptics) noexcept { haptics_ = haptics; }
    void setHapticEnabled(bool on) noexcept { hapticEnabled_ = on; }

    // Runs after the haptic request on every accepted tap.
    void setOnTap(std::function<void()> action);
    // Runs when the key is held for the platform's press-and-hold interval; the release that
    // ends such a press is not a tap. An empty action turns long presses off. A key that
    // refuses taps gets no presses at all (AC, the one key with a long press, never refuses).
    void setOnLongPress(std::function<void()> action);

    // The theme's lightness from 0 (dark) to 1 (light); colours in between are blended.
    void setLightness(double t);
    double lightness() const noexcept { return lightness_; }

    // The colours shown now (0xAARRGGBB), from the rules and the lightness.
    std::uint32_t shownFgColor() const noexcept;
    std::uint32_t shownBgColor() const noexcept;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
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
    QRectF faceRect() const;
    void prepareLabel();
    const QPixmap& settledLook(QSizeF face, QPoint at);

    detail::BtnDef def_;
    detail::KeyFlags flags_;
    // The label laid out once per definition or font, not on every paint.
    QFont labelFont_;
    QStaticText labelText_;
    bool labelDirty_ = true;
    // The whole key in a settled theme (shadow, face and label), for the last two looks it
    // had: a key mostly flips between two (enabled and disabled, armed and not), and each
    // repaint is then a single copy.
    struct SettledLook {
        QPixmap pixmap;
        QSizeF face;
        QPointF labelAt;
        std::uint32_t bg = 0;
        std::uint32_t fg = 0;
        qreal ratio = 0;
    };
    std::array<SettledLook, 2> settled_;
    std::size_t settledNext_ = 0;
    double lightness_ = 0.0;
    Haptics* haptics_ = nullptr;
    bool hapticEnabled_ = false;
    std::function<void()> onTap_;
    std::function<void()> onLongPress_;
    QTimer* longPressTimer_ = nullptr;
    bool longPressed_ = false;
    QVariantAnimation* splashGrowth_ = nullptr;
    QVariantAnimation* splashFade_ = nullptr;
    QPointF splashCenter_;
    double splashGrowthValue_ = 0.0;
    double splashOpacity_ = 0.0;
};

} // namespace orvane
