// The cloud chooser without a toolkit: what the module does for it (fetch,
// import, the list of satellite sources and its update, all as plain
// callbacks), which source is checked, what its buttons do with the settings,
// and the download behind its status window: one at a time, on a thread of
// its own, with its progress text, its login request and the rule that a
// Cancel wins. The views (Qt widgets, Win32) draw this and ask the user.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "settings/planet_settings.h"

namespace orbivane::editor {

// What the chooser's calls give: 0 when done, else the module's code (a
// download code) with the reason in the error text.
constexpr int kCloudsOk = 0;
constexpr int kCloudsFailed = 99;     // the module's code for a failed download
constexpr int kCloudsCancelled = -1;  // the user cancelled in the status window

// What a download is told and asks on its way (on the download's thread).
struct CloudFetchOptions {
    // Asked once when the server wants a login; false gives up.
    std::function<bool(std::string& user, std::string& password)> credentials;
    // Bytes so far and the announced total (0 when unknown); false cancels.
    std::function<bool(std::uint64_t received, std::uint64_t expected)> progress;
};

// Gets source `index`'s picture into the cloud cache (the cached one first
// with tryCache): kCloudsOk, or a code with the reason in error. The module
// does it; the editor only shows the progress.
using CloudFetch = std::function<int(int index, bool tryCache, const CloudFetchOptions& options, std::string& error)>;
// Converts a picture on disk (GIF or JPEG) as source `index`'s into the cloud
// cache, by the module: kCloudsOk, or a code with the reason in error.
using CloudImport = std::function<int(int index, const std::string& path, std::string& error)>;
// Replaces the module's source list with the maker's current one: kCloudsOk,
// or a code with the reason in error (the list stays as it was).
using CloudListUpdate = std::function<int(const CloudFetchOptions& options, std::string& error)>;

// One satellite source as its radio button shows it.
struct CloudSourceLabel {
    std::string text;  // the source's name (UTF-8), or "(none)"
    bool available = false;
};

// The module's source list as the chooser shows it.
struct CloudSourceList {
    int version = 0;  // shown as "v. 06"
    std::vector<CloudSourceLabel> sources;
};
using CloudSourcesQuery = std::function<CloudSourceList()>;

// The most sources a chooser shows, whatever a module says it has.
constexpr int kMostCloudSources = 32;
constexpr const char* kNoCloudSourceText = "(none)";

// The version label: "v. 06".
std::string CloudListVersionText(int version);

// The progress text: "37% of 512K", or "File unavailable." past 100 %.
std::string CloudProgressText(std::uint64_t received, std::uint64_t expected);

// The source a chooser opens with: the settings' DownloadedClouds when the list
// offers it now, else the first source.
int InitialCloudSource(const PlanetSettings& settings, const CloudSourceList& list);

// A download (or the list's update) on a thread of its own, for a status
// window: the window's thread polls it ten times a second for its progress
// text, its login request and its end, and cancels it. One at a time in the
// process: Running() is true from the start until the object is gone.
using CloudWork = std::function<int(const CloudFetchOptions& options, std::string& error)>;

class CloudDownloadRun {
public:
    explicit CloudDownloadRun(CloudWork work);  // the work starts at once
    ~CloudDownloadRun();                        // cancels and waits for the work when it still runs
    CloudDownloadRun(const CloudDownloadRun&) = delete;
    CloudDownloadRun& operator=(const CloudDownloadRun&) = delete;

    // Whether a download runs in this process (its status window is up).
    static bool Running();

    // The window's side.
    void Cancel();
    bool Cancelled() const { return cancelled_.load(); }
    // The progress text when it changed since the last call.
    bool TakeProgress(std::string& text);
    // True once for each time the server asks for a login: the window asks
    // the user and answers with AnswerLogin (the work waits meanwhile).
    bool TakeLoginRequest();
    void AnswerLogin(bool given, const std::string& user, const std::string& password);
    bool Finished() const { return finished_.load(); }
    // Waits for the work's end: its code, or kCloudsCancelled when the user
    // cancelled, even when the work ended well meanwhile; error its reason.
    int Outcome(std::string& error);

private:
    bool AskLogin(std::string& user, std::string& password);  // on the work's thread

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    std::mutex lock_;
    std::condition_variable answered_;
    std::string progress_;
    bool progressFresh_ = false;
    enum class Login { None, Asked, Taken, Given, Refused } login_ = Login::None;
    std::string user_, password_;
    int code_ = kCloudsFailed;
    std::string error_;
    std::thread worker_;
};

// The chooser between its window and the module: the list it shows, the
// checked source, and what Import, Update this list and the window's close
// do. A view shows the window; `runInStatusWindow` shows a CloudDownloadRun
// of the work in its status window and gives its Outcome.
using StatusWindowRun = std::function<int(const CloudWork& work, std::string& error)>;

class CloudChoice {
public:
    CloudChoice(PlanetSettings& settings, CloudFetch fetch, CloudImport import, CloudSourcesQuery sources,
                CloudListUpdate updateList);

    // Whether there is a list to choose from (the module gives one).
    bool Usable() const { return static_cast<bool>(query_); }
    const CloudSourceList& Sources() const { return list_; }
    int Checked() const { return checked_; }
    // Checks source `index`; one the list does not offer now is not checked.
    void Check(int index);
    bool CanImport() const { return static_cast<bool>(import_); }
    bool CanUpdateList() const { return static_cast<bool>(update_); }

    // "Import picture..." once the user chose a file: true when the picture
    // is the checked source's in the cache (the window closes as accepted,
    // and Close(CloudChoiceEnd::Imported) follows); false with the problem
    // for the user, and the window stays.
    bool Import(const std::string& path, std::string& problem);
    // "Update this list" in the status window: false with the problem for
    // the user (none when cancelled). Either way the list is read again, and
    // the checked source stays checked when the new list offers it.
    bool UpdateList(const StatusWindowRun& run, std::string& problem);

    // How the chooser's window closed.
    enum class End { Cancelled, Ok, TryCacheFirst, Imported };
    // After the window: the settings take the checked source (the module
    // loads its cached picture for the next render), and OK or "Try cache
    // first" fetch it in the status window. True when a picture is in the
    // cache for it; false with the problem for the user (none when cancelled).
    // Cancel changes nothing.
    bool Close(End end, const StatusWindowRun& run, std::string& problem);

private:
    void ReadList();

    PlanetSettings& settings_;
    CloudFetch fetch_;
    CloudImport import_;
    CloudSourcesQuery query_;
    CloudListUpdate update_;
    CloudSourceList list_;
    int checked_ = 0;
};

}  // namespace orbivane::editor
