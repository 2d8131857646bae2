#include "base/staged_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/atomic_file.h"

namespace orbivane {
namespace {

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Two paths trade places in one step where the file system can; otherwise the
// old folder is moved aside first (a moment with no folder at the target).
bool Exchange(const std::string& stage, const std::string& target, std::string& aside) {
    if (renameat2(AT_FDCWD, stage.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        aside = stage;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    aside = stage + "-old";
    if (std::rename(target.c_str(), aside.c_str()) != 0) return false;
    if (std::rename(stage.c_str(), target.c_str()) == 0) return true;
    const int why = errno;
    std::rename(aside.c_str(), target.c_str());
    errno = why;
    return false;
}

// Whether two paths are names of one file.
bool OneFile(const std::string& a, const std::string& b) {
    struct stat x {
    }, y{};
    return lstat(a.c_str(), &x) == 0 && lstat(b.c_str(), &y) == 0 && x.st_ino == y.st_ino && x.st_dev == y.st_dev;
}

// Removes a folder's set files, our temporary files and second names of files
// that are in `twins` under the same name, then the folder if nothing else is
// left in it (a user's file that was on its way back stays).
void RemoveSetFiles(const std::string& folder, const std::function<bool(const std::string&)>& belongsToSet,
                    const std::string& twins = {}) {
    for (const std::string& name : NamesIn(folder)) {
        const std::string path = folder + "/" + name;
        if (belongsToSet(name) || name.rfind(".orbivane-", 0) == 0 ||
            (!twins.empty() && OneFile(path, twins + "/" + name)))
            unlink(path.c_str());
    }
    rmdir(folder.c_str());
}

}  // namespace

StagedFolder::~StagedFolder() { RemoveStage(); }

void StagedFolder::RemoveStage() {
    if (stage_.empty()) return;
    KeepFolderOnSignals(signalSlot_);
    signalSlot_ = -1;
    RemoveSetFiles(stage_, belongsToSet_);
    stage_.clear();
}

bool StagedFolder::Create(const std::string& target, std::function<bool(const std::string& name)> belongsToSet,
                          std::string& error) {
    RemoveStage();
    belongsToSet_ = std::move(belongsToSet);
    target_ = target;
    while (target_.size() > 1 && target_.back() == '/') target_.pop_back();
    struct stat st {};
    targetExisted_ = lstat(target_.c_str(), &st) == 0;
    if (targetExisted_) {
        if (!MakeOwnFolder(target_, error)) return false;  // a real folder of this user's
        targetMode_ = st.st_mode & 07777;
    } else {
        targetMode_ = 0777 & ~ProcessUmask();
    }
    return MakeStage(FolderOf(target_), error);
}

bool StagedFolder::CreateInside(const std::string& folder, std::function<bool(const std::string& name)> belongsToSet,
                                std::string& error) {
    RemoveStage();
    belongsToSet_ = std::move(belongsToSet);
    target_ = folder;
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return error = folder + ": no such folder", false;
    return MakeStage(folder, error);
}

bool StagedFolder::CommitFiles(std::string& error) {
    if (stage_.empty()) return error = target_ + ": nothing was staged", false;
    const std::vector<std::string> names = NamesIn(stage_);
    // A name the set cannot take (a folder holds it) is found before any file is replaced, not halfway.
    for (const std::string& name : names) {
        struct stat st {};
        const std::string to = target_ + "/" + name;
        if (belongsToSet_(name) && lstat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return error = to + ": is a folder", false;
    }
    KeepFolderOnSignals(signalSlot_);
    signalSlot_ = -1;
    for (const std::string& name : names) {
        if (!belongsToSet_(name)) continue;
        const std::string to = target_ + "/" + name;
        if (std::rename((stage_ + "/" + name).c_str(), to.c_str()) != 0)
            return error = to + ": cannot put it in place (" + std::strerror(errno) + ")", false;
    }
    RemoveStage();
    return true;
}

bool StagedFolder::MakeStage(const std::string& parent, std::string& error) {
    for (const std::string& name : NamesIn(parent))
        if (LeftByEndedRun(parent, name, ".orbivane-", true))
            RemoveSetFiles(parent + "/" + name, belongsToSet_, parent == target_ ? std::string() : target_);
    std::string pattern = parent + "/.orbivane-" + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        return error = target_ + ": cannot write in " + parent + " (" + std::strerror(errno) + ")", false;
    stage_ = name.data();
    signalSlot_ = RemoveFolderOnSignals(stage_);
    return true;
}

bool StagedFolder::Commit(std::string& error) {
    if (stage_.empty()) return error = target_ + ": nothing was staged", false;
    chmod(stage_.c_str(), targetMode_ | S_IRWXU);
    if (!targetExisted_) {
        KeepFolderOnSignals(signalSlot_);
        signalSlot_ = -1;
        chmod(stage_.c_str(), targetMode_);
        // rename refuses to replace a folder that appeared meanwhile unless it is empty.
        if (std::rename(stage_.c_str(), target_.c_str()) != 0)
            return error = target_ + ": cannot put the new files in place (" + std::strerror(errno) + ")", false;
        stage_.clear();
        return true;
    }
    // The user's own files join the new set as second names of the same files
    // (hard links), so that no file of theirs is ever only in the stage or in
    // the old folder: whatever ends the run, each one is in the folder. A file
    // that cannot be linked (a folder, another user's file) keeps the folder
    // in place: the set's files then go in one by one.
    for (const std::string& name : NamesIn(target_)) {
        if (belongsToSet_(name) || name.rfind(".orbivane-", 0) == 0) continue;
        if (link((target_ + "/" + name).c_str(), (stage_ + "/" + name).c_str()) != 0) return PlaceFilesAmong(error);
    }
    chmod(stage_.c_str(), targetMode_);
    std::string aside;
    if (!Exchange(stage_, target_, aside))
        return error = target_ + ": cannot put the new files in place (" + std::strerror(errno) + ")", false;
    // The old folder: the old set and the first names of the user's files. A
    // file that arrived while the set was made is only there: it goes back
    // beside the new set (never over a file there) before the old folder goes.
    KeepFolderOnSignals(signalSlot_);
    signalSlot_ = -1;
    stage_ = aside;
    chmod(aside.c_str(), S_IRWXU);
    for (const std::string& name : NamesIn(aside)) {
        if (belongsToSet_(name)) continue;
        const std::string from = aside + "/" + name, to = target_ + "/" + name;
        if (OneFile(from, to))
            unlink(from.c_str());
        else if (link(from.c_str(), to.c_str()) == 0)
            unlink(from.c_str());
        else if (errno != EEXIST && access(to.c_str(), F_OK) != 0)
            std::rename(from.c_str(), to.c_str());
    }
    RemoveStage();  // what could not go back stays in the old folder, which is then kept
    return true;
}

bool StagedFolder::PlaceFilesAmong(std::string& error) {
    // The stage's links to the user's files go first: only the set's files move.
    for (const std::string& name : NamesIn(stage_)) {
        if (belongsToSet_(name)) continue;
        const std::string path = stage_ + "/" + name;
        if (OneFile(path, target_ + "/" + name)) unlink(path.c_str());
    }
    const std::vector<std::string> before = NamesIn(target_), fresh = NamesIn(stage_);
    if (!CommitFiles(error)) return false;
    // An earlier set's files that the new one does not have would describe another planet.
    for (const std::string& name : before)
        if (belongsToSet_(name) && std::find(fresh.begin(), fresh.end(), name) == fresh.end())
            unlink((target_ + "/" + name).c_str());
    return true;
}

}  // namespace orbivane
