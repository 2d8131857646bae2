// A folder of files made whole out of sight, then put in place of the folder
// it replaces in one step: a set of files that belong together (a set of maps
// and the listing that describes them) is never seen half-written or mixed
// with an earlier set, whatever stops the run.
#pragma once

#include <functional>
#include <string>

namespace orbivane {

class StagedFolder {
public:
    StagedFolder() = default;
    ~StagedFolder();  // removes the stage and its files unless committed
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // `belongsToSet` says which file names are the set's. Checks the target
    // (when it exists: a real folder, not a link, of this user's) and makes the
    // stage beside it, after removing the set files of stages that killed runs
    // left there. False with the path and the reason.
    bool Create(const std::string& target, std::function<bool(const std::string& name)> belongsToSet,
                std::string& error);
    // Where the files are written meanwhile (a new, private folder).
    const std::string& Path() const { return stage_; }

    // For files that join a folder one by one (a numbered sequence beside the
    // user's other files): the folder must exist and is left in place; the
    // stage is made inside it.
    bool CreateInside(const std::string& folder, std::function<bool(const std::string& name)> belongsToSet,
                      std::string& error);
    // Renames every file of the stage into the folder (each one whole, over a
    // file of the same name), then removes the stage.
    bool CommitFiles(std::string& error);

    // Puts the stage in place of the target in one rename; the old set is
    // removed. Files of the old folder that are not the set's (the user's own)
    // are linked into the stage first and never move: whatever ends the run,
    // each one is in the folder. When one cannot be linked (a folder, another
    // user's file), the set's files go in one by one instead.
    bool Commit(std::string& error);

private:
    bool PlaceFilesAmong(std::string& error);
    void RemoveStage();
    bool MakeStage(const std::string& parent, std::string& error);
    std::function<bool(const std::string& name)> belongsToSet_;
    std::string target_, stage_;
    int signalSlot_ = -1;  // the stage, for the signal handler
    bool targetExisted_ = false;
    unsigned targetMode_ = 0;
};

}  // namespace orbivane
