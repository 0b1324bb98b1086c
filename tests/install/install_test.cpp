// `make install` puts the program into bin/ and its manual page into share/man/man1/.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(Install, PutsTheProgramAndItsManualPageUnderThePrefix) {
    char pattern[] = "/tmp/skelwright-install-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path prefix = pattern;
    const std::string command = std::string("cmake --install '") + SKELWRIGHT_BUILD_DIR +
                                "' --prefix '" + prefix.string() + "' >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    const fs::path program = prefix / "bin" / "skelwright";
    ASSERT_TRUE(fs::exists(program));
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(ReadFile(program), ReadFile(SKELWRIGHT_BINARY));

    const fs::path manual = prefix / "share" / "man" / "man1" / "skelwright.1";
    ASSERT_TRUE(fs::exists(manual));
    const std::string page = ReadFile(manual);
    for (const char* part : {".SH KEYS", ".SH OUTPUT FILE", ".SH EXIT STATUS", "Runtime error"}) {
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
    fs::remove_all(prefix);
}

}  // namespace
