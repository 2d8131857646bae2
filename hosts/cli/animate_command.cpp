// orbivane animate: frames of a turning planet, one filter run each (the
// worker pool busy inside every frame), handed to the output as they finish.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/staged_folder.h"
#include "export/animation_encoders.h"
#include "hosts/cli/commands.h"
#include "hosts/cli/image_files.h"
#include "settings/frame_parameters.h"

namespace orbivane::cli {
namespace {

// The lower bound of 1 matters as much as this upper one: Animate divides by the frame count, and
// the sheet's column count is capped by it.
constexpr int kMostFrames = 100000;

// The size test comes first because the subtraction is unsigned: a text shorter than the ending
// would wrap around to a huge offset.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A path ending in a slash gives an empty name.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A numbered file name: a prefix, a frame number of at least `digits` digits
// (printf's %0Nd, or %d), a suffix.
struct Numbering {
    std::string prefix, suffix;
    int digits = 4;

    // Pads with zeros and does not truncate: with 4 digits, frame 12 becomes 0012 and frame 12345
    // stays as it is.
    std::string Name(int frame) const {
        std::string number = std::to_string(frame);
        if (static_cast<int>(number.size()) < digits) number.insert(0, digits - number.size(), '0');
        return prefix + number + suffix;
    }
    bool Matches(const std::string& name) const {
        // The strict size comparison demands at least one digit between prefix and suffix, and
        // keeps the two from overlapping in a short name.
        if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 || !EndsWith(name, suffix))
            return false;
        // The digit count is not compared with `digits`, so with prefix "frame-" and suffix ".png"
        // both frame-7.png and frame-00012.png match.
        for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    }
};

// The one %d or %0Nd in a file name; false when there is none or more.
bool ParseNumbering(const std::string& name, Numbering& numbering) {
    const std::size_t percent = name.find('%');
    // A second percent sign is refused wherever it stands, so "%%" cannot be used to put a literal
    // one in the name.
    if (percent == std::string::npos || name.find('%', percent + 1) != std::string::npos) return false;
    std::size_t i = percent + 1;
    // A plain %d means a width of 1, which is no padding. After a zero exactly one digit from 1 to
    // 9 must follow, so %04d gives 4, while %4d, %0d and %012d are refused.
    int digits = 1;
    if (i < name.size() && name[i] == '0') {
        ++i;
        if (i >= name.size() || name[i] < '1' || name[i] > '9') return false;
        digits = name[i++] - '0';
    }
    if (i >= name.size() || name[i] != 'd') return false;
    // The numbering is filled in after the checks have passed, so a refused name leaves the
    // caller's object untouched.
    numbering.prefix = name.substr(0, percent);
    numbering.suffix = name.substr(i + 1);
    numbering.digits = digits;
    return true;
}

// Where the frames go, told by the output's name.
enum class Output { Folder, Sequence, Sheet, WebP, Gif, Mp4, WebM };

bool OutputOf(const AnimateArgs& a, Output& output, std::string& error) {
    const std::string& out = a.planet.output;
    struct stat st {};
    const std::string name = BaseName(out);
    if (EndsWith(out, ".webp")) return output = Output::WebP, true;
    if (EndsWith(out, ".gif")) return output = Output::Gif, true;
    if (EndsWith(out, ".mp4")) return output = Output::Mp4, true;
    if (EndsWith(out, ".webm")) return output = Output::WebM, true;
    if (EndsWith(out, ".png")) {
        Numbering numbering;
        const bool numbered = ParseNumbering(name, numbering);
        // A .png needs exactly one of the two signs: a column count without a number pattern is a
        // sheet, a pattern with no column count is a sequence. Both together, or neither, fall
        // through to the message.
        if (a.sheetColumns > 0 && !numbered) return output = Output::Sheet, true;
        if (a.sheetColumns == 0 && numbered) return output = Output::Sequence, true;
        return error = out +
                       ": a .png output is a sprite sheet (with --sheet COLUMNS) or a numbered sequence "
                       "without --sheet (NAME-%04d.png)",
               false;
    }
    // A name without a dot is taken as a folder even if it does not exist yet. A name with a dot,
    // such as frames.v2, needs a trailing slash or an existing folder.
    if (EndsWith(out, "/") || (stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ||
        name.find('.') == std::string::npos)
        return output = Output::Folder, true;
    return error = out +
                   ": unknown kind of output; expected a folder, NAME-%04d.png, .png with --sheet, .webp, "
                   ".gif, .mp4 or .webm",
           false;
}

// Receives the frames in order; puts the output in place at Finish.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool Add(int frame, const HostImage& image, std::string& error) = 0;
    virtual bool Finish(std::string& error) = 0;
};

// PNG files in a folder (frame-0000.png ...) or numbered beside the user's
// files; written out of sight, then put in place together.
class SequenceSink : public FrameSink {
public:
    // Settles the numbering before staging begins, because the stage receives a copy of it as the
    // test for which names belong to the sequence. The width grows to fit the last frame: a
    // pattern with %d and 48 frames ends at 47, so it becomes 2 digits and the names sort in frame
    // order.
    bool Start(const std::string& out, bool intoFolder, int frames, std::string& error) {
        folder_ = intoFolder;
        if (intoFolder) {
            numbering_ = Numbering{"frame-", ".png", 4};
            target_ = out;
        } else {
            // The result can be ignored: OutputOf chooses Sequence after the same parse of the
            // same name has succeeded.
            ParseNumbering(BaseName(out), numbering_);
            target_ = FolderOf(out);
        }
        while (static_cast<int>(std::to_string(frames - 1).size()) > numbering_.digits) ++numbering_.digits;
        const Numbering numbering = numbering_;
        const auto belongs = [numbering](const std::string& name) { return numbering.Matches(name); };
        return intoFolder ? stage_.Create(target_, belongs, error) : stage_.CreateInside(target_, belongs, error);
    }
    bool Add(int frame, const HostImage& image, std::string& error) override {
        const std::string name = numbering_.Name(frame);
        if (SaveImage(stage_.Path() + "/" + name, image, error)) return true;
        // The message names the file under its final folder, since the staging path would mean
        // nothing to the user.
        error = target_ + "/" + name + ": " + error;
        return false;
    }
    bool Finish(std::string& error) override { return folder_ ? stage_.Commit(error) : stage_.CommitFiles(error); }

private:
    bool folder_ = true;
    std::string target_;
    Numbering numbering_;
    StagedFolder stage_;
};

// Every frame in one picture, COLUMNS across, row after row, with a JSON
// file beside it (NAME.json) that gives the geometry and the rate.
class SheetSink : public FrameSink {
public:
    bool Start(const AnimateArgs& a, const HostImage& canvas, std::string& error) {
        path_ = a.planet.output;
        // Fewer frames than columns would leave empty columns: 3 frames with 8 columns make a
        // sheet 3 across. The count stays at least 1, because OutputOf demands a positive column
        // count and Animate at least one frame.
        columns_ = std::min(a.sheetColumns, a.frames);
        // Division rounded up: 10 frames in 4 columns give (10 + 3) / 4 = 3 rows, the last one
        // partly filled.
        const int rows = (a.frames + columns_ - 1) / columns_;
        description_ = {{"image", BaseName(path_)},
                        {"frameWidth", canvas.width},
                        {"frameHeight", canvas.height},
                        {"frames", a.frames},
                        {"columns", columns_},
                        {"rows", rows},
                        {"fps", a.fps},
                        {"turns", a.turns},
                        {"cloudTurns", a.cloudTurns},
                        {"order", "row by row from the top left; frame k at column k % columns, row k / columns"}};
        // Drops the four characters of ".png", an ending OutputOf has already established:
        // globe.png gives globe.json.
        jsonPath_ = path_.substr(0, path_.size() - 4) + ".json";
        if (!CanWriteFileAt(jsonPath_, error)) return false;
        // Copying the canvas carries its sample format over to the sheet, which the raw row copies
        // in Add rely on. The copied pixels are dropped and the sheet gets a buffer of its own
        // size below.
        sheet_ = canvas;
        sheet_.data.clear();
        sheet_.width = canvas.width * columns_;
        sheet_.height = canvas.height * rows;
        if (!ImageSizeSupported(sheet_.width, sheet_.height, error))
            return error = path_ + ": the sheet of " + std::to_string(columns_) + " columns and " +
                           std::to_string(rows) + " rows: " + error,
                   false;
        return AllocateImage(sheet_, error);
    }
    bool Add(int frame, const HostImage& image, std::string&) override {
        const std::size_t row = image.RowBytes();
        // The operators bind left to right: with 4 columns and frames of 100 by 50, frame 5 lands
        // at x = 5 % 4 * 100 = 100 and y = 5 / 4 * 50 = 50.
        const std::int32_t x = frame % columns_ * image.width, y = frame / columns_ * image.height;
        // Copied row by row because a sheet row is wider than a frame row, so the frame's rows do
        // not lie next to each other in the sheet.
        for (std::int32_t r = 0; r < image.height; ++r)
            std::memcpy(sheet_.Sample(x, y + r, 0), image.Sample(0, r, 0), row);
        return true;
    }
    // The description is written (not yet in place) before the sheet replaces
    // anything: a description that cannot be written leaves the old sheet.
    bool Finish(std::string& error) override {
        TemporaryFile json;
        const std::string text = description_.dump(2) + "\n";
        // Start asked this already, but rendering lies in between and the folder may have changed
        // since.
        if (!CanWriteFileAt(jsonPath_, error) || !json.CreateBeside(jsonPath_, error)) return false;
        // The data is forced to disk before the file can take its final name. The short circuit
        // skips fsync after a failed write, so errno still belongs to the call that failed.
        if (!json.Write(text.data(), text.size()) || fsync(json.Descriptor()) != 0)
            return error = jsonPath_ + ": " + std::strerror(errno), false;
        // If the sheet cannot be saved, the description is not committed, and an older JSON file
        // keeps its place.
        if (!SaveImage(path_, sheet_, error)) return false;
        return json.Commit(jsonPath_, error);
    }

private:
    std::string path_, jsonPath_;
    int columns_ = 1;
    HostImage sheet_;
    nlohmann::json description_;
};

// An animated WebP or a video, written to a temporary file beside the output
// and put in its place when finished.
class EncoderSink : public FrameSink {
public:
    bool Start(Output output, const AnimateArgs& a, const HostImage& canvas, std::string& error) {
        // The last branch stands for WebM; the PNG outputs do not get here, since Animate gives
        // them other sinks.
        const AnimationContainer container = output == Output::WebP  ? AnimationContainer::WebP
                                             : output == Output::Gif ? AnimationContainer::Gif
                                             : output == Output::Mp4 ? AnimationContainer::Mp4
                                                                     : AnimationContainer::WebM;
        AnimationFormat format;
        format.width = canvas.width;
        format.height = canvas.height;
        format.fps = a.fps;
        format.alpha = canvas.hasAlpha;
        format.quality = a.quality;
        path_ = a.planet.output;
        if (!file_.CreateBeside(path_, error)) return false;
        encoder_ = StartAnimation(container, file_.Path(), path_, format, error);
        return encoder_ != nullptr;
    }
    bool Add(int, const HostImage& image, std::string& error) override {
        return encoder_->AddFrame(image.data.data(), image.RowBytes(), error);
    }
    // The commit depends on the encoder finishing: a file whose encoding failed at the end does
    // not replace an existing output.
    bool Finish(std::string& error) override { return encoder_->Finish(error) && file_.Commit(path_, error); }

private:
    std::string path_;
    TemporaryFile file_;
    // Declared after file_, so it is destroyed first: the encoder is gone before the temporary
    // file it writes to is cleaned up.
    std::unique_ptr<AnimationEncoder> encoder_;
};

// The angle a --set gave a frame input, the loop's starting point; 0 without one.
double StartingAngle(const Action& action, const char* key) {
    for (const DescriptorItem& item : action.items)
        if (item.key == KeyCode(key))
            return item.type == hostapi::kTypeFloat ? item.number : static_cast<double>(item.integer);
    return 0.0;
}

void SetAngle(std::vector<DescriptorItem>& items, const char* key, double degrees) {
    // Removes earlier items with this key, so the list holds at most one and can be reused from
    // frame to frame.
    std::erase_if(items, [key](const DescriptorItem& item) { return item.key == KeyCode(key); });
    // This can happen in mid-run too: starting at -90 degrees with one turn in 4 frames, frame 1
    // is at -90 + 90 = 0 and carries no item.
    if (degrees == 0.0) return;  // the still planet's descriptor, as render hands it over
    DescriptorItem item;
    item.key = KeyCode(key);
    item.type = hostapi::kTypeFloat;
    item.number = degrees;
    items.push_back(item);
}

// Frames handed to a sink on a thread of their own, in order, while the next
// frame renders: encoding (WebP, video, PNG) is then off the critical path.
// At most two frames wait; a sink that fails stops taking them.
class FramesAside {
public:
    explicit FramesAside(FrameSink& sink) : sink_(sink) {
        try {
            // Started in the body, not in the initializer list: the mutex, the queue and the flags
            // are declared after thread_, and Loop needs them constructed.
            thread_ = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
            direct_ = true;  // no thread to be had: frames go straight to the sink
        }
    }
    // Joins the thread on early returns as well; destroying a std::thread that is still joinable
    // would end the process. Frames still queued go to the sink first, so the sink has to outlive
    // this object.
    ~FramesAside() { Stop(); }
    FramesAside(const FramesAside&) = delete;
    FramesAside& operator=(const FramesAside&) = delete;

    // Takes the frame by value so that it can be moved into the queue. With a thread, success
    // means queued, not written: a sink error shows up in a later Add or in Finish. Without one,
    // the sink's own result comes back at once.
    bool Add(int k, HostImage frame, std::string& error) {
        if (direct_) return sink_.Add(k, frame, error);
        std::unique_lock<std::mutex> lock(mutex_);
        // This limit bounds memory when encoding is slower than rendering: two frames wait here
        // while one more may be in the sink's hands.
        changed_.wait(lock, [this] { return queue_.size() < 2 || failed_; });
        if (failed_) return error = error_, false;
        queue_.emplace_back(k, std::move(frame));
        changed_.notify_all();
        return true;
    }
    // Waits for every frame; false with the sink's error when one failed.
    bool Finish(std::string& error) {
        // After the join no other thread touches failed_ and error_, so they are read without the
        // lock. The destructor's second Stop then finds nothing to join.
        Stop();
        if (failed_) return error = error_, false;
        return true;
    }

private:
    void Loop() {
        // Interrupts go to the rendering thread, whose handler removes what the run made.
        sigset_t interrupts;
        sigemptyset(&interrupts);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupts, signal);
        pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            // Reached with an empty queue only when closing, so frames queued before Stop are
            // still delivered.
            if (queue_.empty()) return;
            auto [k, frame] = std::move(queue_.front());
            queue_.pop_front();
            // The sink works without the lock; holding it would make the renderer wait through the
            // encoding and undo the gain of a second thread.
            lock.unlock();
            std::string error;
            const bool added = sink_.Add(k, frame, error);
            lock.lock();
            if (!added) {
                failed_ = true;
                error_ = error;
                // Frames behind a failed one are dropped, since the sinks expect an unbroken
                // order.
                queue_.clear();
            }
            // Wakes a renderer waiting in Add, either for the free place or to learn of the
            // failure. Both sides share one condition variable.
            changed_.notify_all();
            if (failed_) return;
        }
    }
    void Stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set under the mutex, so the change cannot slip in between Loop's test of the
            // condition and its going to sleep, which would lose the wakeup and hang the join.
            closing_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    FrameSink& sink_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<int, HostImage>> queue_;
    bool closing_ = false, failed_ = false, direct_ = false;
    std::string error_;
};

}  // namespace

// Checks the arguments first, then loads the module, then starts a sink, so a bad option or module
// fails before any output is staged. Frames are rendered on this thread and written through
// FramesAside; the output is put in place by the sink's Finish at the end.
int Animate(const std::string& pluginPath, const AnimateArgs& a) {
    std::string error;
    const RenderArgs& p = a.planet;
    if (a.frames < 1 || a.frames > kMostFrames)
        return Fail("--frames " + std::to_string(a.frames) + ": expected 1 to " + std::to_string(kMostFrames));
    // Phrased as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(a.fps > 0.0 && a.fps <= 1000.0)) return Fail("--fps: expected a rate above 0 and at most 1000");
    for (const auto& [name, turns] : {std::pair{"--turns", a.turns}, {"--cloud-turns", a.cloudTurns}}) {
        if (!FrameDegreesValid(360.0 * turns)) return Fail(std::string(name) + ": not a usable number of turns");
        // The last frame leads back to the first only after whole turns.
        if (turns != std::floor(turns))
            std::fprintf(stderr,
                         "orbivane: warning: %s %g is not a whole number of turns: the loop jumps from the last "
                         "frame back to the first\n",
                         name, turns);
    }
    std::int32_t width = 0, height = 0;
    if (!ParseSize(p.size, width, height)) return Fail("--size " + p.size + ": expected WIDTHxHEIGHT, e.g. 512x512");
    Output output{};
    if (!OutputOf(a, output, error)) return Fail(error);
    const bool png = output == Output::Folder || output == Output::Sequence || output == Output::Sheet;
    if (!png && p.depth != 8)
        return Fail("--depth " + std::to_string(p.depth) + ": WebP, GIF and video frames are 8-bit");
    if (p.depth == 32) return Fail("--depth 32: frames are 8 or 16-bit PNG");
    if ((output == Output::Mp4 || output == Output::WebM) && p.transparent)
        return Fail("--transparent: video has no transparency; use .webp or PNG frames");
    if (a.sheetColumns < 0) return Fail("--sheet: expected a number of columns of at least 1");
    const bool percent = output == Output::WebP || output == Output::Gif;
    if (a.quality < -1 || a.quality > (percent ? 100 : 63))
        return Fail("--quality " + std::to_string(a.quality) + ": expected 0 to " +
                    (output == Output::WebP  ? "100 (WebP)"
                     : output == Output::Gif ? "100 (GIF: the palette's quality)"
                                             : "63 (video constant quality; lower is better)"));
    if (output == Output::Sheet) {
        // The sheet is checked before any frame is: a frame may fit where the sheet does not.
        const std::int64_t columns = std::min(a.sheetColumns, a.frames), rows = (a.frames + columns - 1) / columns;
        if (!ImageSizeSupported(width * columns, height * rows, error))
            return Fail(p.output + ": the sheet of " + std::to_string(columns) + " columns and " +
                        std::to_string(rows) + " rows: " + error);
    }
    HostImage canvas;
    if (!MakeCanvas(canvas, width, height, p.depth, false, p.transparent, error))
        return Fail("--size " + p.size + ": " + error);
    // Asked before the rendering, so an unwritable place does not cost a whole run. Folders and
    // sequences are left out because their sink reports such errors when it creates its stage.
    if (output != Output::Folder && output != Output::Sequence && !CanWriteFileAt(p.output, error)) return Fail(error);

    PluginModule module;
    if (!LoadPluginModule(pluginPath, module, error)) return Fail(error);
    Action action;
    bool haveDescriptor = false;
    if (!BuildRunAction(module, p, action, haveDescriptor, error)) return Fail(error);
    // Both starting angles are read once, before the loop overwrites these keys in its own copy of
    // the items.
    const double turnFrom = StartingAngle(action, FrameParameterOf(kPlanetTurn).key);
    const double driftFrom = StartingAngle(action, FrameParameterOf(kCloudDrift).key);

    std::unique_ptr<FrameSink> sink;
    bool started = false;
    // Start is called on the concrete type, before the pointer becomes a FrameSink, because the
    // sinks need different arguments and the interface has no Start.
    if (output == Output::Folder || output == Output::Sequence) {
        auto sequence = std::make_unique<SequenceSink>();
        started = sequence->Start(p.output, output == Output::Folder, a.frames, error);
        sink = std::move(sequence);
    } else if (output == Output::Sheet) {
        auto sheet = std::make_unique<SheetSink>();
        started = sheet->Start(a, canvas, error);
        sink = std::move(sheet);
    } else {
        auto encoder = std::make_unique<EncoderSink>();
        started = encoder->Start(output, a, canvas, error);
        sink = std::move(encoder);
    }
    if (!started) return Fail(error);

    StepProgress progress(!p.quiet && isatty(STDERR_FILENO), p.output + " frame", a.frames);
    std::vector<DescriptorItem> items = action.items;
    // Declared after the sink, so on a return it is destroyed first and its thread has stopped
    // using the sink by the time that goes away.
    FramesAside aside(*sink);
    for (int k = 0; k < a.frames; ++k) {
        // Frame k: k / N of the turns, so whole turns loop (frame N would be frame 0).
        SetAngle(items, FrameParameterOf(kPlanetTurn).key, turnFrom + 360.0 * a.turns * k / a.frames);
        // With 1 turn, 48 frames and a start of 10 degrees, frame 12 stands at 10 + 360 * 12 / 48
        // = 100. The division comes last and in floating point, so no fraction is lost.
        SetAngle(items, FrameParameterOf(kCloudDrift).key, driftFrom + 360.0 * a.cloudTurns * k / a.frames);
        // A fresh copy for each frame, because the previous one was moved away and may still be
        // waiting for the sink.
        HostImage frame = canvas;
        // Returning here skips the sink's Finish, so a partial run is not put in place.
        if (!RunSilently(module, items, frame, error)) return Fail("frame " + std::to_string(k) + ": " + error);
        if (!aside.Add(k, std::move(frame), error)) return Fail(error);
        progress.Step(k + 1);
    }
    // The order matters: aside.Finish joins the thread, so the sink has received the last frame
    // and is used by one thread when its own Finish runs. If a frame failed, the sink's Finish is
    // skipped.
    if (!aside.Finish(error) || !sink->Finish(error)) return Fail(error);
    return 0;
}

}  // namespace orbivane::cli
