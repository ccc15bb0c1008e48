#include "app/settings_sheet.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace orvane {

namespace {

constexpr int PanelMaxWidth = 640;
constexpr int PanelCornerRadius = 16;
constexpr int TopGap = 48; // the backdrop stays visible above a sheet that fills the window
constexpr int BackdropAlpha = 0x8A;
constexpr int OpenMs = 250;
constexpr int CloseMs = 200;
constexpr int PillGap = 8;
constexpr int PillHeight = 34;

// The close control: the cross itself is the whole target.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Close"));
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::WindowText), 2.0);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    }
};

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    return label;
}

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
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(sheetAccessibleFactory);
        return true;
    }();
}

} // namespace

namespace detail {

std::vector<QRect> placePills(std::span<const QSize> natural, std::span<const int> minimum,
                              int width, int gap) {
    const std::size_t n = natural.size();
    std::vector<QRect> out;
    out.reserve(n);
    if (n == 0) {
        return out;
    }
    const int gaps = gap * static_cast<int>(n - 1);
    int naturalSum = 0;
    int minimumSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        naturalSum += natural[i].width();
        minimumSum += std::min(minimum[i], natural[i].width());
    }

    if (minimumSum + gaps <= width) {
        // One line: natural widths, or each narrowed by the same share of its slack.
        const int spare = std::min(naturalSum, width - gaps) - minimumSum;
        const int slack = naturalSum - minimumSum;
        int x = 0;
        int given = 0;
        int slackSoFar = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const int least = std::min(minimum[i], natural[i].width());
            slackSoFar += natural[i].width() - least;
            // Rounded on the running total, so the widths add up exactly to what there is.
            const int upTo =
                slack == 0 ? 0 : static_cast<int>(std::int64_t{spare} * slackSoFar / slack);
            const int w = least + upTo - given;
            given = upTo;
            out.emplace_back(x, 0, w, natural[i].height());
            x += w + gap;
        }
        return out;
    }

    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int w = std::min(natural[i].width(), width);
        if (x > 0 && x + w > width) {
            x = 0;
            y += lineHeight + gap;
            lineHeight = 0;
        }
        out.emplace_back(x, y, w, natural[i].height());
        x += w + gap;
        lineHeight = std::max(lineHeight, natural[i].height());
    }
    return out;
}

} // namespace detail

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
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    update();
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

QSize SegmentButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {std::max(44, textWidth + 28), PillHeight};
}

QSize SegmentButton::minimumSizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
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
    pill->setParent(this);
    pills_.push_back(pill);
    updateGeometry();
}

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
    if (!pills_.empty()) {
        width += PillGap * static_cast<int>(pills_.size() - 1);
    }
    return {width, PillHeight};
}

QSize SegmentGroup::minimumSizeHint() const {
    int width = 0;
    for (const SegmentButton* p : pills_) {
        width = std::max(width, p->minimumSizeHint().width());
    }
    return {width, PillHeight};
}

int SegmentGroup::heightForWidth(int width) const {
    int bottom = 0;
    for (const QRect& r : places(width)) {
        bottom = std::max(bottom, r.bottom() + 1);
    }
    return bottom;
}

void SegmentGroup::resizeEvent(QResizeEvent*) {
    const std::vector<QRect> rects = places(width());
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        pills_[i]->setGeometry(rects[i]);
    }
}

void SegmentButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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
    const qreal x = isChecked() ? track.right() - knob + 3 : track.left() - 3;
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

SettingsSheet::SettingsSheet(const Settings& values, SettingsChanged onChanged, QWidget* parent)
    : QWidget(parent)
    , values_(values)
    , onChanged_(std::move(onChanged)) {
    setAttribute(Qt::WA_DeleteOnClose);
    hide();

    panel_ = new QWidget(this);
    panel_->setAutoFillBackground(false);
    panel_->setAccessibleName(QStringLiteral("Settings"));
    scroll_ = new QScrollArea(panel_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(buildContent());
    scroll_->widget()->setAutoFillBackground(false);

    slide_ = new QVariantAnimation(this);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { placePanel(v.toDouble()); });
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        if (closing_) {
            emit dismissed();
            close();
        }
    });

    parent->installEventFilter(this);
}

QWidget* SettingsSheet::buildContent() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 14, 20, 24);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* header = new QHBoxLayout;
    header->addWidget(textLabel(QStringLiteral("Settings"), 20, QFont::DemiBold, content));
    header->addStretch(1);
    auto* closeButton = new CloseButton(content);
    closeButton_ = closeButton;
    connect(closeButton, &QAbstractButton::clicked, this, &SettingsSheet::dismiss);
    header->addWidget(closeButton);
    column->addLayout(header);

    auto section = [&](const QString& title) {
        column->addSpacing(20);
        column->addWidget(textLabel(title, 13, QFont::DemiBold, content));
        column->addSpacing(8);
    };
    auto switchRow = [&](const QString& title, bool on, auto onChange) {
        column->addSpacing(16);
        auto* row = new QHBoxLayout;
        row->addWidget(textLabel(title, 15, QFont::Normal, content));
        row->addStretch(1);
        auto* sw = new ToggleSwitch(content);
        sw->setChecked(on);
        sw->setAccessibleName(title);
        connect(sw, &QAbstractButton::clicked, this, onChange);
        row->addWidget(sw);
        column->addLayout(row);
        return sw;
    };

    section(QStringLiteral("Decimal Places"));
    addPillRow(column, Row::decimalPlaces,
               {{QStringLiteral("Auto"), -1},
                {QStringLiteral("0"), 0},
                {QStringLiteral("2"), 2},
                {QStringLiteral("4"), 4},
                {QStringLiteral("8"), 8}});

    column->addSpacing(4);
    thousandsSwitch_ =
        switchRow(QStringLiteral("Thousands Separator"), values_.thousandsSep, [this](bool on) {
            values_.thousandsSep = on;
            notify(Setting::thousandsSep);
        });
    hapticSwitch_ =
        switchRow(QStringLiteral("Haptic Touch"), values_.hapticEnabled, [this](bool on) {
            values_.hapticEnabled = on;
            notify(Setting::hapticEnabled);
        });

    section(QStringLiteral("Display Mode"));
    addPillRow(column, Row::themeMode,
               {{QStringLiteral("Dark"), static_cast<std::int64_t>(ThemeSetting::dark)},
                {QStringLiteral("Light"), static_cast<std::int64_t>(ThemeSetting::light)},
                {QStringLiteral("System"), static_cast<std::int64_t>(ThemeSetting::system)}});

    section(QStringLiteral("Undo Memory Limit"));
    addPillRow(column, Row::undoLimit,
               {{QStringLiteral("\u221E"), 0},
                {QStringLiteral("5"), 5},
                {QStringLiteral("10"), 10},
                {QStringLiteral("20"), 20}});
    return content;
}

void SettingsSheet::addPillRow(QVBoxLayout* layout, Row row,
                               const std::vector<std::pair<QString, std::int64_t>>& choices) {
    static const std::array<QString, 3> rowNames = {QStringLiteral("Decimal places"),
                                                    QStringLiteral("Display mode"),
                                                    QStringLiteral("Undo memory limit")};
    auto* group = new SegmentGroup(rowNames[static_cast<std::size_t>(row)], layout->parentWidget());
    for (const auto& [label, value] : choices) {
        auto* button = new SegmentButton(label, group);
        // The group says which setting; the pill says only its choice, in words.
        button->setAccessibleName(label == QStringLiteral("\u221E") ? QStringLiteral("Unlimited")
                                                                    : label);
        group->addPill(button);
        pills_.push_back({row, value, button});
        const Pill pill = pills_.back();
        connect(button, &QAbstractButton::clicked, this, [this, pill] { onPill(pill); });
    }
    layout->addWidget(group);
    showSelection(row);
}

std::int64_t SettingsSheet::copyOf(Row row) const {
    switch (row) {
    case Row::decimalPlaces:
        return values_.decimalPlaces;
    case Row::themeMode:
        return static_cast<std::int64_t>(values_.themeMode);
    case Row::undoLimit:
        return values_.undoLimit;
    }
    return 0;
}

void SettingsSheet::showSelection(Row row) {
    // A value outside the offered ones (say 3 decimals) selects no pill.
    const std::int64_t current = copyOf(row);
    for (const Pill& p : pills_) {
        if (p.row == row) {
            p.button->setSelected(p.value == current);
        }
    }
}

void SettingsSheet::onPill(const Pill& pill) {
    Setting which = Setting::decimalPlaces;
    switch (pill.row) {
    case Row::decimalPlaces:
        values_.decimalPlaces = pill.value;
        break;
    case Row::themeMode:
        values_.themeMode = static_cast<ThemeSetting>(pill.value);
        which = Setting::themeMode;
        break;
    case Row::undoLimit:
        values_.undoLimit = pill.value;
        which = Setting::undoLimit;
        break;
    }
    showSelection(pill.row);
    notify(which);
}

void SettingsSheet::notify(Setting which) {
    if (onChanged_) {
        onChanged_(values_, which);
    }
}

SegmentButton* SettingsSheet::pill(Row row, const QString& label) const {
    for (const Pill& p : pills_) {
        if (p.row == row && p.button->text() == label) {
            return p.button;
        }
    }
    return nullptr;
}

void SettingsSheet::open() {
    setGeometry(parentWidget()->rect());
    placePanel(0.0);
    show();
    raise();
    slide_->stop();
    slide_->setDuration(OpenMs);
    slide_->setStartValue(shown_);
    slide_->setEndValue(1.0);
    slide_->start();
}

void SettingsSheet::dismiss() {
    if (closing_) {
        return;
    }
    closing_ = true;
    slide_->stop();
    slide_->setDuration(CloseMs);
    slide_->setStartValue(shown_);
    slide_->setEndValue(0.0);
    slide_->start();
}

void SettingsSheet::placePanel(double shown) {
    shown_ = shown;
    const int panelWidth = std::min(width(), PanelMaxWidth);
    // Pill rows wrap in a narrow panel, so the content's height depends on the width.
    const QWidget* content = scroll_->widget();
    const int contentHeight = content->hasHeightForWidth() ? content->heightForWidth(panelWidth)
                                                           : content->sizeHint().height();
    const int panelHeight = std::min(contentHeight, std::max(0, height() - TopGap));
    const int y = height() - static_cast<int>(panelHeight * shown + 0.5);
    panel_->setGeometry((width() - panelWidth) / 2, y, panelWidth, panelHeight);
    scroll_->setGeometry(0, 0, panelWidth, panelHeight);
    update();
}

bool SettingsSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placePanel(shown_);
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsSheet::mousePressEvent(QMouseEvent* event) {
    // Presses inside the panel are taken by its children; what reaches here is the backdrop.
    if (!panel_->geometry().contains(event->position().toPoint())) {
        dismiss();
    }
    event->accept();
}

void SettingsSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(BackdropAlpha * shown_)));

    const QRectF r = panel_->geometry();
    QPainterPath surface;
    surface.addRoundedRect(r.adjusted(0, 0, 0, PanelCornerRadius), PanelCornerRadius,
                           PanelCornerRadius);
    p.fillPath(surface, palette().color(QPalette::Window));
}

} // namespace orvane
