// Where the per-user folders are on this system: the XDG base-directory
// rules, each folder made private to the user and checked.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "settings/cache_files.h"

namespace orbivane {

namespace {

enum class Kind { kState, kCache };

// Files of ours in a folder that was open to others: anyone could have put
// them there, or (empty) folders under their names.
void RemoveUntrustedFiles(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind("Orbivane ", 0) != 0) continue;
        if (unlinkat(dirfd(dir), name.c_str(), 0) != 0) unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR);
    }
    closedir(dir);
}

// The name of a folder that holds one of our file names, or nothing.
std::string FolderUnderOurName(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return {};
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st {};
        if (name.rfind("Orbivane ", 0) == 0 && fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode)) {
            found = name;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The user's home folder: $HOME, else the password database's; empty when neither is an absolute path.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// Where a kind of folder goes by the XDG base-directory rules (a relative
// value of the variable is ignored); empty, with the reason, without a home.
std::string FolderPath(Kind kind, std::string& problem) {
    const char* variable = kind == Kind::kState ? "XDG_STATE_HOME" : "XDG_CACHE_HOME";
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return WithoutTrailingSlashes(value) + "/orbivane";
    const std::string home = HomeFolder();
    if (home.empty()) {
        problem = std::string("cannot be placed: ") + variable + " is not set and there is no home folder";
        return {};
    }
    return WithoutTrailingSlashes(home) + (kind == Kind::kState ? "/.local/state" : "/.cache") + "/orbivane";
}

// Makes the folders leading to a path that are missing, private as the base-directory rules ask.
void MakeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

// The folder, made when missing and checked as the header says.
std::string CheckedFolder(const std::string& folder, std::string* problem) {
    const auto refuse = [&](const std::string& why) {
        if (problem) *problem = folder + " " + why;
        return std::string();
    };
    MakeParents(folder);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(std::string("cannot be created (") + std::strerror(errno) + ")");
    struct stat st {};
    // lstat: a symlink planted by someone else is refused, not followed.
    if (lstat(folder.c_str(), &st) != 0) return refuse(std::string("cannot be read (") + std::strerror(errno) + ")");
    if (S_ISLNK(st.st_mode)) return refuse("is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return refuse("is not a folder");
    if (st.st_uid != getuid()) return refuse("belongs to another user");
    if ((st.st_mode & 0077) != 0) {
        if (chmod(folder.c_str(), 0700) != 0)
            return refuse(std::string("is open to other users and cannot be closed (") + std::strerror(errno) + ")");
        RemoveUntrustedFiles(folder);
    }
    // Nothing can be kept under a name a folder holds: said, rather than every save failing unseen.
    if (const std::string stays = FolderUnderOurName(folder); !stays.empty())
        return refuse("holds a folder \"" + stays + "\" where Orbivane keeps a file: remove it");
    if (access(folder.c_str(), W_OK | X_OK) != 0) return refuse("is not writable");
    if (problem) problem->clear();
    return folder;
}

// The folder earlier versions kept every file in: $TMPDIR/orbivane-UID (or /tmp/...).
std::string OldFolder() {
    const char* base = std::getenv("TMPDIR");
    return WithoutTrailingSlashes((base && *base) ? base : "/tmp") + "/orbivane-" + std::to_string(getuid());
}

bool IsStateFile(const std::string& name) {
    return name == "Orbivane cached settings D" || name == "Orbivane memdot map 3" ||
           name.rfind("Orbivane A memory dot ", 0) == 0 || name == "Orbivane undo 0" || name == "Orbivane undo 1";
}

bool IsCacheFile(const std::string& name) {
    return name.rfind("Orbivane cached clouds ", 0) == 0 || name == "Orbivane URLs v3";
}

// Copies a regular file across file systems, atomically at the target.
bool CopyFile(const std::string& from, const std::string& to) {
    std::string error;
    std::FILE* in = OpenRegularFile(from, error);
    if (in == nullptr) return false;
    TemporaryFile out;
    bool ok = out.CreateBeside(to, error, AtLink::kReplace);
    char buffer[1 << 16];
    for (std::size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) ok = out.Write(buffer, n);
    ok = ok && !std::ferror(in);
    std::fclose(in);
    return ok && out.Commit(to, error);
}

// Moves this kind's files from the old folder, when that folder is a private
// one of this user's (files in one open to others cannot be trusted). A file
// already in the new folder is newer and stays.
void MoveOldFiles(Kind kind, const std::string& folder) {
    const std::string old = OldFolder();
    struct stat st {};
    if (lstat(old.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 0077) != 0)
        return;
    DIR* dir = opendir(old.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!(kind == Kind::kState ? IsStateFile(name) : IsCacheFile(name))) continue;
        const std::string from = old + "/" + name, to = folder + "/" + name;
        struct stat file {};
        if (lstat(from.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || lstat(to.c_str(), &file) == 0) continue;
        if (rename(from.c_str(), to.c_str()) == 0) continue;
        if (errno == EXDEV && CopyFile(from, to)) unlink(from.c_str());
    }
    closedir(dir);
}

std::string PrivateFolder(Kind kind, std::string* problem) {
    std::string why;
    const std::string path = FolderPath(kind, why);
    if (path.empty()) {
        if (problem) *problem = why;
        return {};
    }
    const std::string folder = CheckedFolder(path, problem);
    if (folder.empty()) return {};
    static std::once_flag moved[2];
    std::call_once(moved[kind == Kind::kState ? 0 : 1], [&] { MoveOldFiles(kind, folder); });
    return folder;
}

}  // namespace

std::string StateFolder(std::string* problem) { return PrivateFolder(Kind::kState, problem); }
std::string CacheFolder(std::string* problem) { return PrivateFolder(Kind::kCache, problem); }

bool IsPrivateFolder(const std::string& folder) {
    std::string why;
    return folder == FolderPath(Kind::kState, why) || folder == FolderPath(Kind::kCache, why);
}

}  // namespace orbivane
