/*
 * Turns the stack and the typed text into plain data for drawing and for screen readers; the
 * functions keep no state between calls. panelRows() fills the four places, then rowLook() and
 * accessibleText() each turn one place into its look or its words. A look names its fonts only by
 * role, and fontSpec() gives the sizes and weights behind them. fitValue() stands apart: it takes
 * a text and a callback that measures it, and shrinks the text before it cuts anything.
 */
#include "display/stack_rows.h"

#include "display/number_format.h"
#include "engine/value_stack.h"

#include <algorithm>
#include <utility>

namespace orvane {

PanelRows panelRows(const ValueStack& stack, std::string_view buffer, bool entering,
                    const NumberStyle& style, std::size_t offset) {
    // While a number is typed the last place belongs to the input row, so only three levels are
    // filled in.
    const std::size_t count = entering ? panel::RowCount - 1 : panel::RowCount;
    auto it = stack.begin();
    // Stops at the end of the stack as well, so an offset beyond the depth gives rows with a
    // number but no value.
    for (std::size_t skipped = 0; skipped < offset && it != stack.end(); ++skipped) {
        ++it;
    }
    // The bottom stack row shows level offset + 1, the ones above it the deeper levels.
    PanelRows rows;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t level = offset + 1 + k;
        // Levels start at offset + 1, so a view moved down the stack highlights nothing.
        StackRow row{std::to_string(level), {}, !entering && level == 1, {}};
        if (it != stack.end()) {
            row.value = fmt(style, *it);
            row.fullValue = fullText(style, *it);
            ++it;
        }
        // Fills upwards from the lowest stack place: at offset 2 without entry, level 3 lands in
        // rows[3] and level 6 in rows[0]; while typing at offset 0, level 1 lands in rows[2], just
        // above the input row.
        rows[count - 1 - k] = std::move(row);
    }
    if (entering) {
        rows[panel::RowCount - 1] = InputRow{std::string(buffer)};
    }
    return rows;
}

PanelRows stackRows(const ValueStack& stack, const NumberStyle& style) {
    return panelRows(stack, {}, false, style);
}

PanelRows enteringRows(const ValueStack& stack, std::string_view buffer, const NumberStyle& style) {
    return panelRows(stack, buffer, true, style);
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
                       panel::White,
                       {}};
    }
    const auto& stackRow = std::get<StackRow>(row);
    RowLook look;
    look.label = stackRow.label + ":";
    look.labelFont = RowFont::Label;
    look.labelColor = stackRow.highlighted ? panel::Amber : panel::Grey;
    // Under the notice fullText stays empty, so the look carries no digits of the value it covers.
    if (copied) {
        look.text = std::string(panel::CopiedNotice);
        look.textFont = RowFont::Notice;
        look.textColor = panel::Green;
    } else {
        look.text = stackRow.value;
        look.fullText = stackRow.fullValue;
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
    // The order of the tests matters: the notice wins over the value, a missing level is told
    // apart next, and only then does an empty fullValue mean that `value` already has every digit.
    std::string shown = copied                       ? std::string(panel::CopiedNotice)
                        : stackRow.value.empty()     ? std::string("empty")
                        : stackRow.fullValue.empty() ? stackRow.value
                                                     : stackRow.fullValue;
    return "Level " + stackRow.label + ": " + shown;
}

std::string depthText(std::size_t depth, bool entering, std::size_t rows) {
    // In the full panel five levels at rest give "depth 5" and four give nothing; while typing,
    // four already give "depth 4".
    return depth > shownLevels(entering, rows) ? "depth " + std::to_string(depth) : std::string();
}

std::size_t shownLevels(bool entering, std::size_t rows) {
    const std::size_t all = std::min<std::size_t>(rows, panel::RowCount);
    // The test for zero keeps the unsigned count from wrapping when no rows are shown.
    return entering && all > 0 ? all - 1 : all;
}

namespace {

constexpr std::string_view Ellipsis = "\u2026";

// The longest cut of a stack value that fits: its start, "…", and its exponent if it has one.
std::string cutAtEnd(std::string_view text, double room, int size, const TextWidth& widthOf) {
    std::size_t exponent = text.size();
    // The last "e" followed by a sign starts the exponent; without one the whole text is mantissa
    // and the suffix stays empty.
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
    // Goes from the longest start to shorter ones, so the first that fits is the longest. The
    // exponent is measured along with each start, as it is kept in full.
    for (; keep > lead + 1; --keep) {
        // Among grouped digits only whole groups stay: "1,152,921…", never "1,152,9…".
        if (grouped && keep < point && mantissa[keep] != ',') {
            continue;
        }
        std::string_view start = mantissa.substr(0, keep);
        // A separator left at the end goes too: "12.5" cut after its point gives "12…".
        while (start.size() > lead + 1 && (start.back() == ',' || start.back() == '.')) {
            start.remove_suffix(1);
        }
        const std::string cut = std::string(start) + std::string(Ellipsis) + std::string(suffix);
        if (widthOf(cut, size) <= room) {
            return cut;
        }
    }
    // Nothing fitted: the sign and first digit are returned unmeasured, even if they are wider
    // than `room`.
    return std::string(mantissa.substr(0, lead + 1)) + std::string(Ellipsis) + std::string(suffix);
}

// The longest cut of a typed number that fits: "…" and its end.
std::string cutAtStart(std::string_view text, double room, int size, const TextWidth& widthOf) {
    // Drops one more leading character each time and keeps at least two; failing that, the last
    // character alone is returned, whether it fits or not.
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
    // A text 200 wide at size 28 with room for 150 starts at 28 * 150 / 200 = 21; the cast rounds
    // down.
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
