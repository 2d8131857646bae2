// The cloud chooser without a window: the source it opens with, what its
// buttons do with the settings, the download behind its status window (its
// progress, its login, one at a time, Cancel wins), and the module's record
// read as the chooser's services.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "editor/cloud_choice.h"
#include "editor/cloud_host.h"

namespace orbivane::editor {
namespace {

using namespace std::chrono_literals;

// The other settings stay zero. The first number is the source last chosen for download, the
// second the one whose clouds are loaded.
PlanetSettings WithClouds(int downloaded, int loaded) {
    PlanetSettings s{};
    s.DownloadedClouds = downloaded;
    s.LoadedCloudIndex = loaded;
    return s;
}

// Twelve sources, the last two absent, as the compiled-in table has them.
CloudSourceList Twelve() {
    CloudSourceList list;
    list.version = 6;
    for (int i = 0; i < 12; ++i) list.sources.push_back({i < 10 ? "source " + std::to_string(i) : "", i < 10});
    return list;
}

// What a status window does, here without one: polls the run until it ends,
// answering the login request as told and, when told, cancelling once it
// shows a progress text.
struct StatusScript {
    // Left at false, a login request is answered with a refusal.
    bool giveLogin = false;
    std::string user, password;
    bool cancelOnProgress = false;
    std::vector<std::string> shown;  // the progress texts the window showed
    int logins = 0;
};

// The returned function keeps a reference to the script, so the script must outlive it. It may be
// used for several runs, and the texts and the login count then add up.
StatusWindowRun ScriptedWindow(StatusScript& script) {
    return [&script](const CloudWork& work, std::string& error) {
        // Constructing the run starts the work, which goes on while this loop polls. The static
        // Running() is what lets others see that a download is under way.
        CloudDownloadRun run(work);
        EXPECT_TRUE(CloudDownloadRun::Running());
        for (auto start = std::chrono::steady_clock::now(); !run.Finished();) {
            std::string text;
            if (run.TakeProgress(text)) {
                script.shown.push_back(text);
                // Cancelling does not leave the loop: the work still has to return before the run
                // counts as finished and its outcome can be read.
                if (script.cancelOnProgress) run.Cancel();
            }
            if (run.TakeLoginRequest()) {
                ++script.logins;
                run.AnswerLogin(script.giveLogin, script.user, script.password);
            }
            if (std::chrono::steady_clock::now() - start > 20s) ADD_FAILURE() << "the work never ended";
            std::this_thread::sleep_for(1ms);
        }
        return run.Outcome(error);
    };
}

// The percentage is cut, not rounded up: 190 of 512 is 37.1 and reads 37%. Sizes below 1K, zero
// included, read as 1K. More bytes received than expected reads as an unavailable file.
TEST(CloudChoice, TextsAndTheSourceItOpensWith) {
    const struct {
        std::uint64_t received, expected;
        const char* text;
    } progress[] = {{0, 0, "0% of 1K"},
                    {190 * 1024, 512 * 1024, "37% of 512K"},
                    {512 * 1024, 512 * 1024, "100% of 512K"},
                    {300, 200, "File unavailable."},
                    {100, 500, "20% of 1K"}};
    for (const auto& row : progress)
        EXPECT_EQ(CloudProgressText(row.received, row.expected), row.text) << row.received << "/" << row.expected;
    // The version is padded to two digits but not cut to them, so 123 keeps all three.
    EXPECT_EQ(CloudListVersionText(6), "v. 06");
    EXPECT_EQ(CloudListVersionText(123), "v. 123");

    // Source 0 stands in for a choice that cannot be offered: 10 and 11 are in the list but
    // absent, while 12, -1 and 1 << 30 lie outside it.
    const struct {
        int downloaded, opens;
    } sources[] = {{3, 3}, {9, 9}, {10, 0}, {11, 0}, {12, 0}, {-1, 0}, {1 << 30, 0}};
    for (const auto& row : sources)
        EXPECT_EQ(InitialCloudSource(WithClouds(row.downloaded, 0), Twelve()), row.opens) << row.downloaded;
    EXPECT_EQ(InitialCloudSource(WithClouds(2, 0), CloudSourceList{}), 0) << "no list";

    PlanetSettings settings = WithClouds(11, 4);
    // The arguments after the settings are the fetch, the import, the source list and the list
    // update. An empty function means the host lacks that service, and only the list is needed for
    // the chooser to be usable.
    CloudChoice choice(settings, {}, {}, Twelve, {});
    ASSERT_TRUE(choice.Usable());
    EXPECT_EQ(choice.Checked(), 0);
    EXPECT_EQ(choice.Sources().sources[10].text, kNoCloudSourceText) << "an absent source reads (none)";
    EXPECT_EQ(choice.Sources().sources[4].text, "source 4");
    choice.Check(7);
    EXPECT_EQ(choice.Checked(), 7);
    for (int absent : {10, 11, 12, -1}) {
        // Checking an absent or unknown source is ignored, so the earlier choice of 7 stands.
        choice.Check(absent);
        EXPECT_EQ(choice.Checked(), 7) << absent << " is not offered";
    }
    EXPECT_FALSE(choice.CanImport());
    EXPECT_FALSE(choice.CanUpdateList());
    // Check(7) changed only the chooser's own state. The settings are written when the window
    // closes, which is what lets Cancel drop the choice.
    EXPECT_EQ(settings.DownloadedClouds, 11) << "opening changes nothing";
    EXPECT_FALSE(CloudChoice(settings, {}, {}, {}, {}).Usable()) << "no list from the module";
}

// How the window closed, and what the fetch answers: the settings, the
// fetch's arguments, the result and the problem for the user.
TEST(CloudChoice, TheWindowsCloseAndTheFetch) {
    const struct Row {
        const char* what;
        CloudChoice::End end;
        bool withFetch;
        int code;
        bool cancelled;
        bool result;
        // Separate from the result: any end but Cancel writes the settings, even when the fetch
        // then fails, is cancelled or does not exist. An imported picture takes them without a
        // fetch.
        bool settingsTaken;
        int fetches;
        // A failure reads as the fetch's own reason with its code added, such as "no such picture
        // (code 97)". After a cancel the text stays empty even if the download failed with 99,
        // since the user already knows.
        const char* problem;
    } rows[] = {
        {"Cancel", CloudChoice::End::Cancelled, true, kCloudsOk, false, false, false, 0, ""},
        {"OK", CloudChoice::End::Ok, true, kCloudsOk, false, true, true, 1, ""},
        {"Try cache first", CloudChoice::End::TryCacheFirst, true, kCloudsOk, false, true, true, 1, ""},
        {"a picture imported", CloudChoice::End::Imported, true, kCloudsOk, false, true, true, 0, ""},
        {"the server refuses", CloudChoice::End::Ok, true, 97, false, false, true, 1, "no such picture (code 97)"},
        {"no fetch in this host", CloudChoice::End::Ok, false, kCloudsOk, false, false, true, 0,
         "this host cannot download clouds (code 99)"},
        {"cancelled, the download ends well anyway", CloudChoice::End::Ok, true, kCloudsOk, true, false, true, 1, ""},
        {"cancelled, the download fails", CloudChoice::End::TryCacheFirst, true, 99, true, false, true, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both start at 4 and source 6 is checked below, so 4 afterwards means untouched, and 6
        // with -1 means taken.
        PlanetSettings settings = WithClouds(4, 4);
        int fetches = 0;
        bool askedCache = false;
        int askedIndex = -1;
        CloudFetch fetch;
        if (row.withFetch)
            fetch = [&](int index, bool tryCache, const CloudFetchOptions& options, std::string& error) {
                // These locals are written while the status window polls. The test reads them only
                // after Close has returned, when the work has ended.
                ++fetches;
                askedIndex = index;
                askedCache = tryCache;
                // The progress goes on whatever it answers.
                for (int i = 0; i <= 1000; i += 250) options.progress(static_cast<std::uint64_t>(i), 1000);
                // The window polls about once a millisecond, so 50 leave it ample time to pick up
                // a text, and to cancel, before the work returns.
                std::this_thread::sleep_for(50ms);  // the window sees the progress
                if (row.code != kCloudsOk) error = "no such picture";
                return row.code;
            };
        CloudChoice choice(settings, fetch, {}, Twelve, {});
        choice.Check(6);
        StatusScript script;
        script.cancelOnProgress = row.cancelled;
        // The leftover text must be gone afterwards even where nothing went wrong, so Close has to
        // clear it.
        std::string problem = "stale";
        EXPECT_EQ(choice.Close(row.end, ScriptedWindow(script), problem), row.result);
        EXPECT_EQ(problem, row.problem);
        EXPECT_EQ(fetches, row.fetches);
        // A plain Cancel, an import or a missing fetch asks for nothing, so there are no arguments
        // or progress texts to compare.
        if (fetches > 0) {
            EXPECT_EQ(askedIndex, 6);
            EXPECT_EQ(askedCache, row.end == CloudChoice::End::TryCacheFirst);
            EXPECT_FALSE(script.shown.empty()) << "the status window shows the progress";
        }
        EXPECT_EQ(settings.DownloadedClouds, row.settingsTaken ? 6 : 4);
        EXPECT_EQ(settings.LoadedCloudIndex, row.settingsTaken ? -1 : 4) << "the module reloads from the cache";
        EXPECT_FALSE(CloudDownloadRun::Running());
    }
}

TEST(CloudChoice, ImportAndTheListsUpdate) {
    PlanetSettings settings = WithClouds(8, 8);
    int imports = 0;
    std::string importedPath;
    int importedIndex = -1;
    // Records what the chooser passes on and refuses names ending in .txt. The comma expression
    // stores the reason first and then returns 95 as the code.
    const CloudImport import = [&](int index, const std::string& path, std::string& error) {
        ++imports;
        importedIndex = index;
        importedPath = path;
        if (path.ends_with(".txt")) return error = path + ": not a GIF or JPEG picture", 95;
        return kCloudsOk;
    };
    CloudSourceList list = Twelve();
    int updates = 0, updateCode = kCloudsOk;
    // On success it changes the list that the chooser's source function returns. The chooser sees
    // the new entries only by calling that function again.
    const CloudListUpdate update = [&](const CloudFetchOptions& options, std::string& error) {
        ++updates;
        options.progress(1, 2);
        if (updateCode != kCloudsOk) return error = "the list did not come", updateCode;
        // The maker's new list: source 11 comes, source 8 goes.
        list.version = 7;
        list.sources[11] = {"source eleven", true};
        list.sources[8] = {"", false};
        return kCloudsOk;
    };
    CloudChoice choice(
        settings, {}, import, [&list] { return list; }, update);
    ASSERT_TRUE(choice.CanImport());
    ASSERT_TRUE(choice.CanUpdateList());
    EXPECT_EQ(choice.Checked(), 8);

    std::string problem;
    // The import's reason reaches the user unchanged, without the code that a failed fetch gets
    // behind its text.
    EXPECT_FALSE(choice.Import("/tmp/notes.txt", problem));
    EXPECT_EQ(problem, "/tmp/notes.txt: not a GIF or JPEG picture");
    EXPECT_EQ(settings.DownloadedClouds, 8);
    EXPECT_EQ(settings.LoadedCloudIndex, 8) << "a failed import changes nothing";

    StatusScript script;
    updateCode = 98;
    EXPECT_FALSE(choice.UpdateList(ScriptedWindow(script), problem));
    EXPECT_EQ(problem, "the list did not come");
    // After the failed update the chooser still shows version 6 and can be used as before.
    EXPECT_EQ(choice.Sources().version, 6);
    updateCode = kCloudsOk;
    EXPECT_TRUE(choice.UpdateList(ScriptedWindow(script), problem));
    // The reason left by the failed update must be cleared by the one that succeeds.
    EXPECT_EQ(problem, "");
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(choice.Sources().version, 7);
    EXPECT_EQ(choice.Sources().sources[11].text, "source eleven");
    EXPECT_EQ(choice.Sources().sources[8].text, kNoCloudSourceText);
    // Source 8 was checked and has gone from the new list, so the choice falls back to 0 as it
    // does on opening. Source 11, refused with the old list, can be checked from here on.
    EXPECT_EQ(choice.Checked(), 0) << "the checked source went with the old list";
    choice.Check(11);

    EXPECT_TRUE(choice.Import("/tmp/sat.gif", problem));
    EXPECT_EQ(importedIndex, 11);
    EXPECT_EQ(importedPath, "/tmp/sat.gif");
    // Closing after an import takes the checked source into the settings and does not import
    // again: the count of 2 is the refused file and the good one.
    EXPECT_TRUE(choice.Close(CloudChoice::End::Imported, ScriptedWindow(script), problem));
    EXPECT_EQ(settings.DownloadedClouds, 11);
    EXPECT_EQ(settings.LoadedCloudIndex, -1);
    EXPECT_EQ(imports, 2);
}

// The login the server asks for: the window's answer reaches the download,
// once per request; a refusal or a Cancel while it waits gives none.
TEST(CloudDownloadRun, LoginsProgressAndOneAtATime) {
    const struct Row {
        const char* what;
        bool give;
        bool cancelWhileAsked;
        // In the cancelled row the work itself returns 99, yet the outcome is kCloudsCancelled: a
        // cancel overrides the work's own code.
        int result;
        const char* heard;
    } rows[] = {
        {"given", true, false, kCloudsOk, "ada:s3cret"},
        {"refused", false, false, 99, "refused"},
        {"cancelled while asked", false, true, kCloudsCancelled, "refused"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string heard;
        EXPECT_FALSE(CloudDownloadRun::Running());
        std::string error;
        int code = 0;
        {
            // The work reports progress and then waits inside credentials() until the window
            // answers or cancels. A false answer means there is no login, and the work gives up
            // with 99.
            CloudDownloadRun run([&](const CloudFetchOptions& options, std::string& why) {
                options.progress(10, 100);
                std::string user, password;
                if (!options.credentials(user, password)) return heard = "refused", why = "no login", 99;
                heard = user + ":" + password;
                return kCloudsOk;
            });
            EXPECT_TRUE(CloudDownloadRun::Running()) << "a second download is refused meanwhile";
            int requests = 0;
            std::string text;
            while (!run.Finished()) {
                if (run.TakeLoginRequest()) {
                    ++requests;
                    EXPECT_FALSE(run.TakeLoginRequest()) << "a request is taken once";
                    // The progress call came before the login request, so its text must be ready
                    // once the request can be seen. Otherwise the login would be asked under an
                    // outdated status.
                    EXPECT_TRUE(run.TakeProgress(text));
                    EXPECT_EQ(text, "10% of 1K") << "the progress before the login shows";
                    if (row.cancelWhileAsked) {
                        // Cancel has to wake the waiting credentials() call and make it return
                        // false. If it did not, the work would never end and neither would this
                        // loop.
                        run.Cancel();
                    } else {
                        run.AnswerLogin(row.give, "ada", "s3cret");
                    }
                }
                std::this_thread::sleep_for(1ms);
            }
            EXPECT_EQ(requests, 1);
            code = run.Outcome(error);
        }
        EXPECT_EQ(code, row.result);
        EXPECT_EQ(heard, row.heard);
        // The run's scope has closed by now, so the next download may start.
        EXPECT_FALSE(CloudDownloadRun::Running());
    }

    // A status window that goes while the download waits for a login ends it.
    bool answered = true;
    {
        // Here the run is destroyed while the work is still waiting, with neither an answer nor a
        // Cancel. The destructor must release the wait and let the work end before the locals it
        // refers to go away.
        CloudDownloadRun run([&](const CloudFetchOptions& options, std::string&) {
            std::string user, password;
            answered = options.credentials(user, password);
            return kCloudsOk;
        });
        while (!run.TakeLoginRequest()) std::this_thread::sleep_for(1ms);
    }
    // It started as true, so false shows that the wait really returned, and without a login.
    EXPECT_FALSE(answered);
}

// A module's record as the chooser's services: the sources one by one, the
// reasons and the login through their buffers, and an older module's shorter
// record without the newer services.
struct FakeModule {
    std::int32_t count = 3;
    // One usable name, one empty name that marks an absent source, and one too long for the
    // editor's buffer.
    std::vector<std::string> names{"GOES west", "", std::string(300, 'n')};
    std::int32_t fetchCode = 0;
    std::string user, password;
    // The -1 stands for not asked, as the callbacks answer 0 or 1.
    std::int32_t loginAnswer = -1;
    std::int32_t progressAnswer = -1;
    int asked = 0;
};
// The record holds plain function pointers, so its lambdas cannot capture anything. Their state
// lives in this global, which the test resets before use.
FakeModule fake;

OrbivaneEditorHost FakeRecord() {
    OrbivaneEditorHost host{};
    // The size tells the editor how much of the record is there. Services not set below stay null
    // from the initialiser, the import among them.
    host.size = sizeof host;
    host.describeCloudSource = [](void*, std::int32_t index, char* name, std::int32_t capacity, std::int32_t* available,
                                  std::int32_t* version) -> std::int32_t {
        ++fake.asked;
        // An index past the names gets an empty, unavailable source, so the count can be set far
        // higher than the three names.
        const bool there = index >= 0 && index < static_cast<std::int32_t>(fake.names.size());
        const char* text = there ? fake.names[static_cast<std::size_t>(index)].c_str() : "";
        // With 300 characters strncpy fills the whole buffer and writes no terminator, so the
        // editor must end the text itself.
        std::strncpy(name, text, static_cast<std::size_t>(capacity));  // not terminated when it does not fit
        *available = there && text[0] != '\0' ? 1 : 0;
        *version = 9;
        return fake.count;
    };
    host.fetchClouds = [](void*, std::int32_t index, std::int32_t tryCache,
                          std::int32_t (*progress)(void*, std::uint64_t, std::uint64_t),
                          std::int32_t (*login)(void*, char*, char*, std::int32_t), void* told, char* error,
                          std::int32_t capacity) -> std::int32_t {
        // The told pointer goes back to each callback unchanged. It is how a plain function finds
        // the options of the current fetch.
        fake.progressAnswer = progress(told, 5, 10);
        // Eight bytes hold seven characters and the terminator, so "ada-lovelace" has to arrive as
        // "ada-lov".
        char user[8] = {}, password[8] = {};
        fake.loginAnswer = login(told, user, password, 8);
        fake.user = user, fake.password = password;
        // The text is written even when the code is 0, so the editor must go by the code and drop
        // the text on success.
        std::snprintf(error, static_cast<std::size_t>(capacity), "source %d tryCache %d", index, tryCache);
        return fake.fetchCode;
    };
    host.updateCloudList = [](void*, std::int32_t (*)(void*, std::uint64_t, std::uint64_t),
                              std::int32_t (*)(void*, char*, char*, std::int32_t), void*, char* error,
                              std::int32_t capacity) -> std::int32_t {
        std::snprintf(error, static_cast<std::size_t>(capacity), "the list did not come");
        return 98;
    };
    return host;
}

TEST(CloudHost, TheRecordsServicesAsTheChoosersFunctions) {
    fake = FakeModule{};
    const OrbivaneEditorHost record = FakeRecord();
    const CloudServices services = CloudServicesOf(record);
    ASSERT_TRUE(services.sources && services.fetch && services.updateList);
    EXPECT_FALSE(services.import) << "the record has no import";
    CloudSourceList list = services.sources();
    EXPECT_EQ(list.version, 9);
    ASSERT_EQ(list.sources.size(), 3u);
    EXPECT_EQ(list.sources[0].text, "GOES west");
    EXPECT_TRUE(list.sources[0].available);
    EXPECT_FALSE(list.sources[1].available);
    // 255 characters of the 300 arrive, the last place being kept for the terminator that the
    // module left out.
    EXPECT_EQ(list.sources[2].text, std::string(255, 'n')) << "a name cut to the editor's buffer";

    // Counts the editor does not take as they are.
    for (const auto& [count, shown] : {std::pair{0, 0u}, {-5, 0u}, {1000, 32u}}) {
        // A count of zero or less gives an empty list, and 1000 is held to 32, so a wrong count
        // cannot make the editor ask without end.
        fake.count = count;
        fake.asked = 0;
        EXPECT_EQ(services.sources().sources.size(), shown) << count;
        // The count comes only as the answer to a query, so one call is made even for an empty
        // list. That call also serves source 0, so 32 sources take 32 calls and not 33.
        EXPECT_EQ(fake.asked, std::max(1, static_cast<int>(shown))) << count;
    }

    // The fetch: its progress and login go through the download's options
    // (cut to the buffer the module gives), the reason comes back on failure.
    const struct {
        bool progressGoesOn;
        bool loginGiven;
        std::int32_t code;
        const char* user;
        const char* error;
    } fetches[] = {{true, true, 0, "ada-lov", ""}, {false, false, 97, "", "source 2 tryCache 1"}};
    for (const auto& row : fetches) {
        fake.fetchCode = row.code;
        CloudFetchOptions options;
        options.progress = [&](std::uint64_t received, std::uint64_t expected) {
            EXPECT_EQ(received, 5u);
            EXPECT_EQ(expected, 10u);
            return row.progressGoesOn;
        };
        options.credentials = [&](std::string& user, std::string& password) {
            // The name and password are filled in even in the refused row, so the empty buffers
            // checked below show that the answer decides, not the strings.
            user = "ada-lovelace", password = "pw";
            return row.loginGiven;
        };
        std::string error;
        EXPECT_EQ(services.fetch(2, true, options, error), row.code);
        EXPECT_EQ(fake.progressAnswer, row.progressGoesOn ? 1 : 0);
        EXPECT_EQ(fake.loginAnswer, row.loginGiven ? 1 : 0);
        EXPECT_EQ(fake.user, row.user);
        EXPECT_EQ(fake.password, row.loginGiven ? "pw" : "") << "a refused login leaves nothing in the buffers";
        // Success must leave the reason empty although the module wrote one, and the failing row
        // must bring it back as written.
        EXPECT_EQ(error, row.error);
    }
    std::string error;
    EXPECT_EQ(services.updateList(CloudFetchOptions{}, error), 98) << "no progress or login given: none asked";
    EXPECT_EQ(error, "the list did not come");

    // An older module's record ends before the source list.
    OrbivaneEditorHost older = record;
    // The function pointers behind this offset are still set in the copy. Only the size says they
    // are not there, so the editor must compare it before it reads a field, as an older record
    // would simply end at that point.
    older.size = static_cast<std::uint32_t>(offsetof(OrbivaneEditorHost, describeCloudSource));
    const CloudServices old = CloudServicesOf(older);
    // The fetch lies before the cut and stays. The source list and its update lie behind it and
    // must come out empty.
    EXPECT_TRUE(old.fetch);
    EXPECT_FALSE(old.sources);
    EXPECT_FALSE(old.updateList);
}

}  // namespace
}  // namespace orbivane::editor
