// The name search of "Lookup = text": every name the engine knows, compared after folding case and width,
// removing blanks and the words "Comet"/"彗星"; exact matches first, then prefix matches, at most 100.
#pragma once

#include "ChartState.h"

#include <string>
#include <vector>

namespace chart {

struct LookupHit {
    std::string reference;
    std::string name;
};

constexpr size_t kMaxLookupHits = 100;

std::vector<LookupHit> SearchNames(const std::string& text, const ChartState& state);
// The folded form names are compared in.
std::string FoldForSearch(const std::string& text);

}  // namespace chart
