/*
 * Builds and runs a settings panel that slides up from the bottom of its parent over a dimmed
 * backdrop. The constructor builds the rows from the values passed in, and open() starts the
 * slide. A click on a pill or switch updates values_ first and then hands the whole set to the
 * callback, with the one setting that changed. The position of panel and backdrop hangs on a
 * single fraction, shown_, which the animation drives through placePanel(). dismiss() runs the
 * slide back down, after which the sheet emits dismissed() and closes itself.
 */
#include "app/settings_sheet.h"

#include "app/sheet_controls.h"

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
// Each slide takes its full time however far it has to go: a dismissal at shown_ 0.4 still spends
// CloseMs getting from 0.4 to 0.
constexpr int OpenMs = 250;
constexpr int CloseMs = 200;

// Each entry holds the text on the pill, the words for its accessible name and the value stored
// when it is picked. The two texts differ where a symbol would not read well, as with the
// unlimited undo entry.
constexpr SettingChoice DecimalChoices[] = {{"Auto", "Auto", AutomaticDecimals},
                                            {"0", "0", 0},
                                            {"2", "2", 2},
                                            {"4", "4", 4},
                                            {"8", "8", 8}};
constexpr SettingChoice ThemeChoices[] = {
    {"Dark", "Dark", static_cast<std::int64_t>(ThemeSetting::dark)},
    {"Light", "Light", static_cast<std::int64_t>(ThemeSetting::light)},
    {"System", "System", static_cast<std::int64_t>(ThemeSetting::system)}};
// 0 keeps every snapshot.
constexpr SettingChoice UndoChoices[] = {
    {"\u221E", "Unlimited", 0}, {"5", "5", 5}, {"10", "10", 10}, {"20", "20", 20}};

constexpr SettingChoice AngleChoices[] = {
    {"Degrees", "Degrees", static_cast<std::int64_t>(AngleUnit::degrees)},
    {"Radians", "Radians", static_cast<std::int64_t>(AngleUnit::radians)},
    {"Gradians", "Gradians", static_cast<std::int64_t>(AngleUnit::gradians)}};

constexpr SettingChoice NotationChoices[] = {
    {"Standard", "Standard", static_cast<std::int64_t>(Notation::standard)},
    {"Scientific", "Scientific", static_cast<std::int64_t>(Notation::scientific)},
    {"Engineering", "Engineering", static_cast<std::int64_t>(Notation::engineering)}};

constexpr SettingChoice ModelChoices[] = {
    {"Binary (double)", "Binary (double)", static_cast<std::int64_t>(NumberModel::binary)},
    {"Decimal (34 digits)", "Decimal (34 digits)",
     static_cast<std::int64_t>(NumberModel::decimal)}};

// The title becomes the section heading and the second text names the pill group. The setting ties
// the row's pills to the field that chosen() reads and choose() writes.
constexpr ChoiceRow DecimalRow{Setting::decimalPlaces, "Decimal Places", "Decimal places",
                               DecimalChoices};
constexpr ChoiceRow ThemeRow{Setting::themeMode, "Display Mode", "Display mode", ThemeChoices};
constexpr ChoiceRow UndoRow{Setting::undoLimit, "Undo Memory Limit", "Undo memory limit",
                            UndoChoices};
constexpr ChoiceRow AngleRow{Setting::angleUnit, "Angles", "Angle unit", AngleChoices};
constexpr ChoiceRow NotationRow{Setting::notation, "Notation", "Notation", NotationChoices};
constexpr ChoiceRow ModelRow{Setting::numberModel, "Numbers", "Number model", ModelChoices};

// The value a pill row shows as selected.
std::int64_t chosen(const Settings& values, Setting setting) {
    switch (setting) {
    case Setting::decimalPlaces:
        return values.decimalPlaces;
    case Setting::themeMode:
        return static_cast<std::int64_t>(values.themeMode);
    case Setting::undoLimit:
        return values.undoLimit;
    case Setting::angleUnit:
        return static_cast<std::int64_t>(values.angleUnit);
    case Setting::notation:
        return static_cast<std::int64_t>(values.notation);
    case Setting::numberModel:
        return static_cast<std::int64_t>(values.numberModel);
    case Setting::thousandsSep:
    case Setting::hapticEnabled:
    case Setting::keepStack:
        break;
    }
    return 0;
}

// The reverse of chosen(). The casts do no range check, so an enum setting must be given a value
// that came from its own choice table.
void choose(Settings& values, Setting setting, std::int64_t value) {
    switch (setting) {
    case Setting::decimalPlaces:
        values.decimalPlaces = value;
        break;
    case Setting::themeMode:
        values.themeMode = static_cast<ThemeSetting>(value);
        break;
    case Setting::undoLimit:
        values.undoLimit = value;
        break;
    case Setting::angleUnit:
        values.angleUnit = static_cast<AngleUnit>(value);
        break;
    case Setting::notation:
        values.notation = static_cast<Notation>(value);
        break;
    case Setting::numberModel:
        values.numberModel = static_cast<NumberModel>(value);
        break;
    case Setting::thousandsSep:
    case Setting::hapticEnabled:
    case Setting::keepStack:
        break;
    }
}

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    return label;
}

} // namespace

// The parent must not be null: its resizes are watched from here on, and open() takes the sheet's
// size from it. values_ has to be set before buildContent() runs, since the rows read their first
// state from it.
SettingsSheet::SettingsSheet(const Settings& values, SettingsChanged onChanged, QWidget* parent)
    : QWidget(parent)
    , values_(values)
    , onChanged_(std::move(onChanged)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // An explicit hide keeps the sheet from appearing together with its parent; it stays out of
    // sight until open().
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
    // This has to come after setWidget(), which turns the widget's background filling on. With it
    // left on, the content would cover the rounded surface that paintEvent() draws beneath the
    // panel.
    scroll_->widget()->setAutoFillBackground(false);

    slide_ = new QVariantAnimation(this);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { placePanel(v.toDouble()); });
    // Both slides end here, and closing_ tells them apart: after the opening one nothing happens.
    // dismissed() goes out before close(), because closing also schedules the sheet for deletion.
    connect(slide_, &QVariantAnimation::finished, this, [this] {
        if (closing_) {
            emit dismissed();
            close();
        }
    });

    parent->installEventFilter(this);
}

QWidget* SettingsSheet::buildContent() {
    // Created without a parent; the scroll area takes ownership when the constructor passes it to
    // setWidget().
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
        // clicked comes only from the user's action, not from setChecked(), so a switch set by
        // code does not report a change.
        connect(sw, &QAbstractButton::clicked, this, onChange);
        row->addWidget(sw);
        column->addLayout(row);
        return sw;
    };

    section(qs(DecimalRow.title));
    addPillRow(column, DecimalRow);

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

    section(qs(ThemeRow.title));
    addPillRow(column, ThemeRow);

    section(qs(UndoRow.title));
    addPillRow(column, UndoRow);
    keepStackSwitch_ =
        switchRow(QStringLiteral("Keep stack between runs"), values_.keepStack, [this](bool on) {
            values_.keepStack = on;
            notify(Setting::keepStack);
        });

    section(qs(AngleRow.title));
    addPillRow(column, AngleRow);

    section(qs(NotationRow.title));
    addPillRow(column, NotationRow);
    section(qs(ModelRow.title));
    addPillRow(column, ModelRow);
    return content;
}

void SettingsSheet::addPillRow(QVBoxLayout* layout, const ChoiceRow& row) {
    auto* group = new SegmentGroup(qs(row.groupName), layout->parentWidget());
    for (const SettingChoice& choice : row.choices) {
        auto* button = new SegmentButton(qs(choice.label), group);
        // The group says which setting; the pill says only its choice, in words.
        button->setAccessibleName(qs(choice.spoken));
        group->addPill(button);
        pills_.push_back({row.setting, choice.value, button});
        // The handler keeps its own copy, so it does not depend on where pills_ stores its
        // elements while later rows add more.
        const Pill pill = pills_.back();
        connect(button, &QAbstractButton::clicked, this, [this, pill] { onPill(pill); });
    }
    layout->addWidget(group);
    // Only now are all the row's pills in pills_, where showSelection() looks for them.
    showSelection(row.setting);
}

void SettingsSheet::showSelection(Setting setting) {
    // A value outside the offered ones (say 3 decimals) selects no pill.
    const std::int64_t current = chosen(values_, setting);
    for (const Pill& p : pills_) {
        if (p.setting == setting) {
            p.button->setSelected(p.value == current);
        }
    }
}

// Takes over one field changed elsewhere and leaves the rest of values_ alone. It does not call
// notify(), so the change is not sent back to where it came from.
void SettingsSheet::showOutsideChange(const Settings& values, Setting which) {
    copySetting(values_, values, which);
    if (which == Setting::thousandsSep) {
        thousandsSwitch_->setChecked(values_.thousandsSep);
    } else if (which == Setting::hapticEnabled) {
        hapticSwitch_->setChecked(values_.hapticEnabled);
    } else {
        showSelection(which);
    }
}

// The value is stored first, because both the selection and the callback read it from values_.
void SettingsSheet::onPill(const Pill& pill) {
    choose(values_, pill.setting, pill.value);
    showSelection(pill.setting);
    notify(pill.setting);
}

void SettingsSheet::notify(Setting which) {
    if (onChanged_) {
        onChanged_(values_, which);
    }
}

// Compares with the text on the button, not its accessible name, and gives null when nothing
// matches.
SegmentButton* SettingsSheet::pill(Setting setting, const QString& label) const {
    for (const Pill& p : pills_) {
        if (p.setting == setting && p.button->text() == label) {
            return p.button;
        }
    }
    return nullptr;
}

void SettingsSheet::open() {
    setGeometry(parentWidget()->rect());
    // Placed before show(), so the first frame has the panel just below the bottom edge and a
    // clear backdrop. It also resets shown_ to 0, where the slide starts.
    placePanel(0.0);
    show();
    raise();
    slide_->stop();
    slide_->setDuration(OpenMs);
    slide_->setStartValue(shown_);
    slide_->setEndValue(1.0);
    slide_->start();
}

// Starting from shown_ lets a dismissal during the opening slide turn round without a jump.
// Further calls are ignored, as they would start the closing slide again.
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
    // Content taller than this scrolls. In an 800 by 600 sheet, content 900 high gets a panel of
    // 552, 640 wide at x 80; y is 600 at shown 0, 324 at 0.5 and 48 at 1. The inner max keeps the
    // height from going negative in a window lower than TopGap.
    const int panelHeight = std::min(contentHeight, std::max(0, height() - TopGap));
    const int y = height() - static_cast<int>(panelHeight * shown + 0.5);
    panel_->setGeometry((width() - panelWidth) / 2, y, panelWidth, panelHeight);
    scroll_->setGeometry(0, 0, panelWidth, panelHeight);
    // The backdrop's strength follows shown_ too, so the whole sheet is repainted, not just the
    // panel's area.
    update();
}

bool SettingsSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Keeps the current fraction, so a resize in the middle of a slide does not disturb it.
        placePanel(shown_);
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsSheet::mousePressEvent(QMouseEvent* event) {
    // Presses inside the panel are taken by its children; what reaches here is the backdrop.
    if (!panel_->geometry().contains(event->position().toPoint())) {
        dismiss();
    }
    // Accepting the press stops it from travelling on to the parent under the sheet.
    event->accept();
}

void SettingsSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The alpha grows with the slide: 0 when closed, 69 halfway, 138 when fully open.
    p.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(BackdropAlpha * shown_)));

    const QRectF r = panel_->geometry();
    QPainterPath surface;
    // The shape reaches one corner radius below the panel, which puts its lower rounded corners
    // past the sheet's bottom edge; only the top ones show.
    surface.addRoundedRect(r.adjusted(0, 0, 0, PanelCornerRadius), PanelCornerRadius,
                           PanelCornerRadius);
    p.fillPath(surface, palette().color(QPalette::Window));
}

} // namespace orvane
