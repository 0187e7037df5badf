/*
 * Gives the common errno values from the message catalogue so they follow the run's language; any
 * other value gets the C library's strerror text.
 */
#include "cli/system_error_words.h"

#include <cerrno>
#include <cstring>

#include "cli/messages.h"

namespace tolvaren::cli {

std::string system_error_words(int error) {
  switch (error) {
    case ENOENT: return _("No such file or directory");
    case EACCES: return _("Permission denied");
    case EPERM: return _("Operation not permitted");
    case EEXIST: return _("File exists");
    case ENOTDIR: return _("Not a directory");
    case EISDIR: return _("Is a directory");
    case ENOSPC: return _("No space left on device");
#ifdef EDQUOT
    case EDQUOT: return _("Disk quota exceeded");
#endif
    case EROFS: return _("Read-only file system");
    case EIO: return _("Input/output error");
    case ENAMETOOLONG: return _("File name too long");
    case ELOOP: return _("Too many levels of symbolic links");
    case EMFILE: return _("Too many open files");
    case EFBIG: return _("File too large");
    case EPIPE: return _("Broken pipe");
    case EBUSY: return _("Device or resource busy");
    // An uncommon errno is not in the catalogue; its words come from strerror in the C library's
    // own wording.
    default: return std::strerror(error);
  }
}

}  // namespace tolvaren::cli
