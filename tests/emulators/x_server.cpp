/*
 * Starts Xvfb and blocks until it has reported its display number through a pipe. The constructor
 * does the work and returns early on a failure with the reason in whyNot_; display_ is filled
 * last, so Started() is true only when the steps before it went well.
 */
#include "emulators/x_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/wait_until.h"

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
    server_.emplace(BesideTheTest({xvfb, "-displayfd", "3", "-screen", "0",
                                   std::to_string(width) + "x" + std::to_string(height) + "x24",
                                   "-nolisten", "tcp", "-noreset"},
                                  {std::string("PATH=") + (path ? path : "/usr/bin:/bin")}, logPath,
                                  ready[1]));
    ::close(ready[1]);
    ::fcntl(ready[0], F_SETFL, O_NONBLOCK);
    // Our own write end is closed by now, so read can return 0 once no writer is left.
    std::string number;
    bool ended = false;  // the line, or the pipe
    WaitUntil(
        [&] {
            char c = 0;
            ssize_t n = 0;
            while ((n = ::read(ready[0], &c, 1)) == 1 && c != '\n') number += c;
            // While nothing has arrived, read gives -1 and the wait goes on; digits already read
            // stay in `number` for the next pass.
            ended = n == 0 || c == '\n';
            return ended || !server_->Running();
        },
        std::chrono::seconds(15), std::chrono::milliseconds(20));
    ::close(ready[0]);
    if (number.empty() || !server_->Running()) {
        std::ifstream log(logPath);
        std::ostringstream text;
        text << log.rdbuf();
        whyNot_ = "Xvfb did not come up: " + text.str();
        server_.reset();
        return;
    }
    display_ = ":" + number;
}
