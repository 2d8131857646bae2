/*
 * Runs cloud downloads on a worker thread and keeps the chooser's state between its window and the
 * module's callbacks. CloudDownloadRun starts the work in its constructor; the worker leaves
 * progress, login requests and the result in members guarded by one mutex, and the window's thread
 * polls them. CloudChoice keeps the list and the checked index, and hands its work to a
 * StatusWindowRun supplied by the view. Settings are written in Close alone, so checking or
 * importing a source does not change them.
 */
#include "editor/cloud_choice.h"

#include <algorithm>
#include <cstdio>

#include "base/wipe_secret.h"

namespace orbivane::editor {
namespace {

// Downloads under way in this process.
std::atomic<int> runningDownloads{0};

// The bytes are overwritten before clear, which by itself only sets the length to zero and leaves
// them in the buffer.
void Wipe(std::string& secret) {
    if (!secret.empty()) WipeSecret(secret.data(), secret.size());
    secret.clear();
}

// The range is tested before the cast, since a negative index would turn into a huge unsigned one.
bool Offered(const CloudSourceList& list, int index) {
    return index >= 0 && index < static_cast<int>(list.sources.size()) &&
           list.sources[static_cast<std::size_t>(index)].available;
}

}  // namespace

std::string CloudListVersionText(int version) {
    char text[32];
    std::snprintf(text, sizeof text, "v. %02d", version);
    return text;
}

std::string CloudProgressText(std::uint64_t received, std::uint64_t expected) {
    // A total of 0 counts as 1 to avoid dividing by zero.
    const std::uint64_t length = expected == 0 ? 1 : expected;
    const std::uint64_t percent = received * 100 / length;
    if (percent > 100) return "File unavailable.";
    // Sizes are cut to whole K but never shown below 1: 194,560 of 524,288 bytes gives "37% of
    // 512K", and a total of 700 bytes reads "1K".
    return std::to_string(percent) + "% of " + std::to_string(std::max<std::uint64_t>(1, length / 1024)) + "K";
}

int InitialCloudSource(const PlanetSettings& settings, const CloudSourceList& list) {
    return Offered(list, settings.DownloadedClouds) ? settings.DownloadedClouds : 0;
}

CloudDownloadRun::CloudDownloadRun(CloudWork work) {
    // Counted before the thread starts, so Running() is already true when the work begins.
    ++runningDownloads;
    worker_ = std::thread([this, work = std::move(work)] {
        CloudFetchOptions options;
        options.progress = [this](std::uint64_t received, std::uint64_t expected) {
            // The text is built before the lock is taken, to keep the window's polling from
            // waiting on it.
            std::string text = CloudProgressText(received, expected);
            const std::lock_guard<std::mutex> hold(lock_);
            progress_ = std::move(text);
            progressFresh_ = true;
            return !cancelled_.load();
        };
        options.credentials = [this](std::string& user, std::string& password) { return AskLogin(user, password); };
        std::string error;
        const int code = work ? work(options, error) : kCloudsFailed;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            code_ = code;
            error_ = std::move(error);
        }
        // Set after the code and the error are stored, so a poller that sees Finished() finds the
        // result in place.
        finished_ = true;
    });
}

CloudDownloadRun::~CloudDownloadRun() {
    if (worker_.joinable()) {
        // Cancel must come before join: a worker waiting for a login would otherwise never end.
        // Destroying a joinable std::thread without joining it would terminate the program.
        Cancel();
        worker_.join();
    }
    Wipe(password_);
    --runningDownloads;
}

bool CloudDownloadRun::Running() { return runningDownloads.load() > 0; }

void CloudDownloadRun::Cancel() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock although it is atomic. Otherwise it could change between AskLogin's
        // test and its sleep, and the wake-up would be lost.
        cancelled_ = true;
    }
    answered_.notify_all();  // a login request waits no longer
}

bool CloudDownloadRun::TakeProgress(std::string& text) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!progressFresh_) return false;
    // Only the latest text is kept, so updates between two polls are skipped.
    text = progress_;
    progressFresh_ = false;
    return true;
}

bool CloudDownloadRun::TakeLoginRequest() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (login_ != Login::Asked) return false;
    login_ = Login::Taken;
    return true;
}

void CloudDownloadRun::AnswerLogin(bool given, const std::string& user, const std::string& password) {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // Answers count only while a request is open; one that arrives after a cancelled request
        // is dropped and stores no password.
        if (login_ != Login::Taken && login_ != Login::Asked) return;
        login_ = given ? Login::Given : Login::Refused;
        if (given) user_ = user, password_ = password;
    }
    answered_.notify_all();
}

// Takes a request through its states: Asked here, Taken by the window, Given or Refused by
// AnswerLogin, then None again so that a later request can start.
bool CloudDownloadRun::AskLogin(std::string& user, std::string& password) {
    std::unique_lock<std::mutex> hold(lock_);
    if (cancelled_.load()) return false;
    login_ = Login::Asked;
    // The wait releases the lock while it sleeps, which lets the window's thread take the request
    // and answer it.
    answered_.wait(hold, [this] { return cancelled_.load() || login_ == Login::Given || login_ == Login::Refused; });
    const bool given = login_ == Login::Given && !cancelled_.load();
    if (given) user = user_, password = password_;
    login_ = Login::None;
    user_.clear();
    Wipe(password_);  // the password lives no longer than the request
    return given;
}

int CloudDownloadRun::Outcome(std::string& error) {
    // After the join the worker can no longer write, so the result is read without the lock. The
    // joinable test allows a second call.
    if (worker_.joinable()) worker_.join();
    error = error_;
    return cancelled_.load() ? kCloudsCancelled : code_;
}

CloudChoice::CloudChoice(PlanetSettings& settings, CloudFetch fetch, CloudImport import, CloudSourcesQuery sources,
                         CloudListUpdate updateList)
    : settings_(settings),
      fetch_(std::move(fetch)),
      import_(std::move(import)),
      query_(std::move(sources)),
      update_(std::move(updateList)) {
    // The list must be read first, because the initial choice is checked against it.
    ReadList();
    checked_ = InitialCloudSource(settings_, list_);
}

void CloudChoice::ReadList() {
    list_ = query_ ? query_() : CloudSourceList{};
    if (list_.sources.size() > static_cast<std::size_t>(kMostCloudSources))
        list_.sources.resize(static_cast<std::size_t>(kMostCloudSources));
    // An unavailable source loses its name here and shows "(none)".
    for (CloudSourceLabel& source : list_.sources)
        if (!source.available || source.text.empty()) source.text = kNoCloudSourceText;
}

void CloudChoice::Check(int index) {
    if (Offered(list_, index)) checked_ = index;
}

bool CloudChoice::Import(const std::string& path, std::string& problem) {
    problem.clear();
    if (!import_) return problem = "this host cannot import clouds", false;
    std::string error;
    if (import_(checked_, path, error) != kCloudsOk) return problem = error, false;
    return true;
}

bool CloudChoice::UpdateList(const StatusWindowRun& run, std::string& problem) {
    problem.clear();
    std::string error = "this host cannot update the list";
    const int code = update_ && run
                         ? run([this](const CloudFetchOptions& o, std::string& e) { return update_(o, e); }, error)
                         : kCloudsFailed;
    // Read again whatever the code was; the checked index is replaced only when the list no longer
    // offers it.
    ReadList();
    if (!Offered(list_, checked_)) checked_ = InitialCloudSource(settings_, list_);
    // A cancel returns false with an empty problem, so the view has nothing to report.
    if (code == kCloudsOk || code == kCloudsCancelled) return code == kCloudsOk;
    problem = error.empty() ? "the list could not be updated (code " + std::to_string(code) + ")" : error;
    return false;
}

bool CloudChoice::Close(End end, const StatusWindowRun& run, std::string& problem) {
    problem.clear();
    if (end == End::Cancelled) return false;
    const int index = checked_;
    // Stored before the download starts, so the choice stays in the settings even if the fetch
    // then fails or is cancelled.
    settings_.DownloadedClouds = index;
    settings_.LoadedCloudIndex = -1;  // the module loads the cached picture for its next render
    if (end == End::Imported) return true;
    const bool tryCache = end == End::TryCacheFirst;
    std::string error = "this host cannot download clouds";
    const int code =
        fetch_ && run
            ? run([&](const CloudFetchOptions& o, std::string& e) { return fetch_(index, tryCache, o, e); }, error)
            : kCloudsFailed;
    if (code == kCloudsCancelled) return false;
    if (code != kCloudsOk) {
        problem = error + " (code " + std::to_string(code) + ")";
        return false;
    }
    return true;
}

}  // namespace orbivane::editor
