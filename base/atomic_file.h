// Writing files so that a failure never leaves a half-written file in place of
// a good one: write a temporary file beside the target, then rename it over.
#pragma once

#include <cstddef>
#include <string>

namespace orbivane {

// A temporary file beside a target. Removed when it goes out of scope unless
// it was committed.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { Discard(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates it in the target's folder (a symbolic link's target's folder), with
    // the permissions of the file it will replace, or the usual ones.
    bool CreateBeside(const std::string& target, std::string& error);
    // Writes every byte; false on a write error.
    bool Write(const void* data, std::size_t size);
    // Flushes, closes and renames it over the target (a symbolic link's target,
    // so the link stays); on failure removes it.
    bool Commit(const std::string& target, std::string& error);
    // Closes and removes it.
    void Discard();

    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }
    // The descriptor was handed to a stream that has closed it.
    void ForgetDescriptor() { fd_ = -1; }

private:
    int fd_ = -1;
    int signalSlot_ = -1;
    std::string path_;
};

// The folder a path names a file in: "." for a bare name, "/" at the root.
std::string FolderOf(const std::string& path);

// Whether a file could be written at the path before any work is done for it:
// its folder exists and is writable, and the path is not a folder.
bool CanWriteFileAt(const std::string& path, std::string& error);
// Whether two paths name one file (after symbolic links), existing or not.
bool SameFile(const std::string& a, const std::string& b);

// SIGINT, SIGTERM and SIGHUP remove the process's temporary files before it ends.
void RemoveTemporaryFilesOnSignals();

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& error);
inline bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    return WriteFileAtomically(path, text.data(), text.size(), error);
}

}  // namespace orbivane
