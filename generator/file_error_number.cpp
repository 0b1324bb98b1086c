#include "generator/file_error_number.h"

#include <cerrno>

#include "generator/critical_error_hook.h"

namespace {

constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kDiskWriteError = 101;

constexpr TFileErrorNumber Plain(int number) {
    return {false, number};
}
constexpr TFileErrorNumber Critical(int code) {
    return {true, code};
}

// The create and the replace act on directory entries; the write and the close on the data.
bool IsDirectoryStep(TFileStep step) {
    return step == TFileStep::Create || step == TFileStep::Replace;
}

}  // namespace

TFileErrorNumber ClassifyFileError(int error, TFileStep step) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return Plain(kPathNotFound);
        case EMFILE:
        case ENFILE:
            return Plain(kTooManyOpenFiles);
        case EACCES:
        case EPERM:
        case EISDIR:
        case EEXIST:
        case ETXTBSY:
            return Plain(kAccessDenied);
        case ENOSPC:  // at the create: no room for a new entry, like a full directory
        case EDQUOT:
        case EFBIG:
            return Plain(IsDirectoryStep(step) ? kAccessDenied : kDiskWriteError);
        case EROFS:
            return Critical(kCriticalWriteProtected);
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return Critical(kCriticalNotReady);
        case EIO:
            return Critical(kCriticalGeneralFailure);
        default:
            return Plain(IsDirectoryStep(step) ? kAccessDenied : kDiskWriteError);
    }
}
