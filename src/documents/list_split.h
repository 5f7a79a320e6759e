#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace farnolia {

// Cuts the text into the pieces the delimiter separates, each trimmed of blanks. The caller
// sizes `parts`: pieces go to parts[1] .. parts[count], parts[0] becomes " " followed by the
// count, later places keep their values. Two delimiters in a row give an empty piece; a
// trailing delimiter gives no empty last piece; an empty or all-blank text gives count 0.
// More pieces than places throws std::out_of_range (after filling the places there are).
std::int16_t splitList(const std::string& text, std::vector<std::string>& parts,
                       const std::string& delimiter);

}  // namespace farnolia
