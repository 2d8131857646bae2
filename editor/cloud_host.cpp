/*
 * Wraps the host record's C callbacks in std::function objects. CloudServicesOf fills a service
 * when the matching Host... test passes. A fetch or list update hands its options to the module as
 * an opaque pointer, which comes back to TellProgress and AskLogin during the work. Text from the
 * module lands in fixed buffers that are terminated again here before they are read.
 */
#include "editor/cloud_host.h"

#include <algorithm>
#include <cstring>

#include "base/wipe_secret.h"

namespace orbivane::editor {
namespace {

// How the module's reasons come back: NUL-terminated, cut to this.
constexpr std::int32_t kReasonBytes = 512;

// The download's options behind the record's progress and login callbacks.
std::int32_t TellProgress(void* told, std::uint64_t received, std::uint64_t expected) {
    const auto& o = *static_cast<const CloudFetchOptions*>(told);
    // Without a progress function the answer is 1, the same as from one that returns true.
    return !o.progress || o.progress(received, expected) ? 1 : 0;
}

std::int32_t AskLogin(void* told, char* user, char* password, std::int32_t capacity) {
    const auto& o = *static_cast<const CloudFetchOptions*>(told);
    if (user == nullptr || password == nullptr || capacity <= 0) return 0;
    std::string name, secret;
    const bool given = o.credentials && o.credentials(name, secret);
    const auto copy = [capacity](const std::string& from, char* to) {
        // One byte is kept for the terminator: with a capacity of 8, a 10-character name is cut to
        // 7 characters and a NUL.
        const std::size_t n = std::min(from.size(), static_cast<std::size_t>(capacity - 1));
        std::memcpy(to, from.data(), n);
        to[n] = '\0';
    };
    // A refused login still writes two empty strings, so the module's buffers do not keep their
    // earlier contents.
    copy(given ? name : std::string(), user);
    copy(given ? secret : std::string(), password);
    if (!secret.empty()) WipeSecret(secret.data(), secret.size());
    return given ? 1 : 0;
}

// The record takes a plain void pointer, hence the cast. Both callbacks turn it back into a const
// pointer, so the options are not changed through it.
void* Told(const CloudFetchOptions& options) { return const_cast<CloudFetchOptions*>(&options); }

CloudSourceList DescribedSources(const OrbivaneEditorHost& host) {
    CloudSourceList list;
    // The return value for source 0 is the total: an answer of 5 makes the loop run for 0 to 4,
    // with kMostCloudSources as the upper limit. Zero or less gives an empty list that still
    // carries the version.
    std::int32_t count = 1;  // until the first answer says
    for (std::int32_t i = 0; i < std::min<std::int32_t>(count, kMostCloudSources); ++i) {
        char name[256] = {};
        std::int32_t available = 0, version = 0;
        const std::int32_t told = host.describeCloudSource(
            host.context, i, name, static_cast<std::int32_t>(sizeof name), &available, &version);
        if (i == 0) {
            count = told;
            list.version = version;
            if (count <= 0) break;
        }
        // Ends the name even if the callback filled all 256 bytes.
        name[sizeof name - 1] = '\0';
        list.sources.push_back(CloudSourceLabel{name, available != 0});
    }
    return list;
}

}  // namespace

CloudServices CloudServicesOf(const OrbivaneEditorHost& host) {
    const OrbivaneEditorHost* h = &host;
    CloudServices services;
    if (HostFetchesClouds(host))
        services.fetch = [h](int index, bool tryCache, const CloudFetchOptions& options, std::string& error) {
            char why[kReasonBytes] = {};
            const std::int32_t code = h->fetchClouds(h->context, index, tryCache ? 1 : 0, TellProgress, AskLogin,
                                                     Told(options), why, kReasonBytes);
            why[kReasonBytes - 1] = '\0';
            // On code 0 the caller's error text stays as it was.
            if (code != 0) error = why;
            return static_cast<int>(code);
        };
    if (HostImportsClouds(host))
        services.import = [h](int index, const std::string& path, std::string& error) {
            char why[kReasonBytes] = {};
            const std::int32_t code = h->importClouds(h->context, index, path.c_str(), why, kReasonBytes);
            why[kReasonBytes - 1] = '\0';
            if (code != 0) error = why;
            return static_cast<int>(code);
        };
    if (HostDescribesCloudSources(host)) services.sources = [h] { return DescribedSources(*h); };
    if (HostUpdatesCloudList(host))
        services.updateList = [h](const CloudFetchOptions& options, std::string& error) {
            char why[kReasonBytes] = {};
            const std::int32_t code =
                h->updateCloudList(h->context, TellProgress, AskLogin, Told(options), why, kReasonBytes);
            why[kReasonBytes - 1] = '\0';
            if (code != 0) error = why;
            return static_cast<int>(code);
        };
    return services;
}

}  // namespace orbivane::editor
