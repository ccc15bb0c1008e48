#include "keypad/calc_button.h"

#include "keypad/haptics.h"
#include "keypad/key_faces.h"
#include "keypad/key_names.h"
#include "keypad/key_shortcuts.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleHints>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

constexpr int SplashGrowMs = 200;
constexpr int SplashFadeMs = 250;

QColor argb(std::uint32_t color) {
    return QColor::fromRgba(static_cast<QRgb>(color));
}

} // namespace

CalcButton::CalcButton(QWidget* parent)
    : QAbstractButton(parent)
    , longPressTimer_(new QTimer(this))
    , splashGrowth_(new QVariantAnimation(this))
    , splashFade_(new QVariantAnimation(this)) {
    // Tab and the arrows reach the keys, for keyboard and switch users; a click never gives a
    // key focus, so a pointer user never sees a focus ring. Space presses the focused key.
    setFocusPolicy(Qt::TabFocus);

    longPressTimer_->setSingleShot(true);
    connect(longPressTimer_, &QTimer::timeout, this, [this] { runLongPress(); });
    connect(this, &QAbstractButton::clicked, this, [this] { runTap(); });

    splashGrowth_->setStartValue(0.0);
    splashGrowth_->setEndValue(1.0);
    splashGrowth_->setDuration(SplashGrowMs);
    splashGrowth_->setEasingCurve(QEasingCurve::OutCubic);
    connect(splashGrowth_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        splashGrowthValue_ = v.toDouble();
        update();
    });
    splashFade_->setEndValue(0.0);
    splashFade_->setDuration(SplashFadeMs);
    connect(splashFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        splashOpacity_ = v.toDouble();
        update();
    });

    applyAcceptance();
}

CalcButton::~CalcButton() = default;

void CalcButton::setDefinition(const detail::BtnDef& def) {
    if (def.label == def_.label && def.style == def_.style) {
        return;
    }
    const bool labelChanged = def.label != def_.label;
    def_ = def;
    if (labelChanged) {
        labelDirty_ = true;
        setText(QString::fromUtf8(def_.label.data(), static_cast<qsizetype>(def_.label.size())));
        // Screen readers would spell "÷" or "⌫" oddly; they get the key's name in words.
        const std::string_view name = detail::keyName(def_.label);
        setAccessibleName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        const std::string_view shortcut = detail::keyShortcut(def_.label);
        setShortcut(QKeySequence::fromString(
            QString::fromUtf8(shortcut.data(), static_cast<qsizetype>(shortcut.size())),
            QKeySequence::PortableText));
        applyToolTip();
        applyDescription();
    }
    update();
}

void CalcButton::setFlags(const detail::KeyFlags& flags) {
    if (flags == flags_) {
        return;
    }
    flags_ = flags;
    applyAcceptance();
    applyDescription();
    update();
}

void CalcButton::setMemoryText(const std::string& text) {
    if (text == memoryText_) {
        return;
    }
    memoryText_ = text;
    applyToolTip();
    applyDescription();
}

void CalcButton::setLongPressEnabled(bool on) {
    longPressEnabled_ = on;
    if (!on) {
        longPressTimer_->stop();
    }
}

void CalcButton::setLightness(double t) {
    const double clamped = std::clamp(t, 0.0, 1.0);
    if (clamped == lightness_) {
        return;
    }
    lightness_ = clamped;
    update();
}

void CalcButton::setPageColor(std::uint32_t argb) {
    const std::uint32_t page = (argb >> 24) == 0xFF ? argb : 0u;
    if (page == pageColor_) {
        return;
    }
    pageColor_ = page;
    // The key covers its whole rectangle then, so a repaint of it needs nothing behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, page != 0);
    update();
}

void CalcButton::fillPage(QPainter& painter) const {
    if (pageColor_ != 0) {
        // A pixel past each edge: between device pixels, the key's share of the screen may
        // reach a little beyond its rectangle; the paint's clip keeps it to that share.
        painter.fillRect(QRectF(rect()).adjusted(-1, -1, 1, 1), argb(pageColor_));
    }
}

std::uint32_t CalcButton::shownFgColor() const noexcept {
    return detail::blendArgb(detail::fgColor(def_.style, flags_, Brightness::dark),
                             detail::fgColor(def_.style, flags_, Brightness::light), lightness_);
}

std::uint32_t CalcButton::shownBgColor() const noexcept {
    return detail::blendArgb(detail::bgColor(def_.style, flags_, Brightness::dark),
                             detail::bgColor(def_.style, flags_, Brightness::light), lightness_);
}

QSize CalcButton::sizeHint() const {
    return {64, 48};
}

QSize CalcButton::minimumSizeHint() const {
    return {16, 16};
}

QRectF CalcButton::faceRect() const {
    const qreal m = detail::outerMargin(def_.style);
    return QRectF(rect()).adjusted(m, m, -m, -m);
}

std::optional<detail::TileLook> CalcButton::tileFor(const QTransform& device, const QRectF& face,
                                                    qreal dpr) const {
    // On a page, and with the key's corner on a whole device pixel, the page, shadow and face
    // come as one opaque image: copied, not blended over a page painted first.
    const bool whole = dpr == std::floor(dpr) && device.dx() == std::floor(device.dx()) &&
                       device.dy() == std::floor(device.dy());
    if (pageColor_ == 0 || !whole || face.width() <= 0 || face.height() <= 0 ||
        (lightness_ != 0.0 && lightness_ != 1.0)) {
        return std::nullopt;
    }
    return detail::TileLook{size(), detail::placement(device, face), shownBgColor(), pageColor_,
                            dpr};
}

std::optional<detail::TileLook> CalcButton::nextTile() const {
    // How the window's backing store maps the key: its offset in the window, scaled to pixels.
    const qreal dpr = devicePixelRatioF();
    const QPointF offset = QPointF(mapTo(window(), QPoint(0, 0))) * dpr;
    return tileFor(QTransform(dpr, 0, 0, dpr, offset.x(), offset.y()), faceRect(), dpr);
}

QFont CalcButton::makeLabelFont() const {
    QFont f = font();
    f.setPixelSize(static_cast<int>(std::lround(detail::fontSize(def_.label))));
    f.setWeight(static_cast<QFont::Weight>(detail::LabelWeight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, detail::letterSpacing(def_.label));
    return f;
}

QSizeF CalcButton::labelSize() const {
    prepareLabel();
    return labelText_.size();
}

void CalcButton::prepareLabel() const {
    if (!labelDirty_) {
        return;
    }
    labelFont_ = makeLabelFont();
    labelText_.setText(text());
    labelText_.setTextFormat(Qt::PlainText);
    labelText_.prepare(QTransform(), labelFont_);
    labelDirty_ = false;
}

void CalcButton::paintLabel(QPainter& painter, const QRectF& face) const {
    painter.setFont(labelFont_);
    painter.setPen(argb(shownFgColor()));
    const QSizeF size = labelText_.size();
    painter.drawStaticText(face.center() - QPointF(size.width() / 2, size.height() / 2),
                           labelText_);
}

void CalcButton::paintEvent(QPaintEvent*) {
    const QRectF face = faceRect();
    if (face.width() <= 0 || face.height() <= 0) {
        return;
    }
    prepareLabel();
    QPainter painter(this);
    // A key that refuses taps is disabled as a widget, so it never shows touch feedback.
    const bool pressed = isEnabled() && isDown();
    const bool splashing = isEnabled() && splashOpacity_ > 0.0 && splashGrowthValue_ > 0.0;
    const bool settled = lightness_ == 0.0 || lightness_ == 1.0;
    QPainterPath facePath;
    if (pressed || splashing || !settled) {
        facePath.addRoundedRect(face, detail::FaceRadius, detail::FaceRadius);
    }
    const qreal dpr = devicePixelRatioF();
    if (settled) {
        const QTransform device = painter.deviceTransform();
        const std::optional<detail::TileLook> look = tileFor(device, face, dpr);
        const bool tile = look.has_value();
        const detail::Placement place = tile ? look->place : detail::placement(device, face);
        const std::uint32_t color = tile ? look->faceColor : shownBgColor();
        // The shared image's name is built only when the key's look or place changes.
        const Base wanted{place.face, size(), color, tile ? pageColor_ : 0u, dpr, {}};
        if (base_.pixmap.isNull() || !base_.sameAs(wanted)) {
            base_ = wanted;
            base_.pixmap = tile ? detail::keyTile(*look) : detail::keyBase(place.face, color, dpr);
        }
        if (tile) {
            painter.drawPixmap(QPointF(0, 0), base_.pixmap);
        } else {
            fillPage(painter);
            painter.drawPixmap(place.at, base_.pixmap);
        }
        painter.setRenderHint(QPainter::Antialiasing);
    } else {
        // Mid theme change: every frame has new colours, so caching them would only cost.
        fillPage(painter);
        detail::drawKeyBase(painter, face, facePath, shownBgColor(), dpr);
    }
    if (pressed) {
        painter.fillPath(facePath, argb(detail::HighlightColor));
    }
    if (splashing) {
        QColor splash = argb(detail::SplashColor);
        splash.setAlphaF(splash.alphaF() * splashOpacity_);
        const QPointF far(splashCenter_.x() < face.center().x() ? face.right() : face.left(),
                          splashCenter_.y() < face.center().y() ? face.bottom() : face.top());
        const qreal reach = std::hypot(far.x() - splashCenter_.x(), far.y() - splashCenter_.y());
        const qreal radius = reach * splashGrowthValue_;
        painter.save();
        painter.setClipPath(facePath);
        painter.setPen(Qt::NoPen);
        painter.setBrush(splash);
        painter.drawEllipse(splashCenter_, radius, radius);
        painter.restore();
    }
    paintLabel(painter, face);
}

bool CalcButton::event(QEvent* event) {
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        // Styles mark buttons as see-through when they polish them; a key on a page is not.
        const bool handled = QAbstractButton::event(event);
        setAttribute(Qt::WA_OpaquePaintEvent, pageColor_ != 0);
        return handled;
    }
    if (event->type() == QEvent::Shortcut) {
        // At once, not after the base class's 100 ms pressed look: a key must not lag.
        click();
        return true;
    }
    return QAbstractButton::event(event);
}

void CalcButton::mousePressEvent(QMouseEvent* event) {
    QAbstractButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !isDown()) {
        return;
    }
    longPressed_ = false;
    startSplash(event->position());
    if (longPressEnabled_) {
        longPressTimer_->start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    }
}

void CalcButton::mouseMoveEvent(QMouseEvent* event) {
    if (longPressed_) {
        // The press is spent; moving back over the key must not re-arm a tap.
        event->accept();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
    if (!isDown()) {
        longPressTimer_->stop();
    }
}

void CalcButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        longPressTimer_->stop();
        fadeSplash();
        if (longPressed_) {
            longPressed_ = false;
            // Not down any more, so the base class ends the press without a click.
            setDown(false);
        }
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void CalcButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        labelDirty_ = true;
    }
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        longPressTimer_->stop();
        longPressed_ = false;
        splashGrowth_->stop();
        splashFade_->stop();
        splashOpacity_ = 0.0;
    }
    QAbstractButton::changeEvent(event);
}

void CalcButton::runTap() {
    // The enabled state is the acceptance rule; it is read again here because a click that
    // accessibility started lands later, after the key may have been disabled.
    if (!isEnabled()) {
        return;
    }
    if (hapticEnabled_ && haptics_ != nullptr) {
        haptics_->lightImpact();
    }
    emit tapped(def_.label);
}

void CalcButton::runLongPress() {
    longPressed_ = true;
    setDown(false);
    fadeSplash();
    emit longPressed();
}

void CalcButton::startSplash(QPointF center) {
    splashCenter_ = center;
    splashFade_->stop();
    splashOpacity_ = 1.0;
    splashGrowthValue_ = 0.0;
    splashGrowth_->stop();
    splashGrowth_->start();
}

void CalcButton::fadeSplash() {
    if (splashOpacity_ <= 0.0 || splashFade_->state() == QAbstractAnimation::Running) {
        return;
    }
    splashFade_->setStartValue(splashOpacity_);
    splashFade_->start();
}

void CalcButton::applyAcceptance() {
    setEnabled(detail::acceptsTaps(flags_));
}

void CalcButton::applyToolTip() {
    setToolTip(QString::fromStdString(detail::keyToolTip(def_.label, memoryText_)));
}

void CalcButton::applyDescription() {
    const QString text =
        QString::fromStdString(detail::keyDescription(def_.label, flags_, memoryText_));
    // Every change notifies accessibility clients, so only real changes are set.
    if (text != accessibleDescription()) {
        setAccessibleDescription(text);
    }
}

} // namespace orvane
