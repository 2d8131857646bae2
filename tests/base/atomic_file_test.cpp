#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/atomic_file.h"

namespace orbivane {
namespace {

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only the target and nothing else is left in the folder, whatever happened.
TEST(AtomicFile, TemporaryFilesNeverOutliveTheirScope) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("orbivane_atomic_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string target = (folder / "kept.txt").string();
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(target, std::string("first"), error)) << error;
    {
        TemporaryFile abandoned;  // written, never committed
        ASSERT_TRUE(abandoned.CreateBeside(target, error));
        ASSERT_TRUE(abandoned.Write("second", 6));
    }
    EXPECT_EQ(Read(target), "first");
    {
        TemporaryFile file;
        ASSERT_TRUE(file.CreateBeside(target, error));
        ASSERT_TRUE(file.Write("third", 5));
        EXPECT_FALSE(file.Commit((folder / "no such folder" / "x").string(), error)) << "a rename that fails";
    }
    EXPECT_FALSE(WriteFileAtomically((folder / "missing" / "y.txt").string(), std::string("z"), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_EQ(Read(target), "first");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";
    std::filesystem::remove_all(folder);
}

// An interrupt or a termination while a file is being written removes the
// temporary file before the process ends by that signal.
TEST(AtomicFile, SignalsRemoveTemporaryFiles) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("orbivane_signal_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (const int signal : {SIGINT, SIGTERM}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RemoveTemporaryFilesOnSignals();
            TemporaryFile first, second;
            std::string error;
            if (!first.CreateBeside((folder / "a.png").string(), error) ||
                !second.CreateBeside((folder / "b.png").string(), error))
                _exit(3);
            raise(signal);
            _exit(4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "signal " << signal;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orbivane
