/*
 * Turns a failed std::fopen into a call of xThrowFileError that names the path.
 */
#include "x11/file_open.h"

#include "app/error_stack.h"

namespace qv {

FILE* xOpenFile(const char* path, const char* mode) {
    FILE* file = std::fopen(path, mode);
    if (file == nullptr) {
        xThrowFileError(path, oFileNotFoundError);
    }
    return file;
}

} // namespace qv
