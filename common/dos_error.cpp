/*
 * Folds the errno values a failed file call can leave into the few DOS numbers the program
 * reports, consulting the direction for EIO alone.
 */
#include "common/dos_error.h"

#include <cerrno>

namespace quorvel {

int dos_error_from_errno(int error, Direction direction)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return dos_error::PathNotFound;
    case EMFILE:
    case ENFILE:
        return dos_error::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        return dos_error::AccessDenied;
    case EBADF:
        return dos_error::InvalidHandle;
    case EROFS:
        return dos_error::WriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return dos_error::DriveNotReady;
    case EIO:
        return direction == Direction::Reading ? dos_error::ReadFault : dos_error::WriteFault;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return dos_error::DiskFull;
    // An errno not listed above, 0 included, becomes 162, so the result is nonzero whatever is
    // passed.
    default:
        return dos_error::GeneralFailure;
    }
}

}  // namespace quorvel
