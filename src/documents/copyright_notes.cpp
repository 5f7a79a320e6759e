#include "documents/copyright_notes.h"

namespace farnolia {

std::string copyrightText;

}  // namespace farnolia
