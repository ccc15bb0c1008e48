#pragma once

#include <QString>

namespace orvane::detail {

// The app's own settings file on Linux and the other XDG desktops: Orvane/Orvane.conf in
// $XDG_CONFIG_HOME, or in ~/.config when that is not set, taken byte for byte. Qt reads those
// variables as UTF-8 and would turn bytes that are not into U+FFFD, a folder beside the right
// one; such a folder is opened by its bytes and named through /proc/self/fd instead, and is
// made if missing, as Qt makes the config folder. Elsewhere it is what Qt gives.
class ConfigLocation {
public:
    ConfigLocation();
    ~ConfigLocation();
    ConfigLocation(const ConfigLocation&) = delete;
    ConfigLocation& operator=(const ConfigLocation&) = delete;

    // A name Qt opens the file by; empty when the folder can be neither reached nor made.
    QString filePath() const { return filePath_; }

private:
    int folder_ = -1; // the config folder held open, when it is named through its descriptor
    QString filePath_;
};

} // namespace orvane::detail
