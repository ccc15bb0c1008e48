#pragma once

#include "app/clipboard_reader.h"

#include <memory>

namespace orvane::detail {

// The X11 source: a connection of its own per read, in a worker thread, converting CLIPBOARD
// to UTF8_STRING (STRING when refused) on a window of its own, INCR transfers included. It
// reads only what the caller asked for and gives up at the timeout. Text this app owns is
// read through Qt. Null unless the app runs on X11 and was built with xcb.
std::unique_ptr<ClipboardSource> makeX11ClipboardSource();

// See ClipboardReader::handOverAtExit(); does nothing unless the app runs on X11.
void handOverX11Clipboard(std::chrono::milliseconds bound);

} // namespace orvane::detail
