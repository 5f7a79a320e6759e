#pragma once

namespace farnolia {

// True when no block within the quilt's columns and rows holds a pattern.
// The quilt model does not exist yet, so every quilt is empty for now.
bool quiltIsEmpty();

}  // namespace farnolia
