#pragma once

#include "display/number_format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane {

class ValueStack;

// One stack row of the panel.
struct StackRow {
    std::string label;        // the level in decimal, "1".."4" (shown followed by ":")
    std::string value;        // the formatted value, "" when the stack has no such level
    bool highlighted = false; // level 1 in the four-row view only
    // Every digit of the value where `value` rounds some away (fullText()), else "": what its
    // tooltip and its accessible name give.
    std::string fullValue;

    bool operator==(const StackRow&) const = default;
};

// The row of the number being typed.
struct InputRow {
    std::string text; // the engine's buffer, exactly as typed (may be empty)

    bool operator==(const InputRow&) const = default;
};

// What one of the four places of the panel holds.
using PanelRow = std::variant<StackRow, InputRow>;
// The four places, top to bottom.
using PanelRows = std::array<PanelRow, 4>;

// The four-row view: levels 4..1, values through fmt, level 1 highlighted.
// Reads only the top four levels, so the cost does not grow with the stack depth.
PanelRows stackRows(const ValueStack& stack, const NumberStyle& style);

// The entry view: levels 3..1 without highlight, then the input row with `buffer`.
PanelRows enteringRows(const ValueStack& stack, std::string_view buffer, const NumberStyle& style);

// The view the panel shows: enteringRows() while entering, else stackRows(); with an `offset`,
// the view moved that many levels down the stack (see scrolledRows()). Walks offset + 4 levels
// at most, whatever the depth.
PanelRows panelRows(const ValueStack& stack, std::string_view buffer, bool entering,
                    const NumberStyle& style, std::size_t offset = 0);

// The fixed look of the panel, the same in every theme. Sizes in logical pixels,
// colours 0xAARRGGBB.
namespace panel {
inline constexpr int Height = 192;
inline constexpr int RowHeight = 48;
inline constexpr int RowCount = 4;
inline constexpr int SideMargin = 16;
inline constexpr int LabelWidth = 28;
inline constexpr int Gap = 8;

inline constexpr std::uint32_t Background = 0xFF111111;
inline constexpr std::uint32_t Amber = 0xFFFFAA00;
inline constexpr std::uint32_t Grey = 0xFF666666;
inline constexpr std::uint32_t White = 0xFFFFFFFF;
inline constexpr std::uint32_t LightGrey = 0xFFDDDDDD;
inline constexpr std::uint32_t Green = 0xFF88DD88;

inline constexpr std::string_view Marker = "\u25B6";
inline constexpr std::string_view CopiedNotice = "copied";
// The depth in the top left corner, above the top row's label: small and dim.
inline constexpr int DepthFontSize = 10;
inline constexpr int DepthTop = 3;
} // namespace panel

// The fonts a row uses; fontSpec() says what each one is.
enum class RowFont { Label, Marker, Value, Notice };

struct FontSpec {
    int pixelSize = 0;
    int weight = 400; // CSS weight: 300 light, 400 normal, 600 demibold
    bool italic = false;
    double letterSpacing = 0.0; // absolute, in pixels
    bool monospace = false;     // the "monospace" family, else the default font

    bool operator==(const FontSpec&) const = default;
};

FontSpec fontSpec(RowFont font);

// Everything a row paints: the left column and the right-aligned text.
struct RowLook {
    std::string label; // "4:".."1:", or the marker for the input row
    RowFont labelFont = RowFont::Label;
    std::uint32_t labelColor = panel::Grey;
    std::string text; // the value, "copied", or the typed text ("0" when empty)
    RowFont textFont = RowFont::Value;
    std::uint32_t textColor = panel::LightGrey;
    // What a tooltip shows when `text` is shrunk or cut: every digit of the value, or "" for
    // `text` itself.
    std::string fullText;

    bool operator==(const RowLook&) const = default;
};

// How a place looks; `copied` is the place's notice flag (ignored for the input row).
RowLook rowLook(const PanelRow& row, bool copied);

// What a row shows in words, e.g. "Level 1: 1,234.5", "Level 3: empty", "Level 2: copied",
// "Input: 12.5".
std::string accessibleText(const PanelRow& row, bool copied);

// A value fitted into a row: the text drawn and the font size it is drawn at.
struct FittedValue {
    std::string text;  // the whole value, or a cut one holding "…" (U+2026)
    int pixelSize = 0; // the value font's size for it
    bool whole = true; // nothing was cut

    bool operator==(const FittedValue&) const = default;
};

// The width of a text in the value font at a pixel size.
using TextWidth = std::function<double(std::string_view text, int pixelSize)>;

// The smallest size a value is drawn at before it is cut: half the normal one, still readable.
inline constexpr int ValueFloorSize = 14;

// Fits `text` into `room` pixels: at `normalSize` when it fits; else at the largest smaller size
// down to ValueFloorSize at which all of it fits; else at ValueFloorSize and cut with "…". A
// stack value is cut at its end, keeping the sign and leading digits: an exponent form keeps
// its exponent ("1.2345678…e+300"), and a cut among grouped digits keeps whole groups only
// ("1,152,921…"). The number being typed (`keepEnd`) is cut at its start instead, keeping the
// digits just typed ("…4567890123").
FittedValue fitValue(std::string_view text, double room, int normalSize, bool keepEnd,
                     const TextWidth& widthOf);

// The stack depth for the panel's corner, "depth 7", when the stack holds more levels than
// the panel shows: its `rows` bottom rows, the last of them the input row while a number is
// typed (so four levels, or three while typing, in the whole panel); empty otherwise.
std::string depthText(std::size_t depth, bool entering, std::size_t rows = panel::RowCount);

// How many stack levels the rows on screen show: all of them, less the input row while a
// number is typed.
std::size_t shownLevels(bool entering, std::size_t rows = panel::RowCount);

} // namespace orvane
