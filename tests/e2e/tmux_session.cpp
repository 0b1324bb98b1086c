/*
 * Drives a private tmux server through the tmux command, one process per request, with its socket,
 * script and result files in one temporary folder. The constructor brings up a bare shell; Start
 * types a script's name into it, and that script leaves the program's pid, output, exit status and
 * line modes as files. WaitForExit, ProgramPid, SttyBefore and SttyAfter read those files, while
 * Screen and Modes ask tmux about the pane as it is now. The waits poll, so a result counts only
 * once its file or text is there.
 */
#include "e2e/tmux_session.h"

#include <fstream>
#include <sstream>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;

bool TmuxAvailable() {
    return RunShell("tmux -V >/dev/null 2>&1").ExitCode == 0;
}

TmuxSession::TmuxSession(const Options& options) : dir_(temp_.Path()) {
    fs::permissions(dir_, fs::perms::all);  // the program may run as another user
    socket_ = (dir_ / "tmux.sock").string();

    std::ofstream rc(dir_ / "bashrc");
    rc << "PS1='$ '\nunset PROMPT_COMMAND HISTFILE\n";
    rc.close();

    // env -i drops the test's own environment. TMUX stands in double quotes, unlike the rest,
    // because the shell that tmux starts must expand it before env clears it.
    std::string env = "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=" + ShellQuote(dir_.string()) +
                      " TERM=" + ShellQuote(options.term) + " LANG=" + ShellQuote(options.lang) +
                      " LC_ALL=" + ShellQuote(options.lang) +
                      // tmux's own mark that the pane is inside it, whatever TERM says
                      " TMUX=\"$TMUX\"";
    // Added last, so a setting here wins over one of the same name above.
    for (const auto& e : options.env) env += " " + ShellQuote(e);
    const std::string shell =
        env + " bash --noprofile --rcfile " + ShellQuote((dir_ / "bashrc").string()) + " -i";
    Tmux({"-f", "/dev/null", "new-session", "-d", "-s", "e2e", "-x", std::to_string(options.width),
          "-y", std::to_string(options.height), "-c", dir_.string(), shell});
    Tmux({"set-option", "-g", "escape-time", "0"});
    // Switched off before the resize, so that no row of the requested height goes to a status
    // line.
    Tmux({"set-option", "-g", "status", "off"});
    Tmux({"resize-window", "-t", "e2e", "-x", std::to_string(options.width), "-y",
          std::to_string(options.height)});
    // The prompt from bashrc shows that the shell is ready for typing.
    WaitFor("$");
}

TmuxSession::~TmuxSession() {
    // Runs before the members are destroyed: the server and its shell are told to end while their
    // folder still exists.
    Tmux({"kill-server"});
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
    TProcessOptions options;
    options.Argv = {"tmux", "-S", socket_};
    options.Argv.insert(options.Argv.end(), args.begin(), args.end());
    options.Stderr = TOutputTo::Null();
    return RunProcess(options).Output;
}
void TmuxSession::Command(const std::string& line) {
    // With -l the line is typed as characters, even if it spells a key name; Enter has to be a
    // key, so it is sent without -l.
    Tmux({"send-keys", "-t", "e2e", "-l", line});
    Tmux({"send-keys", "-t", "e2e", "Enter"});
}

void TmuxSession::Start(const std::string& program, const std::string& workdir,
                        const std::string& prefix) {
    ++runs_;
    // An rc or pid left from an earlier run would satisfy WaitForExit or ProgramPid at once.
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
    // In the sh -c line, $0 is the pid file and "$@" the prefix and program. The status is renamed
    // to rc as the last step, so whoever sees rc finds it complete and stty.after written. A
    // program ended by a signal gives 128 plus its number: SIGTERM, 15, gives 143.
    script << "ulimit -c 0\n"
           << "clear\n"
           << "stty -g > " << ShellQuote(d + "/stty.before") << "\n"
           << "cd " << ShellQuote(workdir.empty() ? d : workdir) << " || exit 99\n"
           << R"(sh -c 'echo $$ > "$0"; exec "$@"' )" << ShellQuote(d + "/pid") << " " << prefix
           << " " << ShellQuote(program) << " > " << ShellQuote(d + "/stdout") << "\n"
           << "echo $? > " << ShellQuote(d + "/rc.tmp") << "\n"
           << "stty -g > " << ShellQuote(d + "/stty.after") << "\n"
           << "mv " << ShellQuote(d + "/rc.tmp") << " " << ShellQuote(d + "/rc") << "\n";
    script.close();
    Command("sh " + ShellQuote(d + "/run.sh"));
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
    // SGR coordinates count from 1: a press of button 0 at x 4, y 2 is sent as ESC [<0;5;3M, and
    // its release ends in m.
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
    // The leading :: reaches the free function, which this member's name would otherwise hide.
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
            // The newline marks a fully written number; without this check a part of the pid could
            // be taken for all of it.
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
    // Works from outside the pane, so nothing has to be typed into the program that occupies it.
    return RunCommand({"stty", "-g", "-F", PaneFormat("#{pane_tty}")}).Output;
}

std::string TmuxSession::Modes() const {
    return PaneFormat(
        "cursor=#{cursor_flag} alternate=#{alternate_on} keypad=#{keypad_flag}"
        "/#{keypad_cursor_flag} mouse=#{mouse_any_flag}/#{mouse_standard_flag}"
        "/#{mouse_button_flag}/#{mouse_all_flag}/#{mouse_sgr_flag}/#{mouse_utf8_flag}");
}

std::string TmuxSession::PaneFormat(const std::string& format) const {
    // The line end that tmux adds has to go, since SttyNow passes the result on as a device path.
    std::string out = Tmux({"display-message", "-p", "-t", "e2e", format});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}
