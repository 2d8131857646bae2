/*
 * Exercises TemporaryFile and WriteFileAtomically on real folders, each named after the running
 * process so that parallel runs do not meet. Every case ends by looking at what the folder still
 * holds: after a scope that never commits, after a rename that fails, after a signal, and after a
 * kill that no handler sees. The signal and kill cases fork, because the process that owns the
 * temporary file has to die while the parent stays to inspect the folder.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/atomic_file.h"

namespace orbivane {
namespace {

// A file that cannot be opened reads as an empty string, so a missing target shows up as a failed
// comparison.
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
        // The new name lies in a folder that does not exist, so the rename fails after the bytes
        // are written; the end of the scope still has to remove them.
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
            // The handlers are installed in the child alone, which leaves the test runner's own
            // signal behaviour as it was.
            RemoveTemporaryFilesOnSignals();
            TemporaryFile first, second;
            std::string error;
            // The child leaves through _exit, so it never returns into the test runner's code.
            // Codes 3 (no file made) and 4 (the signal did not end it) are normal exits, which
            // WIFSIGNALED in the parent rejects.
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

// A run killed where no handler runs (SIGKILL) leaves its temporary file; the
// next write into that folder removes it, and only it: not a live process's,
// not one changed within the last minute, not another user's, not a link.
TEST(AtomicFile, TheNextWriteRemovesAKilledRunsTemporaryFile) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(::testing::TempDir()) / ("orbivane_stale_" + std::to_string(getpid()));
    // A folder left by an earlier process with the same id would put extra entries beside the
    // killed run's file, and the search below expects one.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TemporaryFile partial;
        std::string error;
        if (!partial.CreateBeside((folder / "picture.psd").string(), error)) _exit(3);
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string dead = std::to_string(child);
    fs::path killed;
    for (const auto& entry : fs::directory_iterator(folder)) killed = entry.path();
    ASSERT_EQ(killed.filename().string().rfind(".orbivane-" + dead + "-", 0), 0u) << killed;
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(killed, hourAgo);
    // Each entry has one reason to be spared: "fresh" is too new, "foreign" has another owner,
    // "link" is a symlink, and "alive" carries this process's id instead of the dead child's.
    struct Kept {
        const char* name;
        bool old;
    } kept[] = {{"fresh", false}, {"foreign", true}, {"link", true}, {"alive", true}};
    const auto path = [&](const Kept& k) {
        const std::string pid = std::string(k.name) == "alive" ? std::to_string(getpid()) : dead;
        return folder / (".orbivane-" + pid + "-" + k.name);
    };
    for (const Kept& k : kept) {
        if (std::string(k.name) == "link")
            fs::create_symlink(folder / "elsewhere", path(k));
        else
            std::ofstream(path(k)) << k.name;
        if (std::string(k.name) == "foreign") {
            // Giving a file to another user needs privileges, so the test stops here when it runs
            // as an ordinary user.
            ASSERT_EQ(chown(path(k).c_str(), 65534, 65534), 0);
        }
        // Setting the time would follow the link to "elsewhere", which does not exist, and throw.
        if (k.old && std::string(k.name) != "link") fs::last_write_time(path(k), hourAgo);
    }
    std::string error;
    ASSERT_TRUE(WriteFileAtomically((folder / "picture.psd").string(), std::string("whole"), error)) << error;
    EXPECT_FALSE(fs::exists(killed));
    // The link dangles, so a check that follows it would call it missing; symlink_status looks at
    // the link itself.
    for (const Kept& k : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(path(k)))) << k.name;
    fs::remove_all(folder);
}

}  // namespace
}  // namespace orbivane
