/*
 * Draws and lays out the settings sheet's pills, switches and close cross, and describes the
 * pills, their groups and the switches to accessibility clients. A group measures its pills
 * through their size hints, and one placement calculation serves both the height it asks for and
 * the geometry it sets. Accessibility actions go through click(), so they take the same path as a
 * tap. Selection of a pill is set from outside with setSelected(), while a switch flips its own
 * checked state when clicked.
 */
#include "app/sheet_controls.h"

#include "app/pill_layout.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>

namespace orvane {

namespace {

// Used both for placing pills and for the group's width hint; the two must agree, or a group given
// its hinted width would not fit its pills in one row.
constexpr int PillGap = 8;
constexpr int PillHeight = 34;

// A pill reads as a radio button of its group, checked while selected; its action is a tap.
class SegmentAccessible : public QAccessibleWidget {
public:
    explicit SegmentAccessible(SegmentButton* pill)
        : QAccessibleWidget(pill, QAccessible::RadioButton) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = pill()->isSelected();
        s.pressed = pill()->isDown();
        return s;
    }

    QStringList actionNames() const override {
        // Each name added here needs a branch in doAction(); the base class does not know that a
        // press means click().
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            pill()->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    // The cast holds because the constructor accepts nothing but a SegmentButton.
    SegmentButton* pill() const { return static_cast<SegmentButton*>(widget()); }
};

// A switch reads as a check box. Qt's own interface for a checkable button would flip it with
// toggle(), which emits no clicked(), so the setting would change on screen only.
class SwitchAccessible : public QAccessibleWidget {
public:
    explicit SwitchAccessible(ToggleSwitch* sw)
        : QAccessibleWidget(sw, QAccessible::CheckBox) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }

    QStringList actionNames() const override {
        // Both names end in the same click(), so a client may use either one and the switch flips
        // once.
        return QStringList{toggleAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == toggleAction() || action == pressAction()) {
            button()->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    ToggleSwitch* button() const { return static_cast<ToggleSwitch*>(widget()); }
};

// Qt calls this with a class name and the object, and owns the interface returned. Null passes the
// object on to other factories, which is what happens for CloseButton.
QAccessibleInterface* sheetAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(SegmentButton::staticMetaObject.className())) {
        if (auto* pill = qobject_cast<SegmentButton*>(object)) {
            return new SegmentAccessible(pill);
        }
    } else if (className == QLatin1String(ToggleSwitch::staticMetaObject.className())) {
        if (auto* sw = qobject_cast<ToggleSwitch*>(object)) {
            return new SwitchAccessible(sw);
        }
    } else if (className == QLatin1String(SegmentGroup::staticMetaObject.className())) {
        if (auto* group = qobject_cast<SegmentGroup*>(object)) {
            return new QAccessibleWidget(group, QAccessible::Grouping);
        }
    }
    return nullptr;
}

void installAccessibleFactory() {
    // The static's initialiser runs once per process, so the constructors can all call this and
    // the factory is still installed a single time.
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(sheetAccessibleFactory);
        return true;
    }();
}

} // namespace

SegmentButton::SegmentButton(const QString& label, QWidget* parent)
    : QAbstractButton(parent) {
    installAccessibleFactory();
    setText(label);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    setFont(f);
}

void SegmentButton::setSelected(bool selected) {
    // Setting the same value again neither repaints nor announces anything.
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    update();
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // The event's state marks which flags changed, not their new values, so checked is true
        // here on deselection too; clients read the value from SegmentAccessible::state().
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

QSize SegmentButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // A label 40 pixels wide gives 68; one 10 pixels wide would give 38 and is raised to 44.
    return {std::max(44, textWidth + 28), PillHeight};
}

QSize SegmentButton::minimumSizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Stays below sizeHint() for every label, which leaves room for narrowing: 40 pixels of text
    // give 54 here against 68 there.
    return {std::max(36, textWidth + 14), PillHeight};
}

SegmentGroup::SegmentGroup(const QString& settingName, QWidget* parent)
    : QWidget(parent) {
    installAccessibleFactory();
    setAccessibleName(settingName);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SegmentGroup::addPill(SegmentButton* pill) {
    // The group becomes the owner and deletes the pill with itself; pills_ holds plain pointers,
    // so a pill must live as long as its group.
    pill->setParent(this);
    pills_.push_back(pill);
    updateGeometry();
}

// Shared by heightForWidth() and resizeEvent(), so the height asked for always matches the rows
// really laid out at that width.
std::vector<QRect> SegmentGroup::places(int width) const {
    std::vector<QSize> natural;
    std::vector<int> minimum;
    for (const SegmentButton* p : pills_) {
        natural.push_back(p->sizeHint());
        minimum.push_back(p->minimumSizeHint().width());
    }
    return detail::placePills(natural, minimum, width, PillGap);
}

QSize SegmentGroup::sizeHint() const {
    int width = 0;
    for (const SegmentButton* p : pills_) {
        width += p->sizeHint().width();
    }
    // There is one gap fewer than pills: widths of 50, 60 and 70 give 180 + 16 = 196. Without the
    // check an empty group would ask for a width of -8.
    if (!pills_.empty()) {
        width += PillGap * static_cast<int>(pills_.size() - 1);
    }
    return {width, PillHeight};
}

QSize SegmentGroup::minimumSizeHint() const {
    int width = 0;
    for (const SegmentButton* p : pills_) {
        // The widest single pill is enough, since the others can wrap onto rows of their own.
        width = std::max(width, p->minimumSizeHint().width());
    }
    return {width, PillHeight};
}

int SegmentGroup::heightForWidth(int width) const {
    int bottom = 0;
    for (const QRect& r : places(width)) {
        // QRect::bottom() is the last row of pixels inside, hence the 1: a pill at y 42 and 34
        // high has bottom 75 and needs a height of 76. With no pills the result is 0.
        bottom = std::max(bottom, r.bottom() + 1);
    }
    return bottom;
}

void SegmentGroup::resizeEvent(QResizeEvent*) {
    const std::vector<QRect> rects = places(width());
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        // Relies on places() returning one rectangle per pill, in the order of pills_.
        pills_[i]->setGeometry(rects[i]);
    }
}

void SegmentButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards centres the 1-pixel pen on whole pixels, so the border stays sharp and
    // is not clipped at the widget's edge.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor::fromRgba(selected_ ? sheetcolors::Accent : sheetcolors::Border), 1.0));
    p.setBrush(QColor::fromRgba(selected_ ? sheetcolors::SelectedFill : sheetcolors::Fill));
    p.drawRoundedRect(face, 8, 8);
    p.setPen(QColor::fromRgba(selected_ ? sheetcolors::Accent : sheetcolors::Label));
    p.drawText(rect(), Qt::AlignCenter, text());
}

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent) {
    installAccessibleFactory();
    // Makes click() flip isChecked(), which painting and SwitchAccessible both read.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const {
    return {46, 28};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(3, 7, width() - 6, 14);
    const qreal knob = 20;
    // The thumb overhangs the track by 3 at either end: at a width of 46 the track spans 3 to 43,
    // and the thumb starts at 0 when off and at 26 when on, ending at 46.
    const qreal x = isChecked() ? track.right() - knob + 3 : track.left() - 3;
    // Centred on the height, whereas the track's top is fixed at 7; their centres meet at y 14
    // when the height is the hinted 28.
    const QRectF thumb(x, (height() - knob) / 2.0, knob, knob);

    QColor trackColor;
    QColor thumbColor;
    if (isChecked()) {
        trackColor = QColor::fromRgba(sheetcolors::Accent);
        trackColor.setAlphaF(0.5f);
        thumbColor = QColor::fromRgba(sheetcolors::Accent);
    } else {
        trackColor = palette().color(QPalette::Mid);
        thumbColor = palette().color(QPalette::Light);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    p.setBrush(thumbColor);
    p.setPen(QPen(palette().color(QPalette::Shadow), 0.5));
    p.drawEllipse(thumb);
}

CloseButton::CloseButton(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Close"));
    setFixedSize(24, 24);
}

void CloseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::WindowText), 2.0);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // In the fixed 24-pixel square the strokes run from 6 to 18, which leaves room for their round
    // caps.
    const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

} // namespace orvane
