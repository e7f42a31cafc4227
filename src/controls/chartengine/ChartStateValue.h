// A property's value in the engine's state, looked up by key.
#pragma once

#include "ChartState.h"
#include "PropertyRegistry.h"

#include <string_view>

namespace chart {

// The first cell of the property named key; null when the key is unknown or the row holds no cells.
inline const ChartValue* StateValue(const ChartState& state, std::string_view key)
{
    const int row = PropertyRegistry::Instance().Find(key);
    if (row < 0 || size_t(row) >= state.values.size() || state.values[size_t(row)].empty()) return nullptr;
    return &state.values[size_t(row)][0];
}

}  // namespace chart
