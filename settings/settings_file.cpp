#include "settings/settings_file.h"

#include "base/atomic_file.h"
#include "base/bounded_read.h"
#include "settings/cache_files.h"
#include "settings/settings_file_slots.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orbivane {
namespace {

// ---- writing -----------------------------------------------------------------

class WordWriter {
public:
    void Word(std::int32_t v) { AppendWord(bytes, v); }
    void Colour(const Rgb16& c) {
        Word(c.red);
        Word(c.green);
        Word(c.blue);
    }
    std::vector<std::uint8_t> bytes;
};

std::int32_t Round(double v) { return static_cast<std::int32_t>(std::lround(v)); }

// ---- the exact values ----------------------------------------------------------
// The words keep directions to 1/100 and the centre to 1/65536. After the
// thumbnail comes a block with the exact value of each such word: a tag, the
// count of words that follow, then each value's float bits in slot order. A
// reader of the words alone closes the file at the thumbnail's end and never
// sees it. Ours takes a value only when it rounds to the word the file holds,
// so a file whose words another program rewrote reads as its words say.
constexpr std::int32_t kExactValuesTag = 0x4F525831;  // "ORX1"
constexpr std::int32_t kMostExactWords = 256;         // room for later values; more is not this block

bool IsRounded(const FileStep& step) {
    return step.kind == FileStepKind::Direction || step.kind == FileStepKind::Centre;
}
float& RoundedField(PlanetSettings& s, const FileStep& step) {
    return step.kind == FileStepKind::Direction ? (s.*step.vector)[step.index] : s.*step.real;
}
float RoundedValue(const PlanetSettings& s, const FileStep& step) {
    return step.kind == FileStepKind::Direction ? (s.*step.vector)[step.index] : s.*step.real;
}
// The word a rounded slot holds for a value; 0 for a value no word can hold
// (not a number, or beyond 2^31 once scaled), on every platform alike.
std::int32_t RoundedWord(const FileStep& step, float value) {
    const double scaled = value * (step.kind == FileStepKind::Direction ? 100.0 : 65536.0);
    return std::isfinite(scaled) && std::fabs(scaled) < 2147483647.0 ? Round(scaled) : 0;
}

std::int32_t FloatBits(float v) {
    std::int32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
float BitsFloat(std::int32_t bits) {
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// ---- reading -----------------------------------------------------------------

class WordReader {
public:
    WordReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // False at the end of the data; the value is then left unchanged.
    bool Word(std::int32_t& value) {
        // Comparing the remaining size avoids a sum that could wrap, and it works because pos_
        // never exceeds size_. Moving to the end on failure discards a partial word, so a later
        // read cannot pick up its stray bytes.
        if (size_ - pos_ < 4) {
            pos_ = size_;
            return false;
        }
        value = WordAt(data_ + pos_);
        pos_ += 4;
        return true;
    }
    bool Skip(std::size_t n) {
        if (size_ - pos_ < n) {
            pos_ = size_;
            return false;
        }
        pos_ += n;
        return true;
    }
    bool Bytes(std::size_t n, std::vector<std::uint8_t>& out) {
        if (size_ - pos_ < n) {
            pos_ = size_;
            return false;
        }
        // Assigned only after the length check, so a count larger than the remaining data
        // allocates nothing and leaves out as it was.
        out.assign(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return true;
    }

private:
    // Borrowed, not owned: the bytes must outlive the reader.
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Reads into a target only while the data lasts; once a read fails every later
// read fails too and nothing more changes.
struct Reading {
    // Held by reference, so field reads and the thumbnail helpers' direct calls to Bytes and Skip
    // advance the same position.
    WordReader& in;
    bool ok = true;

    bool Int(std::int32_t& field) {
        std::int32_t v = 0;
        ok = ok && in.Word(v);
        if (ok) field = v;
        return ok;
    }
    bool Channel(std::uint16_t& field) {
        std::int32_t v = 0;
        ok = ok && in.Word(v);
        if (ok) field = static_cast<std::uint16_t>(v & 0xFFFF);
        return ok;
    }
    bool Colour(Rgb16& c) { return Channel(c.red) && Channel(c.green) && Channel(c.blue); }
    bool Ignore() {
        std::int32_t v = 0;
        return Int(v);
    }
};

// A rounded slot as read: the exact value after the thumbnail must give its word.
struct RoundedRead {
    const FileStep* step;
    std::int32_t word;
};

void ReadExactValues(Reading& r, const std::vector<RoundedRead>& rounded, PlanetSettings& s) {
    std::int32_t tag = 0, count = 0;
    if (!r.in.Word(tag) || tag != kExactValuesTag || !r.in.Word(count)) return;
    if (count < static_cast<std::int32_t>(rounded.size()) || count > kMostExactWords) return;
    for (const RoundedRead& read : rounded) {
        std::int32_t bits = 0;
        if (!r.in.Word(bits)) return;
        const float exact = BitsFloat(bits);
        if (std::isfinite(exact) && RoundedWord(*read.step, exact) == read.word) RoundedField(s, *read.step) = exact;
    }
}

// The slot holds a presence word, then the side, a status word and the pixels. A zero presence
// word is the whole slot, which is also the form EncodeSettings writes.
void ReadOldThumbnail(Reading& r, bool want, SettingsThumbnail* thumbnail, SettingsReadResult& result) {
    std::int32_t present = 0;
    if (!r.Int(present) || present == 0) return;
    std::int32_t side = 0;
    if (!r.Int(side)) return;
    // Keeps the side from 0 to 128 before the unsigned multiplication below, so the pixel buffer
    // is at most 49152 bytes.
    side = std::clamp(side, 0, kMaxThumbnailSide);
    if (!r.Int(result.oldSlotStatus)) return;
    const std::size_t bytes = static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 3u;
    if (want && thumbnail) {
        std::vector<std::uint8_t> pixels;
        // Bytes bypasses Reading, so its outcome has to be put into ok by hand. Otherwise the
        // upgrade rules that follow, which test only ok, would still run on data that ended inside
        // the pixels.
        r.ok = r.in.Bytes(bytes, pixels);
        if (!r.ok) return;
        thumbnail->present = true;
        thumbnail->raw = true;
        thumbnail->width = thumbnail->height = side;
        thumbnail->bytes = std::move(pixels);
        result.thumbnailFound = true;
    } else {
        // The slot's own size, so the words after it line up whatever its side.
        r.ok = r.in.Skip(bytes);
    }
}

void ReadJpegThumbnail(Reading& r, bool want, SettingsThumbnail* thumbnail, SettingsReadResult& result) {
    std::int32_t present = 0, width = 0, height = 0, count = 0;
    if (!r.Int(present) || present == 0) return;
    if (!r.Int(width) || !r.Int(height) || !r.Int(count)) return;
    width = std::clamp(width, 0, kMaxThumbnailSide);
    height = std::clamp(height, 0, kMaxThumbnailSide);
    if (count < 0) {
        r.ok = false;  // nothing after a block of no length can be found
        return;
    }
    const auto n = static_cast<std::size_t>(count);
    if (present > 1 || !want || thumbnail == nullptr || count > kMaxThumbnailBytes) {
        r.in.Skip(n);
        return;
    }
    std::vector<std::uint8_t> jpeg;
    if (!r.in.Bytes(n, jpeg)) return;
    thumbnail->present = true;
    thumbnail->raw = false;
    thumbnail->width = width;
    thumbnail->height = height;
    thumbnail->bytes = std::move(jpeg);
    result.thumbnailFound = true;
}

}  // namespace

void AppendWord(std::vector<std::uint8_t>& bytes, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    // Most significant byte first: 40 is appended as 0, 0, 0, 40. Shifting the unsigned copy gives
    // negative values their two's complement bytes.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(u >> shift));
}

// The caller must have four readable bytes; WordReader checks this first. Each byte is widened to
// unsigned before its shift, since a promoted int would overflow for a top byte of 128 or more.
std::int32_t WordAt(const std::uint8_t* b) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(b[0]) << 24) |
                                     (static_cast<std::uint32_t>(b[1]) << 16) |
                                     (static_cast<std::uint32_t>(b[2]) << 8) | b[3]);
}

std::vector<std::uint8_t> EncodeSettings(const PlanetSettings& s, const SettingsThumbnail* thumbnail) {
    WordWriter w;
    w.Word(kSettingsFileVersion);
    const bool thumb = thumbnail && thumbnail->present && !thumbnail->raw && !thumbnail->bytes.empty();
    for (const FileStep& step : SettingsFileSteps()) {
        switch (step.kind) {
            case FileStepKind::Colour: w.Colour(s.*step.colour); break;
            case FileStepKind::Integer: w.Word(s.*step.integer); break;
            case FileStepKind::Constant: w.Word(step.constant); break;
            case FileStepKind::Direction:
            case FileStepKind::Centre: w.Word(RoundedWord(step, RoundedValue(s, step))); break;
            case FileStepKind::OldThumbnail: w.Word(0); break;  // always empty now
            case FileStepKind::JpegThumbnail:
                w.Word(thumb ? 1 : 0);
                if (thumb) {
                    w.Word(thumbnail->width);
                    w.Word(thumbnail->height);
                    w.Word(static_cast<std::int32_t>(thumbnail->bytes.size()));
                    w.bytes.insert(w.bytes.end(), thumbnail->bytes.begin(), thumbnail->bytes.end());
                }
                break;
            case FileStepKind::ExactValues: {
                std::vector<std::int32_t> exact;
                for (const FileStep& slot : SettingsFileSteps())
                    if (IsRounded(slot)) exact.push_back(FloatBits(RoundedValue(s, slot)));
                w.Word(kExactValuesTag);
                w.Word(static_cast<std::int32_t>(exact.size()));
                for (const std::int32_t bits : exact) w.Word(bits);
                break;
            }
            case FileStepKind::Upgrade: break;
        }
    }
    return w.bytes;
}

SettingsReadResult DecodeSettings(const std::uint8_t* data, std::size_t size, PlanetSettings& target,
                                  bool thumbnailOnly, bool wantThumbnail, SettingsThumbnail* thumbnail) {
    SettingsReadResult result;
    WordReader in(data, size);
    std::int32_t v = 0;
    if (!in.Word(v)) {
        result.status = kFileReadError;
        return result;
    }
    if (v < 1 || v > kSettingsFileVersion) {
        result.status = kNotSettingsFile;
        return result;
    }
    result.version = v;
    // A thumbnail-only read goes through every value on a copy and keeps none.
    PlanetSettings scratch = target;
    PlanetSettings& s = thumbnailOnly ? scratch : target;
    Reading r{in};
    std::vector<RoundedRead> rounded;  // for the exact values after the thumbnail
    for (const FileStep& step : SettingsFileSteps()) {
        if (step.kind == FileStepKind::Upgrade) {
            if (r.ok && v >= step.from && v < step.below) step.upgrade(s);
            continue;
        }
        if (v < step.from) continue;
        switch (step.kind) {
            case FileStepKind::Colour: r.Colour(s.*step.colour); break;
            case FileStepKind::Integer: r.Int(s.*step.integer); break;
            case FileStepKind::Constant: r.Ignore(); break;
            case FileStepKind::Direction:
            case FileStepKind::Centre: {
                std::int32_t word = 0;
                if (!r.Int(word)) break;
                RoundedField(s, step) = step.kind == FileStepKind::Direction ? static_cast<float>(word * 0.01)
                                                                             : static_cast<float>(word / 65536.0);
                rounded.push_back({&step, word});
                break;
            }
            case FileStepKind::OldThumbnail:
                if (r.ok) ReadOldThumbnail(r, wantThumbnail, thumbnail, result);
                break;
            case FileStepKind::JpegThumbnail:
                if (r.ok) ReadJpegThumbnail(r, wantThumbnail, thumbnail, result);
                break;
            case FileStepKind::ExactValues:
                if (r.ok) ReadExactValues(r, rounded, s);
                break;
            case FileStepKind::Upgrade: break;
        }
    }
    return result;
}

std::int16_t WriteSettingsFile(const std::string& path, const PlanetSettings& settings,
                               const SettingsThumbnail* thumbnail) {
    const std::vector<std::uint8_t> bytes = EncodeSettings(settings, thumbnail);
    TemporaryFile file;
    std::string error;
    // The state and cache folders' files are ours alone: a link found in place of one is replaced, never followed.
    const AtLink atLink = IsPrivateFolder(FolderOf(path)) ? AtLink::kReplace : AtLink::kWriteThrough;
    if (!file.CreateBeside(path, error, atLink)) return kFileOpenError;
    // Commit is reached only after a complete write, so a failed write leaves the target's old
    // contents in place. Either failure gives the same code.
    if (!file.Write(bytes.data(), bytes.size()) || !file.Commit(path, error)) return kFileWriteError;
    return kFileOk;
}

SettingsReadResult ReadSettingsFile(const std::string& path, PlanetSettings& settings, bool thumbnailOnly,
                                    bool wantThumbnail, SettingsThumbnail* thumbnail) {
    SettingsReadResult result;
    std::string why;
    std::FILE* file = OpenRegularFile(path, why);  // a FIFO named like a settings file would block the reader
    if (file == nullptr) {
        result.status = kFileOpenError;
        return result;
    }
    // A settings file is a few hundred bytes plus a thumbnail; anything beyond
    // that bound is never read.
    constexpr std::size_t kLargest = 4096 + 128 * 128 * 4;
    std::vector<std::uint8_t> data(kLargest);
    // A count below the buffer size is normal at the end of the file, so only ferror tells a real
    // failure, and it has to be asked before the file is closed.
    const std::size_t size = std::fread(data.data(), 1, data.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        result.status = kFileReadError;
        return result;
    }
    // Passes the count actually read, not the buffer's size; otherwise the zeros filling the rest
    // of the buffer would be decoded as settings.
    return DecodeSettings(data.data(), size, settings, thumbnailOnly, wantThumbnail, thumbnail);
}

}  // namespace orbivane
