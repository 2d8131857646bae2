/*
 * Supplies cloud image sources and the download URL of each for a given time. GetCloudSource is
 * the main path: it tries the cached list file, falls back to the compiled-in table, copies the
 * entry out and expands the dates in its URL. DecodeCloudList and EncodeCloudList are two halves
 * of one binary format, so a change to the field order or scaling of one must be made in the
 * other. CloudSources carries the loaded list from call to call, while compiled-in entries are
 * rebuilt each time they are asked for.
 */
#include "clouds/cloud_source.h"

#include <cmath>
#include <cstdio>

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "clouds/cloud_server.h"
#include "settings/cache_files.h"
#include "settings/settings_file.h"

namespace orbivane {

const char* const kCloudServers[2] = {"https://satellite-data.tarnwick.example",
                                      "https://receiving-station.tarnwick.example"};
const char* const kMakerDownloadServer = "https://tarnwick.example";
const char* const kCloudListPath = "/dl/orbivane-data-v3.dat";

namespace {

// Rows are filled by position, so the order of these fields must match the table below. The server
// number is the index CloudServer takes, and path is appended to the address it returns.
struct CompiledRow {
    const char* name;
    int server;
    const char* path;
    float left, right, top, bottom, low, high;
    std::int32_t kind, flags, keyA, keyB, sourceClass;
};

constexpr CompiledRow kCompiled[10] = {
    {"GOES-10 infrared 18 km", 0, "/data/west/latest_westirhem.gif", 1, 473, 15, 450, 0.4f, 0.9f, 0, 1, 2, -1, 1},
    {"GOES-10 water vapor 18 km", 0, "/data/west/latest_westwvhem.gif", 1, 473, 15, 450, 0.4f, 0.9f, 0, 1, 2, -1, 1},
    {"GOES-10 visible light 18 km", 0, "/data/west/latest_westvishem.gif", 1, 474, 15, 450, 0.4f, 1.0f, 0, 1, 2, -1, 1},
    {"GOES-8 infrared 18 km", 0, "/data/east/latest_eastirhem.gif", 3, 475, 14, 450, 0.4f, 0.9f, 0, 1, 2, -1, 1},
    {"GOES-8 water vapor 18 km", 0, "/data/east/latest_eastwvhem.gif", 3, 475, 14, 450, 0.4f, 0.9f, 0, 1, 2, -1, 1},
    {"GOES-8 visible light 18 km", 0, "/data/east/latest_eastvishem.gif", 3, 475, 14, 450, 0.4f, 1.0f, 0, 1, 2, -1, 1},
    {"GOES-West visible 4 km", 1, "/xrit/135.0W/GOES/>c>y/>p/>q/2100/>c>y_>p_>q_2100_GOES11_1_S1.jpeg", 52, 2709, 273,
     2652, 0.6f, 1.0f, 3, 0, 0, 1, 2},
    {"GOES-West infrared 4 km", 1, "/xrit/135.0W/GOES/>c>y/>p/>q/2100/>c>y_>p_>q_2100_GOES11_4_S1.jpeg", 52, 2709, 273,
     2697, 0.0f, 1.0f, 3, 0, 0, 1, 2},
    {"Meteosat 2G water vapor 4 km", 1, "/xrit/000.0E/MSG/>c>y/>p/>q/600/>c>y_>p_>q_600_MSG2_5_S1.jpeg", 79, 3554, 56,
     3595, 0.0f, 1.0f, 3, 0, 0, 1, 2},
    {"METEOSAT-7 infrared 4 km", 1, "/xrit/057.0E/MET/>c>y/>p/>q/1800/>c>y_>p_>q_1800_MET7_2_S1.jpeg", 49, 2402, 52,
     2397, 0.25f, 1.0f, 3, 0, 0, 1, 2},
};

// The longest URL and name a list entry may carry: the record's text fields.
constexpr std::uint32_t kMostUrlBytes = 259;
constexpr std::uint32_t kMostNameBytes = 255;

// Reads the list bytes front to back. Each read checks what is left before moving at_, so at_
// never passes size_ and the unsigned size_ - at_ cannot wrap. A failed read ends the decoding, as
// the position is then no longer meaningful.
class WordReader {
public:
    WordReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Word(std::uint32_t& v) {
        if (size_ - at_ < 4) return false;
        v = static_cast<std::uint32_t>(WordAt(data_ + at_));
        at_ += 4;
        return true;
    }
    bool Int(std::int32_t& v) {
        std::uint32_t w;
        if (!Word(w)) return false;
        v = static_cast<std::int32_t>(w);
        return true;
    }
    // Fractions are stored as whole hundred-thousandths: 47300000 reads back as 473, and 40000 as
    // 0.4.
    bool Scaled(float& v) {
        std::int32_t w;
        if (!Int(w)) return false;
        v = static_cast<float>(w * 0.00001);
        return true;
    }
    // A length, then that many bytes and a zero byte.
    bool Text(std::string& s, std::uint32_t most) {
        std::uint32_t length;
        // The length is held to the limit before it is used, and the extra one is the closing zero
        // byte: a text of 5 needs 6 more bytes after its length word.
        if (!Word(length) || length > most || size_ - at_ < std::size_t{length} + 1) return false;
        s.assign(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += std::size_t{length} + 1;
        // A zero inside the text would cut it short wherever it is used as a C string, so such an
        // entry is refused.
        return s.find('\0') == std::string::npos;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t v) { AppendWord(out, static_cast<std::int32_t>(v)); }
void PutScaled(std::vector<std::uint8_t>& out, float v) {
    // Rounding matters because floats fall just beside their decimal value: 0.9f times 100000 is
    // about 89999.998, which truncation would store as 89999 instead of 90000.
    PutWord(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 100000.0))));
}
void PutText(std::vector<std::uint8_t>& out, const std::string& s) {
    PutWord(out, static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

std::string ListFilePath() { return CachePath("Orbivane URLs v3"); }

}  // namespace

// The server setting is read again on every call, so a mirror set in the meantime shows up in the
// next entry. Url may still hold date codes here; Threshold and reserved keep their defaults.
CloudSource CompiledCloudSource(int index) {
    CloudSource s;
    if (index < 0 || index >= 10) return s;
    const CompiledRow& r = kCompiled[index];
    s.Name = r.name;
    s.Url = CloudServer(ReadCloudServerSetting(), r.server) + r.path;
    s.DiskLeft = r.left, s.DiskRight = r.right, s.DiskTop = r.top, s.DiskBottom = r.bottom;
    s.LevelLow = r.low, s.LevelHigh = r.high;
    s.DateKind = r.kind, s.Flags = r.flags, s.KeyA = r.keyA, s.KeyB = r.keyB, s.SourceClass = r.sourceClass;
    s.Valid = true;
    return s;
}

bool DecodeCloudList(const std::uint8_t* data, std::size_t size, CloudSources& list) {
    WordReader in(data, size);
    std::uint32_t magic = 0;
    // Everything is decoded into a local list and copied out only at the end, which is what leaves
    // the caller's list unchanged on failure.
    CloudSources read;
    if (!in.Word(magic) || magic != kCloudListMagic || !in.Int(read.version)) return false;
    for (CloudSource& entry : read.entries) {
        std::int32_t present;
        if (!in.Int(present)) return false;
        entry = CloudSource{};
        // An empty slot is this single word, -1, with no record after it; 0 announces a full
        // record.
        if (present == -1) continue;
        if (present != 0) return false;
        // This is the order in the file, not that of the struct. The && chain stops at the first
        // failed read.
        bool ok = in.Scaled(entry.DiskLeft) && in.Scaled(entry.DiskRight) && in.Scaled(entry.DiskTop) &&
                  in.Scaled(entry.DiskBottom) && in.Scaled(entry.LevelLow) && in.Scaled(entry.LevelHigh) &&
                  in.Int(entry.KeyA) && in.Int(entry.KeyB) && in.Int(entry.SourceClass) && in.Int(entry.DateKind) &&
                  in.Int(entry.Flags) && in.Scaled(entry.Threshold);
        // The reserved words carry no meaning here but must be consumed, or the URL's length would
        // be read from the wrong place.
        for (std::int32_t& r : entry.reserved) ok = ok && in.Int(r);
        ok = ok && in.Text(entry.Url, kMostUrlBytes) && in.Text(entry.Name, kMostNameBytes);
        if (!ok) return false;
        entry.Valid = true;
    }
    read.listLoaded = true;
    list = read;
    return true;
}

std::vector<std::uint8_t> EncodeCloudList(const CloudSources& list) {
    std::vector<std::uint8_t> out;
    PutWord(out, kCloudListMagic);
    PutWord(out, static_cast<std::uint32_t>(list.version));
    for (const CloudSource& e : list.entries) {
        if (!e.Valid) {
            // Read back as a signed number this is -1, the empty slot mark, so later entries keep
            // their index.
            PutWord(out, 0xFFFFFFFFu);
            continue;
        }
        PutWord(out, 0);
        for (const float v : {e.DiskLeft, e.DiskRight, e.DiskTop, e.DiskBottom, e.LevelLow, e.LevelHigh})
            PutScaled(out, v);
        for (const std::int32_t v : {e.KeyA, e.KeyB, e.SourceClass, e.DateKind, e.Flags})
            PutWord(out, static_cast<std::uint32_t>(v));
        PutScaled(out, e.Threshold);
        for (const std::int32_t r : e.reserved) PutWord(out, static_cast<std::uint32_t>(r));
        PutText(out, e.Url);
        PutText(out, e.Name);
    }
    return out;
}

bool WriteDefaultList(std::string& error) {
    CloudSources compiled;
    // The table has ten rows, so slots 10 and 11 come back not Valid and are written as empty. The
    // URLs include the server set at this moment, and entries later loaded from the file keep it.
    for (int i = 0; i < kCloudSourceCount; ++i) compiled.entries[static_cast<std::size_t>(i)] = CompiledCloudSource(i);
    const std::string path = ListFilePath();
    if (path.empty()) return error = CacheFolderProblem(), false;
    const std::vector<std::uint8_t> bytes = EncodeCloudList(compiled);
    return WriteFileAtomically(path, bytes.data(), bytes.size(), error, AtLink::kReplace);  // a private file
}

// On any failure sources is left as it was and the reason is dropped, since GetCloudSource can go
// on with the compiled-in table.
bool LoadList(CloudSources& sources) {
    const std::string path = ListFilePath();
    if (path.empty()) return false;
    std::vector<std::uint8_t> bytes;
    std::string error;
    // A list of twelve entries is a few kilobytes.
    if (!ReadFileBounded(path, 1u << 20, bytes, error)) return false;
    return DecodeCloudList(bytes.data(), bytes.size(), sources);
}

std::string ExpandCloudUrl(const CloudSource& source, std::time_t now) {
    // 172800 seconds are two days. For 10 March 2024 14:30 UTC this gives 8 March 14:30; kinds 1
    // and 3 then step back to 7 March.
    std::time_t shifted = now - 172800;
    std::tm t{};
    gmtime_r(&shifted, &t);
    if ((source.DateKind == 1 || source.DateKind == 3) && t.tm_mday > 1) --t.tm_mday;
    const int year = t.tm_year + 1900, month = t.tm_mon + 1, day = t.tm_mday, hour = t.tm_hour;
    char stamp[64];
    switch (source.DateKind) {
        case 1:
            std::snprintf(stamp, sizeof stamp, "%02d%02d%02d1200", year % 100, month, day);
            return source.Url + stamp + ".gif";
        case 2:
            // The hour is rounded down to a multiple of three: 14:30 on 8 March 2024 gives
            // 2403081200.
            std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d00", year % 100, month, day, hour - hour % 3);
            return source.Url + stamp + ".gif";
        case 3: break;
        default: return source.Url;
    }
    std::string out;
    const std::string& u = source.Url;
    for (std::size_t i = 0; i < u.size();) {
        if (u[i] == '>' && i + 1 < u.size()) {
            // -1 marks an unknown code; 0 cannot, being a real value for midnight or the year
            // 2000.
            int value = -1;
            const char* format = "%02d";
            switch (u[i + 1]) {
                case 'c': value = year / 100; break;
                case 'y': value = year % 100; break;
                case 'm': value = month; break;
                case 'd': value = day; break;
                case 'h': value = hour; break;
                case 'i': value = hour - hour % 3; break;
                case 'j': value = hour - hour % 4; break;
                case 'k': value = hour - hour % 6; break;
                case 'l': value = hour - hour % 8; break;
                case 'n': value = hour - hour % 12; break;
                // p and q are month and day without a leading zero: on 7 March 2024 ">c>y_>p_>q"
                // becomes 2024_3_7, where m and d would give 03 and 07.
                case 'p': value = month, format = "%d"; break;
                case 'q': value = day, format = "%d"; break;
                default: break;
            }
            if (value >= 0) {
                std::snprintf(stamp, sizeof stamp, format, value);
                out += stamp;
                i += 2;
                continue;
            }
        }
        // Unknown codes and a '>' at the very end are copied as they stand. Moving on by one
        // character lets the next one start a code of its own, so ">>c" becomes ">20" in 2024.
        out += u[i++];
    }
    return out;
}

std::int32_t GetCloudSource(CloudSources& sources, int index, std::time_t now, CloudSource& out) {
    // A failed load leaves listLoaded false, so the file is tried again on the next call.
    if (!sources.listLoaded) LoadList(sources);
    if (sources.listLoaded) {
        // A loaded list replaces the table entirely: an empty slot is reported as missing, not
        // filled from the compiled-in row.
        if (index < 0 || index >= kCloudSourceCount || !sources.entries[static_cast<std::size_t>(index)].Valid)
            return kNoSuchCloudSource;
        out = sources.entries[static_cast<std::size_t>(index)];
    } else {
        if (index < 0 || index > 9) return kNoSuchCloudSource;
        out = CompiledCloudSource(index);
        sources.version = kCompiledCloudListVersion;
    }
    // Only the copy in out is expanded. The entries keep their templates, so a later call with
    // another time gets fresh dates.
    out.Url = ExpandCloudUrl(out, now);
    return kCloudSourceOk;
}

}  // namespace orbivane
