#include "emulators/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

TXServer::TXServer(const std::string& logPath, int width, int height) {
    const char* path = std::getenv("PATH");
    const std::string xvfb = "/usr/bin/Xvfb";
    if (::access(xvfb.c_str(), X_OK) != 0) {
        whyNot_ = "Xvfb is not installed (" + xvfb + ")";
        return;
    }
    int ready[2];
    if (::pipe(ready) != 0) {
        whyNot_ = "no pipe for the display number";
        return;
    }
    // -displayfd: the server takes the first free display and writes its number to us.
    const bool started =
        server_.Start({xvfb, "-displayfd", "3", "-screen", "0",
                       std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                       "tcp", "-noreset"},
                      {std::string("PATH=") + (path ? path : "/usr/bin:/bin")}, logPath, ready[1]);
    ::close(ready[1]);
    if (!started) {
        ::close(ready[0]);
        whyNot_ = "Xvfb could not be started";
        return;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{ready[0], POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) {
            if (!server_.Running()) break;
            continue;
        }
        char c = 0;
        if (::read(ready[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    ::close(ready[0]);
    if (number.empty() || !server_.Running()) {
        std::ifstream log(logPath);
        std::ostringstream text;
        text << log.rdbuf();
        whyNot_ = "Xvfb did not come up: " + text.str();
        server_.Stop();
        return;
    }
    display_ = ":" + number;
}
