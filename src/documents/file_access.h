#pragma once

#include <cstdint>
#include <string>

namespace farnolia {

// The check every reader and writer of a document or exchange file makes before it opens the
// file. 1 when the caller may go on, else 0. A cancelled dialog's answer or an empty path gives
// 0. Mode 0 (reading): 1 when the file exists. Mode 1 (writing): 1 for a new file; for an
// existing one the user is asked whether to overwrite it.
std::int16_t checkFileAccess(const std::string& path, std::int16_t mode);

}  // namespace farnolia
