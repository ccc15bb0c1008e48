#pragma once

#include "app/clipboard_reader.h"

#include <memory>

namespace orvane::detail {

// The Wayland source: a connection of its own per read, in a worker thread, that sees the
// selection through the compositor's data control (wlr-data-control, as wlroots compositors
// and KDE offer it) and reads the offer's pipe, only as far as asked and until the timeout.
// Where the compositor has no data control, and for text this app owns, Qt reads the
// clipboard. Null unless the app runs on Wayland and was built with wayland-client.
std::unique_ptr<ClipboardSource> makeWaylandClipboardSource();

} // namespace orvane::detail
