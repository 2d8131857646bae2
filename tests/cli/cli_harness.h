// Running the orbivane binary from a test: a private folder per test process,
// the exit status and both output streams of a run, and small image fixtures.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/cli/image_files.h"
#include "tests/support/grey_jpeg.h"
#include "tests/support/slurp.h"
#include "tests/support/working_folders.h"

namespace orbivane::testing {

struct Outcome {
    int status;  // the exit status, or 128 + the signal that ended the run
    std::string err;
    std::string out;
};

// This process's folder, removed when it ends.
inline const std::string& Dir() {
    static const std::string dir = [] {
        static std::string d = ::testing::TempDir() + "orbivane_cli_" + std::to_string(getpid());
        mkdir(d.c_str(), 0700);
        std::atexit([] { std::filesystem::remove_all(d); });
        return d;
    }();
    return dir;
}

inline bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

inline std::string WriteText(const std::string& name, const std::string& text) {
    const std::string path = Dir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Runs `prefix orbivane args` through the shell with its cache in cacheFolder.
inline Outcome RunOrbivane(const std::string& cacheFolder, const std::string& args, const std::string& prefix = "") {
    mkdir(cacheFolder.c_str(), 0700);
    const std::string out = Dir() + "/stdout.txt", err = Dir() + "/stderr.txt";
    // Without a prefix of its own, a run has no display: no window of the
    // module's may open on the desktop of whoever runs the tests.
    const std::string noDisplay = prefix.empty() ? " -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM" : "";
    const std::string command = prefix + " env" + noDisplay + " " + WorkingFoldersEnvironment(cacheFolder) + " " +
                                std::string(ORBIVANE_BINARY) + " " + args + " >" + out + " 2>" + err;
    const int raw = std::system(("bash -c '" + command + "'").c_str());
    int status = -1;
    if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
    return Outcome{status, Slurp(err), Slurp(out)};
}

// Starts `orbivane args` with its cache in cacheFolder and its output
// dropped, without waiting for it: the child's process id, or -1.
inline pid_t StartOrbivane(const std::string& cacheFolder, const std::string& args) {
    const std::string command = "exec env " + WorkingFoldersEnvironment(cacheFolder) + " " +
                                std::string(ORBIVANE_BINARY) + " " + args + " >/dev/null 2>&1";
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

// An image with a pattern of samples, saved through the host's writer.
inline std::string WriteFixture(const std::string& name, int w, int h, int channels, int depth = 8) {
    cli::HostImage image;
    std::string error;
    EXPECT_TRUE(cli::MakeCanvas(image, w, h, depth, channels == 1, false, error));
    for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = static_cast<std::uint8_t>(i * 7);
    const std::string path = Dir() + "/" + name;
    EXPECT_TRUE(cli::SaveImage(path, image, error)) << error;
    return path;
}

}  // namespace orbivane::testing
