#include "e2e/tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/wait_until.h"

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string RunCapture(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
    return out;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

bool TmuxAvailable() {
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

TmuxSession::TmuxSession(const Options& options) {
    char pattern[] = "/tmp/skelwright-e2e-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    fs::permissions(dir_, fs::perms::all);  // the program may run as another user
    socket_ = (dir_ / "tmux.sock").string();

    std::ofstream rc(dir_ / "bashrc");
    rc << "PS1='$ '\nunset PROMPT_COMMAND HISTFILE\n";
    rc.close();

    std::string env = "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + Quote(dir_.string()) +
                      " TERM=" + Quote(options.term) + " LANG=" + Quote(options.lang) +
                      " LC_ALL=" + Quote(options.lang) +
                      // tmux's own mark that the pane is inside it, whatever TERM says
                      " TMUX=\"$TMUX\"";
    for (const auto& e : options.env) env += " " + Quote(e);
    const std::string shell =
        env + " bash --noprofile --rcfile " + Quote((dir_ / "bashrc").string()) + " -i";
    Tmux({"-f", "/dev/null", "new-session", "-d", "-s", "e2e", "-x", std::to_string(options.width),
          "-y", std::to_string(options.height), "-c", dir_.string(), shell});
    Tmux({"set-option", "-g", "escape-time", "0"});
    Tmux({"set-option", "-g", "status", "off"});
    Tmux({"resize-window", "-t", "e2e", "-x", std::to_string(options.width), "-y",
          std::to_string(options.height)});
    WaitFor("$");
}

TmuxSession::~TmuxSession() {
    Tmux({"kill-server"});
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
    std::string command = "tmux -S " + Quote(socket_);
    for (const auto& a : args) command += " " + Quote(a);
    return RunCapture(command + " 2>/dev/null");
}

void TmuxSession::Command(const std::string& line) {
    Tmux({"send-keys", "-t", "e2e", "-l", line});
    Tmux({"send-keys", "-t", "e2e", "Enter"});
}

void TmuxSession::Start(const std::string& program, const std::string& workdir,
                        const std::string& prefix) {
    ++runs_;
    for (const char* f : {"rc", "rc.tmp", "pid", "stdout", "stty.before", "stty.after"}) {
        std::error_code ec;
        fs::remove(dir_ / f, ec);
    }
    modes_before_ = Modes();
    // The run is a script of its own, so that a job stopped with Ctrl-Z stops all of it and the
    // shell goes on with nothing. The pid is written by a shell that then execs the prefix,
    // which execs the program: all three are one process.
    const std::string d = dir_.string();
    std::ofstream script(dir_ / "run.sh");
    script << "ulimit -c 0\n"
           << "clear\n"
           << "stty -g > " << Quote(d + "/stty.before") << "\n"
           << "cd " << Quote(workdir.empty() ? d : workdir) << " || exit 99\n"
           << R"(sh -c 'echo $$ > "$0"; exec "$@"' )" << Quote(d + "/pid") << " " << prefix << " "
           << Quote(program) << " > " << Quote(d + "/stdout") << "\n"
           << "echo $? > " << Quote(d + "/rc.tmp") << "\n"
           << "stty -g > " << Quote(d + "/stty.after") << "\n"
           << "mv " << Quote(d + "/rc.tmp") << " " << Quote(d + "/rc") << "\n";
    script.close();
    Command("sh " + Quote(d + "/run.sh"));
}

void TmuxSession::Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "e2e"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
}

void TmuxSession::Text(const std::string& text) {
    Tmux({"send-keys", "-t", "e2e", "-l", text});
}

void TmuxSession::Mouse(int button, int x, int y, bool press) {
    const std::string seq = "\x1b[<" + std::to_string(button) + ";" + std::to_string(x + 1) + ";" +
                            std::to_string(y + 1) + (press ? "M" : "m");
    Text(seq);
}

void TmuxSession::Click(int x, int y) {
    Mouse(0, x, y, true);
    Mouse(0, x, y, false);
}

void TmuxSession::Resize(int width, int height) {
    Tmux({"resize-window", "-t", "e2e", "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::string TmuxSession::Screen() const {
    return Tmux({"capture-pane", "-p", "-t", "e2e"});
}

std::vector<std::string> TmuxSession::Rows() const {
    std::vector<std::string> rows;
    std::istringstream in(Screen());
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

bool TmuxSession::WaitUntil(const std::function<bool(const std::string&)>& pred,
                            std::chrono::milliseconds timeout) const {
    return ::WaitUntil([&] { return pred(Screen()); }, timeout, std::chrono::milliseconds(20));
}

bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) const {
    return WaitUntil([&](const std::string& s) { return s.find(text) != std::string::npos; },
                     timeout);
}

int TmuxSession::WaitForExit(std::chrono::milliseconds timeout) const {
    if (!::WaitUntil([&] { return fs::exists(dir_ / "rc"); }, timeout,
                     std::chrono::milliseconds(20))) {
        return -1;
    }
    return std::stoi(ReadFile(dir_ / "rc"));
}

int TmuxSession::ProgramPid(std::chrono::milliseconds timeout) const {
    std::string pid;
    const bool written = ::WaitUntil(
        [&] {
            pid = ReadFile(dir_ / "pid");
            return !pid.empty() && pid.back() == '\n';
        },
        timeout, std::chrono::milliseconds(10));
    return written ? std::stoi(pid) : 0;
}

std::string TmuxSession::ProgramStdout() const {
    return ReadFile(dir_ / "stdout");
}
std::string TmuxSession::SttyBefore() const {
    return ReadFile(dir_ / "stty.before");
}
std::string TmuxSession::SttyAfter() const {
    return ReadFile(dir_ / "stty.after");
}

std::string TmuxSession::SttyNow() const {
    return RunCapture("stty -g -F " + Quote(PaneFormat("#{pane_tty}")) + " 2>/dev/null");
}

std::string TmuxSession::Modes() const {
    return PaneFormat(
        "cursor=#{cursor_flag} alternate=#{alternate_on} keypad=#{keypad_flag}"
        "/#{keypad_cursor_flag} mouse=#{mouse_any_flag}/#{mouse_standard_flag}"
        "/#{mouse_button_flag}/#{mouse_all_flag}/#{mouse_sgr_flag}/#{mouse_utf8_flag}");
}

std::string TmuxSession::PaneFormat(const std::string& format) const {
    std::string out = Tmux({"display-message", "-p", "-t", "e2e", format});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}
