#pragma once

#include <string>

namespace farnolia {

// The copyright lines of the pattern loaded in the pattern editor (or collected for an export),
// joined with CR LF; empty when there are none.
extern std::string copyrightText;

}  // namespace farnolia
