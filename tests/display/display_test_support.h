#pragma once

#include "engine/value_stack.h"

#include <QList>

namespace orvane::test {

// A stack from its levels, level 1 first, as the panel reads it.
inline ValueStack makeStack(const QList<double>& levels) {
    ValueStack stack;
    for (auto it = levels.crbegin(); it != levels.crend(); ++it) {
        stack.push(*it);
    }
    return stack;
}

} // namespace orvane::test
