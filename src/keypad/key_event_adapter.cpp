/*
 * Turns a Qt key event into a plain record by reading the event alone, with no state kept between
 * calls. The event type, the key code and the modifiers are read separately, so a release carries
 * a logical key just as a press does.
 */
#include "keypad/key_event_adapter.h"

#include <QKeyEvent>

namespace orvane {
namespace {

KeyEventKind kindOf(const QKeyEvent& event) {
    switch (event.type()) {
    case QEvent::KeyPress:
        // A held key sends further KeyPress events flagged as auto-repeat, so only the first one
        // counts as down.
        return event.isAutoRepeat() ? KeyEventKind::repeat : KeyEventKind::down;
    case QEvent::KeyRelease:
        return KeyEventKind::up;
    default:
        return KeyEventKind::other;
    }
}

LogicalKey logicalKeyOf(const QKeyEvent& event) {
    // Qt gives the main and keypad keys the same code; only this modifier separates them. Key_Plus
    // with it becomes keypadPlus, without it other, leaving the "+" to the record's text.
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
    case Qt::Key_Return:
        return keypad ? LogicalKey::keypadEnter : LogicalKey::enter;
    // Qt keeps this code for the keypad's Enter, so the modifier is not consulted.
    case Qt::Key_Enter:
        return LogicalKey::keypadEnter;
    case Qt::Key_Backspace:
        return LogicalKey::backspace;
    case Qt::Key_Escape:
        return LogicalKey::escape;
    case Qt::Key_Delete:
        return LogicalKey::del;
    case Qt::Key_Plus:
        return keypad ? LogicalKey::keypadPlus : LogicalKey::other;
    case Qt::Key_Minus:
        return keypad ? LogicalKey::keypadMinus : LogicalKey::other;
    case Qt::Key_Asterisk:
        return keypad ? LogicalKey::keypadMultiply : LogicalKey::other;
    case Qt::Key_Slash:
        return keypad ? LogicalKey::keypadDivide : LogicalKey::other;
    case Qt::Key_Period:
    case Qt::Key_Comma:
        // Some layouts' keypad decimal key types ","; its meaning is still the decimal point.
        return keypad ? LogicalKey::keypadDecimal : LogicalKey::other;
    default:
        return LogicalKey::other;
    }
}

} // namespace

KeyEventRecord keyEventRecord(const QKeyEvent& event) {
    // Qt swaps Control and Meta on macOS; refusing either covers Command and Control there.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    KeyEventRecord record;
    record.kind = kindOf(event);
    // UTF-8, and empty for keys that type nothing, such as Shift alone.
    record.text = event.text().toStdString();
    record.key = logicalKeyOf(event);
    record.control = modifiers.testFlag(Qt::ControlModifier);
    record.alt = modifiers.testFlag(Qt::AltModifier);
    record.meta = modifiers.testFlag(Qt::MetaModifier);
    return record;
}

} // namespace orvane
