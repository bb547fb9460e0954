// The generator's contract: same bytes on every run, clear refusals of bad input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "AssetFiles.h"
#include "Sheet.h"

using namespace assettest;

namespace {

// Tests the asset generator from outside and its sheet packer from inside. runGenerator starts the
// program as a child process and returns its exit code and error text. One test builds into a
// temporary directory and compares every file with the shipped resources; a table of bad command
// lines checks the exit codes and messages. The Packer cases call buildSheet directly with plain
// red frames and check whether they fit on one sheet.
struct RunResult {
    int exitCode = -1;
    std::string stderrText;
};

// Runs the generator with the given arguments (no shell), capturing its error output.
RunResult runGenerator(const std::vector<std::string>& args) {
    int pipefd[2];
    RunResult r;
    // The result still holds exit code -1, which no test expects.
    if (pipe(pipefd) != 0) return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 2);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        close(pipefd[0]);
        std::vector<char*> argv;
        // exe and copy own the bytes that argv points into, so both must stay alive until execv.
        std::string exe = ASSETS_GENERATOR;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        // execv finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers
        // inherited from the test process, which would otherwise run or flush twice.
        _exit(127);
    }
    // While the parent holds a write end, read never reports end of file and the loop below would
    // hang. The pipe is drained before waitpid because a child blocked on a full pipe would never
    // exit.
    close(pipefd[1]);
    char buf[512];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.stderrText.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and reports -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string tempDir() {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/assetgen-test-XXXXXX";
    char* d = mkdtemp(tmpl);
    return d ? d : "";
}

void removeTree(const std::string& dir) {
    for (const auto& f : listFiles(dir)) std::remove((dir + "/" + f).c_str());
    rmdir((dir + "/fonts").c_str());
    rmdir(dir.c_str());
}

TEST(Generator, ASecondRunGivesTheSameBytes) {
    std::string dir = tempDir();
    ASSERT_FALSE(dir.empty());
    RunResult r = runGenerator({"--out", dir});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    std::vector<std::string> built = listFiles(resourcesDir()), again = listFiles(dir);
    // Catches files present on one side only; the loop below goes through the new files alone.
    EXPECT_EQ(built, again);
    for (const auto& f : again) {
        bool ok1 = false, ok2 = false;
        std::string a = readFile(resourcesDir() + "/" + f, &ok1), b = readFile(dir + "/" + f, &ok2);
        EXPECT_TRUE(ok1 && ok2) << f;
        // Compared as a bool so that a failure does not print binary contents.
        EXPECT_TRUE(a == b) << f << " differs between runs";
    }
    removeTree(dir);
}

struct BadCall {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
};

class GeneratorRefuses : public ::testing::TestWithParam<BadCall> {};

TEST_P(GeneratorRefuses, WithAMessageAndNonZeroExit) {
    RunResult r = runGenerator(GetParam().args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_NE(r.stderrText.find("assetgen"), std::string::npos) << r.stderrText;
}

// Exit code 2 stands for a command line that is wrong in itself, 1 for a well-formed one whose
// output directory or font can't be used.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratorRefuses,
    ::testing::Values(
        BadCall{"NoArguments", {}, 2}, BadCall{"UnknownFlag", {"--frobnicate"}, 2},
        BadCall{"MissingValue", {"--out"}, 2},
        BadCall{"BothModes", {"--out", "/tmp/x", "--preview", "/tmp/y"}, 2},
        BadCall{"OutUnderAFile", {"--out", "/dev/null/res"}, 1},
        BadCall{"MissingFont", {"--out", "/tmp/assetgen-never", "--cjk-font", "/nonexistent.ttc"}, 1},
        BadCall{
            "MissingRoundedFont", {"--out", "/tmp/assetgen-never", "--rounded-font", "/nonexistent.ttf"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct PackCase {
    const char* name;
    std::vector<std::pair<int, int>> sizes;
    bool fits;
};

class Packer : public ::testing::TestWithParam<PackCase> {};

TEST_P(Packer, FitsOrRefuses) {
    assetgen::SheetSpec spec{"test", {}};
    int i = 0;
    for (auto [w, h] : GetParam().sizes)
        spec.frames.push_back({"f" + std::to_string(i++) + ".png", w, h, [](cairo_t* cr, double, double) {
                                   cairo_set_source_rgb(cr, 1, 0, 0);
                                   cairo_paint(cr);
                               }});
    assetgen::BuiltSheet b;
    std::string error;
    bool ok = assetgen::buildSheet(spec, b, error);
    EXPECT_EQ(ok, GetParam().fits) << error;
    if (ok) {
        EXPECT_LE(b.width, 2048);
        EXPECT_LE(b.height, 2048);
        EXPECT_EQ(b.placements.size(), spec.frames.size());
    } else {
        EXPECT_FALSE(error.empty());
    }
    b.release();
}

// The sizes sit at the 2048 limit: a 2048 wide frame fits only if no gutter is added at the edge,
// and 2049 is one too many. Of five 1000 px squares four fit as two by two, while a third row or
// column would need 3000.
INSTANTIATE_TEST_SUITE_P(Cases, Packer,
                         ::testing::Values(PackCase{"OneSmall", {{10, 10}}, true},
                                           PackCase{"FullSideNeedsNoGutterAtTheEdge", {{2048, 100}}, true},
                                           PackCase{"TooWide", {{2049, 10}}, false},
                                           PackCase{"Empty", {{0, 10}}, false},
                                           PackCase{"TooManyForOneSheet",
                                                    std::vector<std::pair<int, int>>(5, {1000, 1000}),
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
