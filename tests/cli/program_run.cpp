#include "cli/program_run.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/private_mounts.h"

namespace {

// In the child: a mount namespace of its own (a user namespace too when not root) and a tmpfs
// on `dir`, filled up when `fill`.
void MountScratch(const std::string& dir, const std::string& options, bool fill) {
    if (const std::string why = EnterPrivateMountNamespace(); !why.empty()) {
        ChildWrite(why + "\n");
        ::_exit(kChildSetupFailed);
    }
    unsigned long flags = MS_NOSUID | MS_NODEV;
    std::string data = "mode=0777";
    if (options == "ro") {
        flags |= MS_RDONLY;
    } else {
        data += "," + options;
    }
    if (::mount("tmpfs", dir.c_str(), "tmpfs", flags, data.c_str()) != 0) ChildFail("mount");
    if (!fill) return;
    const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) ChildFail("filler");
    const char zeros[512] = {};
    while (::write(fd, zeros, sizeof zeros) > 0) {
    }
    while (::write(fd, zeros, 1) > 0) {
    }
    ::close(fd);
}

TOutputTo Into(const std::optional<std::string>& to) {
    if (!to) return {};
    if (*to == kNoReader) return {TOutputTo::TKind::NoReader, ""};
    return TOutputTo::File(*to);
}

}  // namespace

TProcessOptions AsScript(const TProgramStart& start) {
    TProcessOptions options;
    options.Argv = {SKELWRIGHT_BINARY};
    options.Argv.insert(options.Argv.end(), start.Args.begin(), start.Args.end());
    options.NewSession = true;
    options.Stdout = Into(start.StdoutTo);
    options.Stderr = Into(start.StderrTo);
    options.Env = {{"LC_ALL", start.Locale}, {"TERM", "xterm-256color"}};
    // The folder is entered after the mount, so that the program runs inside the tmpfs.
    options.InChild = [start] {
        if (start.Mount) MountScratch(start.Dir, *start.Mount, start.FillMount);
        if (::chdir(start.Dir.c_str()) != 0) ChildFail("chdir " + start.Dir);
        if (start.User && ::getuid() == 0) {
            if (::setgid(*start.User) != 0 || ::setuid(*start.User) != 0) ChildFail("setuid");
            // The build may lie where that user cannot reach it (under /root in a chroot).
            if (::access(SKELWRIGHT_BINARY, X_OK) != 0) ChildFail("the program as that user");
        }
    };
    return options;
}

std::string SetupFailure(const TProcessResult& run) {
    if (run.ExitCode != kChildSetupFailed) return "";
    return run.Output.empty() ? "the child's set-up failed" : run.Output;
}
