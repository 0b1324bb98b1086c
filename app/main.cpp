// Skelwright's main routine: a failed allocation ends the program with the failure report;
// arguments are carried out without the screen; otherwise the terminal is taken (or the program
// says why it cannot run), and the application runs on it.
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/run_application.h"
#include "app/run_command_line.h"
#include "app/standard_descriptors.h"
#include "framework/terminal/terminal_driver.h"
#include "generator/pending_temporary_file.h"
#include "shared/run_error.h"

int main(int argc, char** argv) {
    OpenMissingStandardDescriptors();
    InstallHeapErrorHandler();
    // The character classification and set from the environment, for the whole program: the
    // texts read and shown, the file names made (DiskFileName), the terminal's glyphs. Numbers
    // and dates stay "C". Arguments of printable ASCII read the same in every locale: a make,
    // the usage or the version from them loads none.
    bool localeSet = false;
    if (argc <= 1 || ArgumentsNeedTheLocale(argc, argv)) {
        std::setlocale(LC_CTYPE, "");
        localeSet = true;
    }
    if (argc > 1) {
        if (const std::optional<int> code = RunCommandLine(argc, argv)) return *code;
    }
    if (!localeSet) std::setlocale(LC_CTYPE, "");
    AddExitHook(TTerminalDriver::ReleaseForReport);
    // A signal that ends the program during Begin Make takes the unfinished temporary file along.
    TTerminalDriver::SetSignalCleanup(RemovePendingTemporaryFile);
    std::string error;
    std::unique_ptr<TTerminalDriver> terminal = TTerminalDriver::Open(error);
    if (!terminal) {
        std::fprintf(stderr, "skelwright: %s\n", error.c_str());
        return 1;
    }
    const int code = RunApplication(*terminal);
    terminal.reset();  // the terminal as it was found
    return code;
}
