#include "keypad/button_grid.h"

#include "engine/key_labels.h"
#include "keypad/calc_button.h"

#include <QResizeEvent>


namespace orvane {

ButtonGrid::ButtonGrid(Haptics* haptics, QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(QStringLiteral("Keypad"));
    const auto defs = detail::keyRows(inputs_.storeMode);
    for (std::size_t r = 0; r < detail::RowCount; ++r) {
        rows_[r].reserve(defs[r].size());
        for (const detail::BtnDef& def : defs[r]) {
            auto* key = new CalcButton(this);
            key->setDefinition(def);
            key->setHaptics(haptics);
            connect(key, &CalcButton::tapped, this, &ButtonGrid::keyPressed);
            if (def.label == keys::AllClear) {
                key->setLongPressEnabled(true);
                connect(key, &CalcButton::longPressed, this, &ButtonGrid::settingsRequested);
            }
            rows_[r].push_back(key);
        }
    }
    setInputs(inputs_);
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
    const auto defs = detail::keyRows(inputs_.storeMode);
    for (std::size_t r = 0; r < detail::RowCount; ++r) {
        for (std::size_t c = 0; c < rows_[r].size(); ++c) {
            const detail::BtnDef& def = defs[r][c];
            rows_[r][c]->setDefinition(def);
            rows_[r][c]->setFlags(detail::keyFlags(def.label, inputs_));
            if (const auto index = keys::memoryIndex(def.label)) {
                rows_[r][c]->setMemoryText(inputs_.memoryTexts[*index]);
            }
        }
    }
}

void ButtonGrid::setLightness(double t) {
    for (const auto& row : rows_) {
        for (CalcButton* key : row) {
            key->setLightness(t);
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
    return {360, 480};
}

void ButtonGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutKeys();
}

void ButtonGrid::layoutKeys() {
    const int w = width();
    const int h = height();
    for (std::size_t r = 0; r < detail::RowCount; ++r) {
        const int top = detail::rowEdge(h, r);
        const int bottom = detail::rowEdge(h, r + 1);
        const std::size_t count = rows_[r].size();
        for (std::size_t c = 0; c < count; ++c) {
            const int left = detail::columnEdge(w, c, count);
            const int right = detail::columnEdge(w, c + 1, count);
            rows_[r][c]->setGeometry(left, top, right - left, bottom - top);
        }
    }
}

} // namespace orvane
