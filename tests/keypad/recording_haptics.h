#pragma once

#include "keypad/haptics.h"

#include <string>
#include <vector>

// Writes "haptic" into a shared log, so tests can see the order of haptics and labels.
class RecordingHaptics final : public orvane::Haptics {
public:
    explicit RecordingHaptics(std::vector<std::string>* log)
        : log_(log) {}
    void lightImpact() override { log_->emplace_back("haptic"); }

private:
    std::vector<std::string>* log_ = nullptr;
};
