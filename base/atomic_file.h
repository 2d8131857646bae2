// Writing files so that a failure never leaves a half-written file in place of
// a good one: write a temporary file beside the target, then rename it over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace orbivane {

// What a write does with a symbolic link at the target: a user's own link to
// a file of theirs is written through (the link stays); in a folder of
// pictures the program owns, a link is replaced like any file and never followed.
enum class AtLink { kWriteThrough, kReplace };

// A temporary file beside a target. Removed when it goes out of scope unless
// it was committed. Its name (".orbivane-PID-XXXXXX") says which process made
// it, so that one left by a process that was killed is removed later.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { Discard(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates it in the target's folder (with kWriteThrough, a symbolic link's
    // target's folder), with the permissions of the file it will replace, or
    // the usual ones.
    bool CreateBeside(const std::string& target, std::string& error, AtLink atLink = AtLink::kWriteThrough);
    // Writes every byte; false on a write error.
    bool Write(const void* data, std::size_t size);
    // Writes every byte at `offset` (a length field written earlier as a
    // placeholder) and leaves the position where it was; false on a write error.
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    // A buffered stream writing through a copy of the descriptor, which the
    // caller closes before Commit; null when none can be had.
    std::FILE* OpenStream();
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
    AtLink atLink_ = AtLink::kWriteThrough;
    std::string path_;
};

// The folder a path names a file in: "." for a bare name, "/" at the root.
std::string FolderOf(const std::string& path);

// Removes the file at path (a link itself, never what it names); false when
// nothing was removed.
bool RemoveFile(const std::string& path);

// Whether a file could be written at the path before any work is done for it:
// its folder exists and is writable, and the path is not a folder.
bool CanWriteFileAt(const std::string& path, std::string& error);
// Whether two paths name one file (after symbolic links), existing or not.
bool SameFile(const std::string& a, const std::string& b);

// SIGINT, SIGTERM and SIGHUP remove the process's temporary files before it ends.
void RemoveTemporaryFilesOnSignals();
// A folder of this process's own files (a stage) that those signals remove
// with its files; a slot to hand back when the folder is put in place or
// removed (-1 when none was free).
int RemoveFolderOnSignals(const std::string& folder);
void KeepFolderOnSignals(int slot);

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& error,
                         AtLink atLink = AtLink::kWriteThrough);
inline bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    return WriteFileAtomically(path, text.data(), text.size(), error);
}

// A folder for the pictures the program writes (a page's pictures, a set of
// maps): made when missing; when it exists it must be a real folder, not a
// link, and belong to this user (another user's folder could hold links to
// that user's victims). False with the path and the reason otherwise.
bool MakeOwnFolder(const std::string& folder, std::string& error);

// Removes the temporary files ".orbivane-PID-*" in a folder that belong to this
// user, were left by a process that no longer runs and have not changed for
// a minute (a killed run's partial output). At most once per folder and process.
void RemoveStaleTemporaries(const std::string& folder);
// The same for files named `prefix` + "PID-..." (downloads in the private folder).
void RemoveStaleFiles(const std::string& folder, const std::string& prefix);
// Whether folder/name is `prefix` + "PID-...", made by this user's process PID
// that no longer runs, unchanged for a minute, and a regular file (or, with
// isFolder, a real folder).
bool LeftByEndedRun(const std::string& folder, const std::string& name, const std::string& prefix, bool isFolder);

// The process's file-creation mask, read once (it is never set: setting it
// to read it would race every other thread that creates files).
unsigned ProcessUmask();

}  // namespace orbivane
