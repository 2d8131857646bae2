// Atomic files on Windows: the temporary file is made beside the target with
// an exclusive create, flushed, and moved over the target with MoveFileEx
// (replace, write through). Windows ends a process without running signal
// handlers, so a killed run's temporaries are removed by the next run instead.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <set>

#include "base/atomic_file.h"
#include "base/wide_path.h"

namespace orbivane {
namespace {

bool IsSlash(char c) { return c == '/' || c == '\\'; }

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(WidePath(path).c_str()); }

bool IsFolder(DWORD attributes) {
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the process `pid` has ended (or never ran).
bool ProcessEnded(unsigned long pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    // Windows reports an invalid parameter when no process has this number. Another failure, such
    // as access denied, means that one may be running, so it counts as not ended.
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    // A process handle is signaled once the process exits; the zero timeout makes this a poll, not
    // a wait.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

}  // namespace

std::string FolderOf(const std::string& path) {
    std::size_t slash = std::string::npos;
    // Either slash may separate, also mixed: "a/b\c.png" gives "a/b", and "/c.png" keeps its
    // single slash.
    for (std::size_t i = 0; i < path.size(); ++i)
        if (IsSlash(path[i])) slash = i;
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool RemoveFile(const std::string& path) { return DeleteFileW(WidePath(path).c_str()) != 0; }

bool CanWriteFileAt(const std::string& path, std::string& error) {
    const std::string folder = FolderOf(path);
    if (!IsFolder(AttributesOf(folder))) {
        error = path + ": folder " + folder + " does not exist";
        return false;
    }
    if (IsFolder(AttributesOf(path))) {
        error = path + ": is a folder";
        return false;
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    // Compares the text of absolute paths, so the files need not exist. With C:\Work as the
    // current folder, "Out/A.png" and "c:\work\out\a.png" both become the latter.
    const auto full = [](const std::string& path) {
        wchar_t buffer[32768];
        const DWORD n = GetFullPathNameW(WidePath(path).c_str(), 32768, buffer, nullptr);
        // When the buffer is too small, the call returns the size it needs instead of a length, so
        // such a path is compared as given.
        std::wstring text = n > 0 && n < 32768 ? std::wstring(buffer, n) : WidePath(path);
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
        for (wchar_t& c : text)
            if (c == L'/') c = L'\\';
        return text;
    };
    return full(a) == full(b);
}

void RemoveTemporaryFilesOnSignals() {}
// The answer for "no slot", which KeepFolderOnSignals takes without effect.
int RemoveFolderOnSignals(const std::string&) { return -1; }
void KeepFolderOnSignals(int) {}
unsigned ProcessUmask() { return 022; }

bool MakeOwnFolder(const std::string& folder, std::string& error) {
    // A plain file of that name also gives ERROR_ALREADY_EXISTS, so the attributes are still
    // checked below.
    if (!CreateDirectoryW(WidePath(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return error = folder + ": " + SystemErrorText(GetLastError()), false;
    const DWORD attributes = AttributesOf(folder);
    // Tested before IsFolder, because a link to a folder carries the directory attribute too.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return error = folder + ": is a link, not a folder (not followed)", false;
    if (!IsFolder(attributes)) return error = folder + ": is not a folder", false;
    return true;
}

bool LeftByEndedRun(const std::string& folder, const std::string& name, const std::string& prefix, bool isFolder) {
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    char* end = nullptr;
    const unsigned long pid = std::strtoul(name.c_str() + prefix.size(), &end, 10);
    // With the prefix ".orbivane-", the name ".orbivane-1234-00ab3f" gives 1234 and stops at the
    // dash. A name without digits gives 0 and is refused. If a running process has the number
    // again, the file stays.
    if (pid == 0 || end == nullptr || *end != '-' || !ProcessEnded(pid)) return false;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(WidePath(folder + "/" + name).c_str(), GetFileExInfoStandard, &data)) return false;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != isFolder)
        return false;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // FILETIME counts steps of 100 ns, 10,000,000 a second, so a minute is 600,000,000.
    return ticks(now) - ticks(data.ftLastWriteTime) >= 60ull * 10000000ull;
}

void RemoveStaleFiles(const std::string& folder, const std::string& prefix) {
    static std::mutex lock;
    static std::set<std::string> done;
    {
        const std::lock_guard<std::mutex> hold(lock);
        // The zero byte keeps pairs apart that would otherwise join to the same text, such as "a"
        // + "bc" and "ab" + "c". The pair is entered before the scan, so a second caller returns
        // at once, even while the first is still removing files.
        if (!done.insert(folder + '\0' + prefix).second) return;
    }
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileW(WidePath(folder + "/" + prefix + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    // FindFirstFileW has already filled in the first entry, so it is handled before the next is
    // asked for.
    do {
        const std::string name = Utf8(entry.cFileName);
        if (LeftByEndedRun(folder, name, prefix, false)) DeleteFileW(WidePath(folder + "/" + name).c_str());
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

void RemoveStaleTemporaries(const std::string& folder) { RemoveStaleFiles(folder, ".orbivane-"); }

bool TemporaryFile::CreateBeside(const std::string& target, std::string& error, AtLink atLink) {
    // An object used again first gives up its earlier temporary file.
    Discard();
    atLink_ = atLink;
    const std::string folder = FolderOf(target);
    RemoveStaleTemporaries(folder);
    static std::mutex lock;
    static std::mt19937 names(static_cast<unsigned>(GetTickCount()) ^ static_cast<unsigned>(_getpid()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned suffix = 0;
        {
            // The generator is shared by the threads of the process, and drawing a number changes
            // its state.
            const std::lock_guard<std::mutex> hold(lock);
            suffix = names();
        }
        char tail[16];
        // Keeps the low 24 bits as six hex digits: 0x1234ABCD gives "34abcd".
        std::snprintf(tail, sizeof tail, "%06x", suffix & 0xFFFFFFu);
        const std::string path = folder + "/.orbivane-" + std::to_string(_getpid()) + "-" + tail;
        // _O_EXCL fails on a name already taken instead of opening that file, and _O_BINARY keeps
        // newline bytes from being translated.
        fd_ = _wopen(WidePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                     _S_IREAD | _S_IWRITE);
        if (fd_ >= 0) {
            path_ = path;
            return true;
        }
        // Only a taken name is worth another try; other errors would most likely repeat.
        if (errno != EEXIST) break;
    }
    error = target + ": cannot write in " + folder + " (" + std::strerror(errno) + ")";
    return false;
}

bool TemporaryFile::Write(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // _write returns an int, so a chunk is held to 1 GiB, whose count still fits; 3 GiB take
        // at least three calls.
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size - done, 1u << 30));
        const int n = _write(fd_, p + done, chunk);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool TemporaryFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    // Write works at the current position, so this moves there and back. A stream from OpenStream
    // shares that position, so nothing else may write in between.
    const long long at = _lseeki64(fd_, 0, SEEK_CUR);
    if (at < 0 || _lseeki64(fd_, static_cast<long long>(offset), SEEK_SET) < 0) return false;
    const bool written = Write(data, size);
    // The seek stands first so that the position is restored even after a failed write.
    return _lseeki64(fd_, at, SEEK_SET) == at && written;
}

std::FILE* TemporaryFile::OpenStream() {
    // Closing the stream closes only the copy; fd_ stays open for Commit to flush.
    const int copy = fd_ >= 0 ? _dup(fd_) : -1;
    if (copy < 0) return nullptr;
    std::FILE* stream = _fdopen(copy, "wb");
    if (stream == nullptr) _close(copy);
    return stream;
}

bool TemporaryFile::Commit(const std::string& target, std::string& error) {
    bool ok = !path_.empty();
    if (fd_ >= 0) {
        // The data is flushed before the move, so the target's name does not pass to unflushed
        // contents. The calls stand before "&& ok" so that the descriptor is closed even when
        // flushing failed, and the file must be closed before Windows lets it be moved.
        ok = _commit(fd_) == 0 && ok;
        ok = _close(fd_) == 0 && ok;
        fd_ = -1;
    }
    if (ok && MoveFileExW(WidePath(path_).c_str(), WidePath(target).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // With the path cleared, the destructor's Discard has nothing left to delete.
        path_.clear();
        return true;
    }
    // Read before Discard, whose own system calls may replace the last error.
    error = target + ": " + SystemErrorText(GetLastError());
    Discard();
    return false;
}

void TemporaryFile::Discard() {
    // Closed first, since Windows does not delete a file this descriptor still holds open.
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
    if (!path_.empty()) DeleteFileW(WidePath(path_).c_str());
    path_.clear();
}

}  // namespace orbivane
