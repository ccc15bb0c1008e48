#include "display/stack_rows.h"

#include "display/number_format.h"
#include "engine/value_stack.h"

#include <algorithm>
#include <utility>

namespace orvane {

namespace {

// The texts of levels 1..count (index 0 is level 1), "" where the stack has no such level.
// Walks at most four nodes, whatever the depth.
std::array<std::string, 4> levelTexts(const ValueStack& stack, std::size_t count,
                                      std::int64_t decimalPlaces, bool thousandsSep,
                                      Notation notation) {
    std::array<std::string, 4> texts{};
    auto it = stack.begin();
    for (std::size_t i = 0; i < count && it != stack.end(); ++i, ++it) {
        texts[i] = fmt(notation, decimalPlaces, thousandsSep, *it);
    }
    return texts;
}

StackRow makeStackRow(std::array<std::string, 4>& texts, int level, bool highlighted) {
    return StackRow{std::to_string(level), std::move(texts[static_cast<std::size_t>(level - 1)]),
                    highlighted};
}

} // namespace

PanelRows stackRows(const ValueStack& stack, std::int64_t decimalPlaces, bool thousandsSep,
                    Notation notation) {
    auto texts = levelTexts(stack, 4, decimalPlaces, thousandsSep, notation);
    PanelRows rows;
    for (int i = 0; i < 4; ++i) {
        const int level = 4 - i;
        rows[static_cast<std::size_t>(i)] = makeStackRow(texts, level, level == 1);
    }
    return rows;
}

PanelRows enteringRows(const ValueStack& stack, std::string_view buffer, std::int64_t decimalPlaces,
                       bool thousandsSep, Notation notation) {
    auto texts = levelTexts(stack, 3, decimalPlaces, thousandsSep, notation);
    PanelRows rows;
    for (int i = 0; i < 3; ++i) {
        rows[static_cast<std::size_t>(i)] = makeStackRow(texts, 3 - i, false);
    }
    rows[3] = InputRow{std::string(buffer)};
    return rows;
}

PanelRows panelRows(const ValueStack& stack, std::string_view buffer, bool entering,
                    std::int64_t decimalPlaces, bool thousandsSep, Notation notation) {
    return entering ? enteringRows(stack, buffer, decimalPlaces, thousandsSep, notation)
                    : stackRows(stack, decimalPlaces, thousandsSep, notation);
}

FontSpec fontSpec(RowFont font) {
    switch (font) {
    case RowFont::Label:
        return FontSpec{13, 600, false, 1.0, false};
    case RowFont::Marker:
        return FontSpec{13, 600, false, 0.0, false};
    case RowFont::Value:
        return FontSpec{28, 300, false, 0.0, true};
    case RowFont::Notice:
        return FontSpec{16, 400, true, 0.0, false};
    }
    return FontSpec{};
}

RowLook rowLook(const PanelRow& row, bool copied) {
    if (const auto* input = std::get_if<InputRow>(&row)) {
        return RowLook{std::string(panel::Marker),
                       RowFont::Marker,
                       panel::Amber,
                       input->text.empty() ? std::string("0") : input->text,
                       RowFont::Value,
                       panel::White};
    }
    const auto& stackRow = std::get<StackRow>(row);
    RowLook look;
    look.label = stackRow.label + ":";
    look.labelFont = RowFont::Label;
    look.labelColor = stackRow.highlighted ? panel::Amber : panel::Grey;
    if (copied) {
        look.text = std::string(panel::CopiedNotice);
        look.textFont = RowFont::Notice;
        look.textColor = panel::Green;
    } else {
        look.text = stackRow.value;
        look.textFont = RowFont::Value;
        look.textColor = stackRow.highlighted ? panel::White : panel::LightGrey;
    }
    return look;
}

std::string accessibleText(const PanelRow& row, bool copied) {
    if (const auto* input = std::get_if<InputRow>(&row)) {
        return "Input: " + (input->text.empty() ? std::string("0") : input->text);
    }
    const auto& stackRow = std::get<StackRow>(row);
    std::string shown = copied                   ? std::string(panel::CopiedNotice)
                        : stackRow.value.empty() ? std::string("empty")
                                                 : stackRow.value;
    return "Level " + stackRow.label + ": " + shown;
}

std::string depthText(std::size_t depth, bool entering, std::size_t rows) {
    const std::size_t all = std::min<std::size_t>(rows, panel::RowCount);
    const std::size_t shown = entering && all > 0 ? all - 1 : all;
    return depth > shown ? "depth " + std::to_string(depth) : std::string();
}

namespace {

constexpr std::string_view Ellipsis = "\u2026";

// The longest cut of a stack value that fits: its start, "…", and its exponent if it has one.
std::string cutAtEnd(std::string_view text, double room, int size, const TextWidth& widthOf) {
    std::size_t exponent = text.size();
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == 'e' && (text[i + 1] == '+' || text[i + 1] == '-')) {
            exponent = i;
        }
    }
    const std::string_view mantissa = text.substr(0, exponent);
    const std::string_view suffix = text.substr(exponent);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const bool grouped = mantissa.substr(0, point).find(',') != std::string_view::npos;
    const std::size_t lead = !mantissa.empty() && mantissa.front() == '-' ? 1 : 0;

    std::size_t keep = mantissa.size() - 1;
    for (; keep > lead + 1; --keep) {
        // Among grouped digits only whole groups stay: "1,152,921…", never "1,152,9…".
        if (grouped && keep < point && mantissa[keep] != ',') {
            continue;
        }
        std::string_view start = mantissa.substr(0, keep);
        while (start.size() > lead + 1 && (start.back() == ',' || start.back() == '.')) {
            start.remove_suffix(1);
        }
        const std::string cut = std::string(start) + std::string(Ellipsis) + std::string(suffix);
        if (widthOf(cut, size) <= room) {
            return cut;
        }
    }
    return std::string(mantissa.substr(0, lead + 1)) + std::string(Ellipsis) + std::string(suffix);
}

// The longest cut of a typed number that fits: "…" and its end.
std::string cutAtStart(std::string_view text, double room, int size, const TextWidth& widthOf) {
    for (std::size_t drop = 1; drop + 1 < text.size(); ++drop) {
        const std::string cut = std::string(Ellipsis) + std::string(text.substr(drop));
        if (widthOf(cut, size) <= room) {
            return cut;
        }
    }
    return std::string(Ellipsis) + std::string(text.substr(text.empty() ? 0 : text.size() - 1));
}

} // namespace

FittedValue fitValue(std::string_view text, double room, int normalSize, bool keepEnd,
                     const TextWidth& widthOf) {
    const double normalWidth = widthOf(text, normalSize);
    if (normalWidth <= room) {
        return {std::string(text), normalSize, true};
    }
    // Widths grow about in step with the size: start from that guess and check downwards.
    const int floor = std::min(ValueFloorSize, normalSize);
    int size = std::clamp(static_cast<int>(normalSize * room / normalWidth), floor, normalSize);
    for (; size >= floor; --size) {
        if (widthOf(text, size) <= room) {
            return {std::string(text), size, true};
        }
    }
    return {keepEnd ? cutAtStart(text, room, floor, widthOf) : cutAtEnd(text, room, floor, widthOf),
            floor, false};
}

} // namespace orvane
