#include "generator/link_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows when it follows a name itself

}  // namespace

int FollowLinks(const std::string& name, std::string& target) {
    target = name;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        if (hops == kMaxLinks) return ELOOP;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof link) return 0;
        const std::string text(link, static_cast<std::size_t>(n));
        if (!text.empty() && text.front() == '/') {
            target = text;
        } else {
            // A relative link counts from the directory that holds it.
            const std::size_t slash = target.rfind('/');
            target = slash == std::string::npos ? text : target.substr(0, slash + 1) + text;
        }
    }
}
