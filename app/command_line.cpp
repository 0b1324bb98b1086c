/*
 * Reads the arguments once from left to right and sums them up in one TCommandLine. The loop only
 * notes which flags were seen and stores the texts; the action is chosen after the last argument,
 * so a bad argument at the end still wins over a --help before it. Text options go through one
 * table, and each refusal leaves through the same helper.
 */
#include "app/command_line.h"

#include "framework/shown_text.h"

namespace {

// Field is a pointer to member, so one loop can store into whichever text the matching row names.
// Long and Short carry their dashes because they are compared with the raw argument.
struct TTextOption {
    std::string_view Long;
    std::string_view Short;
    std::optional<std::string> TCommandLine::*Field;
};

// A new row is enough for parsing, but kUsageText and the --quiet refusal name these options by
// hand.
constexpr TTextOption kTextOptions[] = {
    {"--name", "-n", &TCommandLine::Name},
    {"--description", "-d", &TCommandLine::Description},
    {"--author", "-a", &TCommandLine::Author},
};

// Starts from a fresh TCommandLine, so texts and Quiet gathered before the bad argument are
// dropped.
TCommandLine Refused(std::string error) {
    TCommandLine line;
    line.Action = TCommandAction::Refuse;
    line.Error = std::move(error);
    return line;
}

// The argument as a message shows it: quoted, its control bytes escaped.
std::string Quoted(std::string_view arg) {
    return "'" + ShownText(arg) + "'";
}

}  // namespace

const char* const kUsageText =
    "Usage: skelwright\n"
    "       skelwright --name NAME [--description TEXT] [--author TEXT] [--quiet]\n"
    "\n"
    "Without arguments Skelwright runs full screen: type the program name, the\n"
    "description and the author into Program Information (Alt-P), then choose\n"
    "Begin Make (Alt-B). With --name, --description or --author it writes the same\n"
    "file at once, without the screen; a text not given keeps its placeholder.\n"
    "\n"
    "Options:\n"
    "  -n, --name NAME          the program name, at most 8 characters\n"
    "                           (\"Program\" when not given; empty: \"TVApp\")\n"
    "  -d, --description TEXT   at most 25 characters (\"Program Description\" when\n"
    "                           not given; empty: \"Turbo Vision Application\")\n"
    "  -a, --author TEXT        at most 25 characters (\"Authors Name\" if not given)\n"
    "  -q, --quiet              no \"wrote NAME.PAS\" line on standard error\n"
    "  -h, --help               this text\n"
    "      --version            the version\n"
    "--name=NAME and -nNAME work as well. Texts take only characters of code\n"
    "page 437.\n"
    "\n"
    "Keys on the screen (80x25 at least): Alt-F, Alt-M the menus; Alt-P Program\n"
    "info; Alt-B Begin Make; Alt-A About; Alt-X quit. In a dialog Tab and\n"
    "Shift+Tab move, Enter accepts, Esc cancels.\n"
    "\n"
    "The file: NAME.PAS in the current directory; one of that name is replaced.\n"
    "\n"
    "Exit status: 0 done; 1 no usable terminal, or standard output or error could\n"
    "not be written; 2 a bad argument or text (nothing is written); otherwise the\n"
    "number NNN of the failure report\n"
    "\"Runtime error NNN at SSSS:OOOO.\" on standard output: 3 folder not found,\n"
    "4 no free file handle, 5 access denied, 19 read-only file system, 21 drive\n"
    "not ready, 31 I/O error, 101 disk full, 203 out of memory. See skelwright(1).\n";

TCommandLine ParseCommandLine(const std::vector<std::string_view>& args) {
    TCommandLine line;
    bool help = false, version = false, make = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Reached only when "--" was not already taken as a value: "--name --" makes the name
        // "--".
        if (arg == "--") {
            // The end of the options: what follows is an argument, and the program takes none.
            if (i + 1 < args.size()) return Refused("unexpected argument " + Quoted(args[i + 1]));
            break;
        }
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        if (arg == "--version") {
            version = true;
            continue;
        }
        if (arg == "--quiet" || arg == "-q") {
            line.Quiet = true;
            continue;
        }
        bool matched = false;
        for (const TTextOption& option : kTextOptions) {
            std::optional<std::string_view> value;
            // The next argument is the value whatever it looks like: "--name --quiet" makes the
            // name "--quiet" and leaves Quiet unset. The increment keeps the outer loop from
            // reading it again as an option.
            if (arg == option.Long || arg == option.Short) {
                if (i + 1 == args.size()) {
                    return Refused("option " + Quoted(arg) + " needs a value");
                }
                value = args[++i];
            } else if (arg.starts_with(option.Long) && arg.size() > option.Long.size() &&
                       arg[option.Long.size()] == '=') {
                // "--name=Bob" is cut after the equals sign, at 7, giving "Bob". "--name=" gives
                // an empty text, while "--names" fails the test for the sign and ends as an
                // unknown option.
                value = arg.substr(option.Long.size() + 1);
            } else if (arg.starts_with(option.Short) && arg.size() > option.Short.size() &&
                       !arg.starts_with("--")) {
                // Everything after the two characters is the value, an equals sign included:
                // "-n=Bob" gives "=Bob".
                value = arg.substr(option.Short.size());
            }
            // Tests whether a value was found, not whether it has characters, so an empty text
            // still counts as given and asks for a make.
            if (value) {
                line.*option.Field = std::string(*value);
                matched = make = true;
                break;
            }
        }
        if (matched) continue;
        // Gives "--quiet=1" a message of its own instead of "unknown option". The size test keeps
        // the index inside the argument.
        for (std::string_view flag : {"--help", "--version", "--quiet"}) {
            if (arg.starts_with(flag) && arg.size() > flag.size() && arg[flag.size()] == '=') {
                return Refused("option '" + std::string(flag) + "' takes no value");
            }
        }
        // A lone "-" and an empty argument count as unexpected arguments. Short flags cannot be
        // joined: "-qh" is an unknown option.
        if (arg.starts_with("-") && arg != "-") return Refused("unknown option " + Quoted(arg));
        return Refused("unexpected argument " + Quoted(arg));
    }
    if (help) {
        line.Action = TCommandAction::Help;
    } else if (version) {
        line.Action = TCommandAction::Version;
    } else if (make) {
        // Quiet alone is refused since it asks for nothing, yet it may accompany help or version.
        // With no flag set, Action keeps its default, Screen.
        line.Action = TCommandAction::Make;
    } else if (line.Quiet) {
        return Refused("option '--quiet' needs --name, --description or --author");
    }
    return line;
}
