#pragma once

#include <string>

#include "core/model.h"

namespace dl {

// One line of statistics for a built drawing, as a JSON object.
std::string summaryJson(const std::string& stem, const Model& m, Toggles t);
std::string failureJson(const std::string& stem, const std::string& error);

}  // namespace dl
