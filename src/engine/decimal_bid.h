#pragma once

// Between Decimal and Intel's library: for the decimal units' own sources only.

#include "engine/decimal.h"

#include <bid_conf.h>
#include <bid_functions.h>

namespace orvane::decimal::detail {

inline constexpr _IDEC_round Nearest = BID_ROUNDING_TO_NEAREST;

inline BID_UINT128 raw(Decimal x) noexcept {
    BID_UINT128 r;
    r.w[0] = x.low;
    r.w[1] = x.high;
    return r;
}

inline Decimal wrap(BID_UINT128 r) noexcept {
    return {r.w[0], r.w[1]};
}

} // namespace orvane::decimal::detail
