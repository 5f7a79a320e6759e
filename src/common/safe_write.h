#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace farnolia {

// Replaces the file's content with `bytes` so that a failure never leaves half a file: the
// bytes go to a new temp file beside it, are flushed to disk, and the temp file is renamed
// over the old one (which keeps its permission bits in the new file). On failure returns
// false, sets *error, leaves the old file untouched and no temp file behind.
bool writeFileSafely(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error = nullptr);

}  // namespace farnolia
