#pragma once

#include "keypad/key_mapping.h"

class QKeyEvent;

namespace orvane {

// The toolkit-free record of a Qt key event: a press is down (repeat when auto-repeated),
// a release is up, any other key event (such as a shortcut probe) is other. Return and Enter
// on the keypad, Backspace, Escape, Delete and the keypad's operator and decimal keys get
// their logical key; Control, Alt and Meta are read from the event's modifiers.
KeyEventRecord keyEventRecord(const QKeyEvent& event);

} // namespace orvane
