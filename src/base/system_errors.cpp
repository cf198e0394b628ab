/*
 * Picks the string id for an errno value through one stateless switch; several codes can share a
 * message, and 0 tells the caller there is none.
 */
#include "base/system_errors.h"

#include <cerrno>

#include "base/error_codes.h"

namespace qv {

int32_t SystemErrorMessage(int32_t code) noexcept {
    switch (code) {
    case ENOSPC:
        return SysDiskFullError;
    case EDQUOT:
        return SysQuotaError;
    case EACCES:
    case EPERM:
        return SysNoPermissionError;
    case ELOOP:
        return SysLinkLoopError;
    case EFBIG:
        return SysFileSizeLimitError;
    case EROFS:
        return SysReadOnlyError;
    case EIO:
        return SysIOError;
    case ENAMETOOLONG:
        return PathTooLongError;
    case EMFILE:
    // EMFILE is the process's own limit on open files and ENFILE the system-wide one; both give
    // the same message.
    case ENFILE:
        return SysTooManyFilesError;
    case ENOTDIR:
        return SysNotAFolderError;
    case ETXTBSY:
    case EBUSY:
        return SysFileBusyError;
    // What else reading, writing, renaming and syncing a file can meet, on local and
    // network file systems.
    case EISDIR:
    case EXDEV:
    case ESTALE:
    case ENXIO:
    case ENODEV:
    case EOVERFLOW:
    case EBADF:
    case EEXIST:
    case EINVAL:
    case EAGAIN:
    case EINTR:
    case ENOLCK:
    case EOPNOTSUPP:
    case ETIMEDOUT:
    case EREMOTEIO:
    case EUCLEAN:
    case ENOTCONN:
    case EHOSTDOWN:
        return SysFileError;
    // Codes without a case, ENOENT and ENOMEM among them, end here.
    default:
        return 0;
    }
}

} // namespace qv
