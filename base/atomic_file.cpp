#include "base/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <vector>

namespace orbivane {
namespace {

// Temporary files and stage folders alive in this process, for the signal
// handler to remove. A slot is free (0), being filled (1), or holds the path
// of a file (2) or of a folder of this process's own files (3).
constexpr int kSignalSlots = 16;
constexpr std::size_t kSlotPathBytes = 4096;
std::atomic<int> slotState[kSignalSlots];
char slotPath[kSignalSlots][kSlotPathBytes];

// Returns the slot taken, or -1 when all slots are in use or the path with its terminator does not
// fit (4095 characters fit, 4096 do not). The file is then still usable, but the signal handler
// does not know of it.
int RegisterForSignals(const std::string& path, int kind = 2) {
    if (path.size() >= kSlotPathBytes) return -1;
    for (int i = 0; i < kSignalSlots; ++i) {
        int expected = 0;
        if (slotState[i].compare_exchange_strong(expected, 1)) {
            std::memcpy(slotPath[i], path.c_str(), path.size() + 1);
            // Stored after the copy, because the handler reads the path as soon as it sees 2 or 3;
            // it skips a slot in state 1.
            slotState[i].store(kind);
            return i;
        }
    }
    return -1;
}

// Takes -1 as well, so callers can pass on the result of a failed registration unchecked.
void UnregisterForSignals(int slot) {
    if (slot >= 0) slotState[slot].store(0);
}

// A folder's files, then the folder, with calls a signal handler may make.
// Another thread of the process may still be writing a file into it (an
// encoder on a thread of its own): the files are removed again until the
// folder itself goes, a few times at most.
void RemoveFolderInHandler(const char* folder) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        alignas(8) char entries[4096];
        for (;;) {
            const long size = syscall(SYS_getdents64, fd, entries, sizeof entries);
            if (size <= 0) break;
            for (long at = 0; at < size;) {
                // A record: inode (8 bytes), offset (8), its length (2), type (1), the name.
                unsigned short length = 0;
                std::memcpy(&length, entries + at + 16, sizeof length);
                const char* name = entries + at + 19;
                if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))))
                    unlinkat(fd, name, 0);
                if (length == 0) break;
                at += length;
            }
        }
        close(fd);
        if (rmdir(folder) == 0 || errno != ENOTEMPTY) return;
    }
}

void RemoveTemporariesAndDie(int signal) {
    for (int i = 0; i < kSignalSlots; ++i) {
        const int kind = slotState[i].load();
        if (kind == 2) unlink(slotPath[i]);
        if (kind == 3) RemoveFolderInHandler(slotPath[i]);
    }
    // Restoring the default action and raising the signal again lets the parent see a process
    // ended by that signal, not a normal exit. The signal is blocked while its handler runs, so it
    // takes effect when the handler returns.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

// Where a write to the path lands: a symbolic link's target, so that the link
// itself stays. Only a link of the user's own to a file of theirs is followed:
// a link another user planted (in a shared folder, say) could point at any of
// this user's files. `refusal` says why a link is not followed (empty when it is
// none or is followed); the path itself is returned then.
std::string ResolveTarget(const std::string& target, std::string* refusal = nullptr) {
    if (refusal) refusal->clear();
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    const auto refuse = [&](const char* why) {
        if (refusal) *refusal = target + ": " + why + " (not written through)";
        return target;
    };
    if (st.st_uid != geteuid()) return refuse("is a link of another user's");
    char* real = realpath(target.c_str(), nullptr);
    if (real == nullptr) return target;  // a link to nothing: replaced like a file
    std::string resolved = real;
    std::free(real);
    struct stat file {};
    if (stat(resolved.c_str(), &file) == 0 && file.st_uid != geteuid())
        return refuse("is a link to a file of another user's");
    return resolved;
}

}  // namespace

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // For "/x" the slash is at 0 and one character is kept, giving "/" instead of an empty string;
    // "a/b/x" gives "a/b".
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool CanWriteFileAt(const std::string& path, std::string& error) {
    std::string refusal;
    const std::string resolved = ResolveTarget(path, &refusal);
    if (!refusal.empty()) return error = refusal, false;
    const std::string folder = FolderOf(resolved);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + ": folder " + folder + " does not exist";
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = path + ": folder " + folder + " is not writable";
        return false;
    }
    if (stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = path + ": is a folder";
        return false;
    }
    return true;
}

// realpath fails on a file that does not exist yet, so only the folder is resolved and the name is
// put back after it. If /tmp/out is a real folder, "/tmp/out/../out/a" and "/tmp/out/a" both
// become "/tmp/out/a". When the folder cannot be resolved, the path is compared as it stands.
bool SameFile(const std::string& a, const std::string& b) {
    const auto canonical = [](const std::string& path) {
        const std::string resolved = ResolveTarget(path);
        const std::size_t slash = resolved.find_last_of('/');
        const std::string name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
        char* folder = realpath(FolderOf(resolved).c_str(), nullptr);
        if (folder == nullptr) return resolved;
        std::string full = std::string(folder) + "/" + name;
        std::free(folder);
        return full;
    };
    return canonical(a) == canonical(b);
}

int RemoveFolderOnSignals(const std::string& folder) { return RegisterForSignals(folder, 3); }

// To be called before the folder is renamed into place or starts to hold files worth keeping;
// until then a signal deletes its contents.
void KeepFolderOnSignals(int slot) { UnregisterForSignals(slot); }

void RemoveTemporaryFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

unsigned ProcessUmask() {
    // The initialiser of a static runs once, even when several threads make the first call
    // together.
    static const unsigned mask = [] {
        // Linux reports it; elsewhere the usual 022 is assumed.
        std::FILE* status = std::fopen("/proc/self/status", "r");
        unsigned value = 022;
        if (status == nullptr) return value;
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "Umask: %o", &value) == 1) break;
        std::fclose(status);
        return value & 0777u;
    }();
    return mask;
}

bool MakeOwnFolder(const std::string& folder, std::string& error) {
    // An existing entry is no error yet; the checks below decide whether it will do.
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return error = folder + ": " + std::strerror(errno), false;
    struct stat st {};
    // lstat describes the entry itself; stat would follow a link and report the folder behind it.
    if (lstat(folder.c_str(), &st) != 0) return error = folder + ": " + std::strerror(errno), false;
    if (S_ISLNK(st.st_mode)) return error = folder + ": is a link, not a folder (not followed)", false;
    if (!S_ISDIR(st.st_mode)) return error = folder + ": is not a folder", false;
    if (st.st_uid != geteuid()) return error = folder + ": belongs to another user (not written into)", false;
    return true;
}

// Whether a process no longer runs: gone, or a zombie no one has reaped yet.
bool ProcessEnded(long pid) {
    // Signal 0 delivers nothing and only tests whether the process exists.
    if (kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;  // EPERM: another user's, running
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr) return false;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // The name may itself contain ")", so the last one is looked for: in "12 (a) b) Z 1" the state
    // after it is Z.
    const char* afterName = read ? std::strrchr(line, ')') : nullptr;  // "PID (name) STATE ..."
    return afterName != nullptr && afterName[1] == ' ' && afterName[2] == 'Z';
}

// With the prefix ".orbivane-", the name ".orbivane-812-Ab3xYz" yields process 812, while
// ".orbivane-812" has no dash after the number and is refused. If the number has been reused by a
// running process, the file is kept.
bool LeftByEndedRun(const std::string& folder, const std::string& name, const std::string& prefix, bool isFolder) {
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (pid <= 0 || end == nullptr || *end != '-') return false;
    if (!ProcessEnded(pid)) return false;  // its maker may still run
    struct stat st {};
    if (lstat((folder + "/" + name).c_str(), &st) != 0 || st.st_uid != geteuid() ||
        !(isFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)))
        return false;
    // A modification time in the future gives a negative age, so such a file is kept.
    return std::time(nullptr) - st.st_mtime >= 60;
}

void RemoveStaleFiles(const std::string& folder, const std::string& prefix) {
    static std::mutex lock;
    static std::set<std::string> done;
    {
        const std::lock_guard<std::mutex> hold(lock);
        // The zero byte cannot occur in a path, so "a" with "b-" and "ab" with "-" stay different
        // keys. The pair is entered before the scan: a second thread returns at once, and a folder
        // that could not be opened is not tried again.
        if (!done.insert(folder + '\0' + prefix).second) return;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir))
        if (LeftByEndedRun(folder, entry->d_name, prefix, false)) unlink((folder + "/" + entry->d_name).c_str());
    closedir(dir);
}

void RemoveStaleTemporaries(const std::string& folder) { RemoveStaleFiles(folder, ".orbivane-"); }

bool TemporaryFile::CreateBeside(const std::string& target, std::string& error, AtLink atLink) {
    Discard();
    atLink_ = atLink;
    std::string refusal;
    const std::string resolved = atLink == AtLink::kWriteThrough ? ResolveTarget(target, &refusal) : target;
    if (!refusal.empty()) return error = refusal, false;
    const std::string folder = FolderOf(resolved);
    RemoveStaleTemporaries(folder);
    std::string pattern = folder + "/.orbivane-" + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
        error = target + ": cannot write in " + folder + " (" + std::strerror(errno) + ")";
        return false;
    }
    path_ = name.data();
    signalSlot_ = RegisterForSignals(path_);
    // A file that is replaced keeps its permissions; a new one gets the usual ones.
    struct stat st {};
    if ((atLink == AtLink::kWriteThrough ? stat(resolved.c_str(), &st) : lstat(resolved.c_str(), &st)) == 0 &&
        S_ISREG(st.st_mode)) {
        fchmod(fd_, st.st_mode & 07777);
    } else {
        fchmod(fd_, 0666 & ~static_cast<mode_t>(ProcessUmask()));
    }
    return true;
}

bool TemporaryFile::Write(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // write may accept fewer bytes than asked, so the loop resumes at `done`; a call
        // interrupted before any byte was written is repeated.
        const ssize_t n = write(fd_, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool TemporaryFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd_, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::FILE* TemporaryFile::OpenStream() {
    const int copy = fd_ >= 0 ? dup(fd_) : -1;
    if (copy < 0) return nullptr;
    std::FILE* stream = fdopen(copy, "wb");
    if (stream == nullptr) close(copy);
    return stream;
}

bool TemporaryFile::Commit(const std::string& target, std::string& error) {
    bool ok = !path_.empty();
    if (fd_ >= 0) {
        ok = fsync(fd_) == 0 && ok;
        ok = close(fd_) == 0 && ok;
        fd_ = -1;
    }
    std::string refusal;
    const std::string destination = atLink_ == AtLink::kWriteThrough ? ResolveTarget(target, &refusal) : target;
    if (!refusal.empty()) {  // a link planted while the file was written
        error = refusal;
        Discard();
        return false;
    }
    if (ok && std::rename(path_.c_str(), destination.c_str()) == 0) {
        UnregisterForSignals(signalSlot_);
        signalSlot_ = -1;
        path_.clear();
        return true;
    }
    error = target + ": " + std::strerror(errno);
    Discard();
    return false;
}

// Every member it releases is reset, so a second call, or the destructor after a Commit, finds
// nothing to do.
void TemporaryFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!path_.empty()) std::remove(path_.c_str());
    UnregisterForSignals(signalSlot_);
    signalSlot_ = -1;
    path_.clear();
}

}  // namespace orbivane
