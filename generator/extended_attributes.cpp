/*
 * Makes one open file's extended attributes match another's. Both name lists are read before
 * anything changes; then the names that only the target has are removed, and the source's values
 * are copied one at a time through a shared buffer. The first failure ends the work and undoes
 * nothing.
 */
#include "generator/extended_attributes.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool Unsupported(int error) {
    return error == ENOTSUP || error == ENOSYS;
}

// The names of `fd`'s attributes (each ended by a NUL), or false. A short list (most files have
// none) is read in one call; a longer one is asked for its size first.
bool ListNames(int fd, std::vector<std::string>& names) {
    names.clear();
    constexpr std::size_t kShortList = 1024;
    std::vector<char> list(kShortList);
    ssize_t got = ::flistxattr(fd, list.data(), list.size());
    while (got < 0 && errno == ERANGE) {  // longer, or one was added meanwhile
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        // Where attributes are unsupported this returns true with `names` still empty from the
        // clear above.
        if (size < 0) return Unsupported(errno);
        list.resize(static_cast<std::size_t>(size));
        got = ::flistxattr(fd, list.data(), list.size());
    }
    if (got < 0) return Unsupported(errno);
    // The names lie end to end: "user.a" and "user.bc" fill 15 bytes, and `at` goes 0, 7, 15.
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.empty()) names.push_back(name);
    }
    return true;
}

bool ReadValue(int fd, const std::string& name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        // The value grew after its size was asked, so both calls are made again.
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        // The value may have shrunk between the two calls; only the bytes read count.
        value.resize(static_cast<std::size_t>(got));
        return true;
    }
}

}  // namespace

bool CopyExtendedAttributes(int from, int to) {
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (!ListNames(from, wanted) || !ListNames(to, present)) return false;
    for (const std::string& name : present) {
        bool keep = false;
        for (const std::string& w : wanted) keep = keep || w == name;
        if (!keep && ::fremovexattr(to, name.c_str()) != 0) return false;
    }
    std::vector<char> value;
    for (const std::string& name : wanted) {
        if (!ReadValue(from, name, value)) return false;
        // Flags of 0 create the attribute or replace its value, so names present in both files
        // need no removal first.
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}
