#pragma once

// Opening files by path, with the path named in the error when that fails.

#include <cstdio>

namespace qv {

// fopen of `path` in `mode`; the caller owns the result. When the file cannot be opened the
// path becomes the error parameter and oFileNotFoundError is thrown.
[[nodiscard]] FILE* xOpenFile(const char* path, const char* mode);

} // namespace qv
