// The Win32 editor's dialogs over a window of this program's own, for
// tests/windows/editor_dialogs.sh, which drives them with xdotool. The steps
// run in turn; each writes what happened into REPORT, a line at a time, and a
// watch on the owner's timer writes what an open dialog shows:
//   thumbnails  settings files with a thumbnail taken from a surface, an old
//               raw one, none, and a file that is not a settings file,
//               written into DIR/FOLDER and read back (no window);
//   save        the save dialog at that folder, suggesting a name no file can
//               have; while it is open a second file dialog is asked for;
//   open        the open dialog with the thumbnail beside the list; the
//               picture's colours are reported as they change;
//   colour      the colour dialog twice: follow's colours, the result (the
//               script cancels the first and accepts the second);
//   progress    a 20-second job in the progress window (the script cancels it);
//   problem     a problem message over the owner.
// Exit 0 when every step ran (the script judges the report), 1 when a check of
// the thumbnails failed, 2 on bad arguments.
//
//   editor_dialogs_check DIR REPORT
#include <windows.h>

#include <colordlg.h>
#include <dlgs.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/wide_path.h"
#include "editor/windows/colour_dialog_windows.h"
#include "editor/windows/file_dialogs_windows.h"
#include "editor/windows/problem_message_windows.h"
#include "editor/windows/progress_window_windows.h"
#include "editor/windows/thumbnails_windows.h"
#include "settings/planet_settings.h"
#include "settings/settings_file.h"
#include "tests/support/old_settings_file.h"

namespace {

using namespace orbivane;
using namespace orbivane::editor;

// Not plain ASCII: the paths cross the dialogs as UTF-8.
const char* const kFolder = "plan\xC3\xA8tes \xE2\x98\xBE";
// Must equal the id the open dialog gives its picture pane. ChildWithId searches by it, and with
// another number WatchOpen would find no pane and fail its check.
constexpr WORD kPictureId = 1100;  // the thumbnail pane's picture (editor/windows/file_dialogs_windows.cpp)
constexpr UINT_PTR kWatchTimer = 7;

std::FILE* report = nullptr;
HWND owner = nullptr;
// The step under way. main sets it before calling the step, and WatchTick reads it to choose what
// to watch while the step is blocked in a dialog.
std::string step;
// Failed checks from every step add up here, and main returns 1 unless the sum is zero.
int failures = 0;

// Takes a printf format and ends the line itself. The flush after each line lets a reader of the
// report see it while a dialog is still open and the step has not returned.
void Say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(report, format, arguments);
    va_end(arguments);
    std::fputc('\n', report);
    std::fflush(report);
}

// Records a result and goes on either way, so one failure does not hide later ones. The text goes
// through "%s", so a percent sign in it is harmless.
void Check(bool good, const std::string& what) {
    Say("%s: %s", good ? "ok" : "FAILED", what.c_str());
    if (!good) ++failures;
}

// Left, top, width and height, not the right and bottom edges: a RECT of 100, 50, 400, 250 becomes
// "100 50 300 200".
std::string Rect(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
           std::to_string(r.bottom - r.top);
}

std::string Rgb(COLORREF c) {
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

// Compares each channel by itself, taking the bytes in the order blue, green, red. The fourth byte
// is never read, so a three-byte array will do. The default tolerance leaves room for JPEG loss:
// for a wanted 255, 215 passes and 214 does not.
bool Near(const std::uint8_t* bgra, int r, int g, int b, int tolerance = 40) {
    return std::abs(bgra[2] - r) <= tolerance && std::abs(bgra[1] - g) <= tolerance &&
           std::abs(bgra[0] - b) <= tolerance;
}

// ---- thumbnails

// A view of width x height at scale: blue bands beside the centred square
// (left and right, or above and below), which is red above its middle and
// green below.
std::vector<std::uint8_t> Surface(int width, int height, int scale) {
    // Sizes in real pixels. 300 x 180 at scale 1 gives a side of 180 with left 60 and top 0; 120 x
    // 200 at scale 2 gives a 240 x 400 surface with a side of 240, left 0 and top 80.
    const int w = width * scale, h = height * scale, side = std::min(width, height) * scale;
    const int left = (width - std::min(width, height)) / 2 * scale,
              top = (height - std::min(width, height)) / 2 * scale;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 4];
            const bool inside = x >= left && x < left + side && y >= top && y < top + side;
            const bool upper = y < top + side / 2;
            // Bytes run blue, green, red, alpha. Outside the square only blue is set, inside it
            // only red or only green, so a wrong crop or a flipped picture shows up as a plainly
            // different colour.
            p[0] = inside ? 0 : 255;
            p[1] = inside && !upper ? 255 : 0;
            p[2] = inside && upper ? 255 : 0;
            p[3] = 255;
        }
    return pixels;
}

// Captures and decodes thumbnails in memory first, then writes four files and reads them back. The
// files stay in dir, which SaveStep makes the remembered folder for the dialogs that follow.
void ThumbnailsStep(const std::string& dir) {
    struct Case {
        const char* what;
        int width, height, scale;
        bool expected;
    };
    // One view with bands at its sides, one with bands above and below and a scale of 2, and one
    // too low to give a thumbnail.
    const Case cases[] = {
        {"a wide view", 300, 180, 1, true},
        {"a tall view at twice the pixels", 120, 200, 2, true},
        {"a view 15 pixels high", 200, 15, 1, false},
    };
    // The first thumbnail that decodes to the right size, normally the wide view's. It goes into
    // the first file below, whose picture is expected to be red in its upper half.
    SettingsThumbnail kept;
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> pixels = Surface(c.width, c.height, c.scale);
        // Width and height are in real pixels and the last value is the bytes in a row: 120 * 2 *
        // 4 = 960 for the tall view. The view below keeps the unscaled size, with the scale passed
        // beside it.
        const BgraSurface surface{pixels.data(), c.width * c.scale, c.height * c.scale,
                                  static_cast<std::ptrdiff_t>(c.width) * c.scale * 4};
        PreviewView view;
        view.width = c.width;
        view.height = c.height;
        const SettingsThumbnail thumbnail = CaptureThumbnailWindows(surface, view, c.scale);
        if (!c.expected) {
            Check(!thumbnail.present, std::string(c.what) + " gives no thumbnail");
            continue;
        }
        const BgraPicture picture = DecodeThumbnailWindows(thumbnail);
        const bool square = thumbnail.present && !thumbnail.raw && picture.width == 128 && picture.height == 128;
        Check(square, std::string(c.what) + ": a 128 x 128 JPEG of " + std::to_string(thumbnail.bytes.size()) +
                          " bytes that decodes");
        // The lambda below indexes with a fixed row of 128 pixels, so a picture of another size
        // must not get that far.
        if (!square) continue;
        const auto at = [&](int x, int y) { return &picture.pixels[(static_cast<std::size_t>(y) * 128 + x) * 4]; };
        // The middle column, a quarter and three quarters down: as far as possible from the line
        // between red and green, where JPEG blurs the two.
        Check(Near(at(64, 32), 255, 0, 0) && Near(at(64, 96), 0, 255, 0),
              std::string(c.what) + ": the square's top is red and its bottom green");
        // Shows that the view was cropped and not squeezed. Were all 300 columns of the wide view
        // fitted into 128, each blue band would take about 25 columns and the pixel at 1,1 would
        // be blue.
        Check(Near(at(1, 1), 255, 0, 0) && Near(at(126, 126), 0, 255, 0),
              std::string(c.what) + ": its edges are the square's, not the blue bands beside it");
        if (!kept.present) kept = thumbnail;
    }

    PlanetSettings settings{};
    ResetSettings(settings);
    std::string error;
    Check(WriteSettingsFile(dir + "/a red planet.q1q", settings, &kept) == kFileOk, "a settings file with a thumbnail");
    Check(WriteSettingsFile(dir + "/b no picture.q1q", settings) == kFileOk, "a settings file without one");
    // An old file's raw thumbnail: 64 x 64, yellow above, blue below.
    testing::Words old = testing::Version22WithRawThumbnail(0);
    // The raw pixels are taken to be the file's last 64 * 64 * 3 = 12288 bytes, so the offset is
    // counted back from the end.
    const std::size_t raw = old.bytes.size() - 64 * 64 * 3;
    for (int i = 0; i < 64 * 64; ++i) {
        // The first 32 rows, 2048 pixels. The three bytes written here run red, green, blue, the
        // reverse of the decoded pictures, so yellow is 255, 255, 0.
        const bool top = i < 32 * 64;
        old.bytes[raw + i * 3] = top ? 255 : 0;
        old.bytes[raw + i * 3 + 1] = top ? 255 : 0;
        old.bytes[raw + i * 3 + 2] = top ? 0 : 255;
    }
    Check(WriteFileAtomically(dir + "/c old planet.q1q", old.bytes.data(), old.bytes.size(), error),
          "an old settings file with a raw thumbnail");
    Check(WriteFileAtomically(dir + "/d not settings.q1q", std::string("not a settings file"), error),
          "a file that is not a settings file");

    const BgraPicture a = ThumbnailOfWindows(dir + "/a red planet.q1q");
    Check(a.width == 128 && Near(&a.pixels[(32 * 128 + 64) * 4], 255, 0, 0), "the first file's thumbnail reads back");
    Check(ThumbnailOfWindows(dir + "/b no picture.q1q").Empty(), "the second file has none");
    const BgraPicture c = ThumbnailOfWindows(dir + "/c old planet.q1q");
    // Tolerance 0, since raw pixels lose nothing on the way. The two points are the middle column
    // at rows 16 and 48, one in each half.
    Check(c.width == 64 && c.height == 64 && Near(&c.pixels[(16 * 64 + 32) * 4], 255, 255, 0, 0) &&
              Near(&c.pixels[(48 * 64 + 32) * 4], 0, 0, 255, 0),
          "the old file's raw thumbnail reads as it was written");
    Check(ThumbnailOfWindows(dir + "/d not settings.q1q").Empty(), "the file that is not a settings file has none");
    Check(ThumbnailOfWindows(dir + "/no such file.q1q").Empty(), "a missing file has none");
}

// ---- the watch over the dialog open now

HWND VisibleTitled(const wchar_t* title) {
    // Matches the exact title among top-level windows. A dialog that exists but is not yet shown
    // counts as absent, and a later tick finds it.
    HWND window = FindWindowW(nullptr, title);
    return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

// Carries the wanted id into FindChild and the result out; window stays null when no child
// matches.
struct FoundChild {
    WORD id;
    HWND window = nullptr;
};

BOOL CALLBACK FindChild(HWND child, LPARAM context) {
    auto& found = *reinterpret_cast<FoundChild*>(context);
    if (GetDlgCtrlID(child) != found.id) return TRUE;
    found.window = child;
    return FALSE;
}

// EnumChildWindows also goes down into children of children, which GetDlgItem does not, so a
// control inside a nested dialog is found too. The first match ends the search.
HWND ChildWithId(HWND dialog, WORD id) {
    FoundChild found{id};
    EnumChildWindows(dialog, FindChild, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

// The dialog whose one-time report has been made. main clears it before each step and ColourStep
// before each round, so that a new dialog is reported even if Windows reuses the handle.
HWND watchedDialog = nullptr;

// The thumbnails' colours by name; "none" where the pane shows its face.
std::string ColourName(COLORREF c) {
    // Tested first and exactly: the pane's bare face means that no thumbnail is drawn.
    if (c == GetSysColor(COLOR_BTNFACE)) return "none";
    const struct {
        const char* name;
        int r, g, b;
    } known[] = {{"red", 255, 0, 0}, {"green", 0, 255, 0}, {"yellow", 255, 255, 0}, {"blue", 0, 0, 255}};
    for (const auto& k : known) {
        // Put into blue, green, red order because Near expects it. The known colours differ by 255
        // in at least one channel, so with a tolerance of 40 no colour can match two of them.
        const std::uint8_t bgr[3] = {GetBValue(c), GetGValue(c), GetRValue(c)};
        if (Near(bgr, k.r, k.g, k.b)) return k.name;
    }
    return "?";
}

// What the picture shows above and below its middle.
std::string PictureName(COLORREF above, COLORREF below) { return ColourName(above) + " over " + ColourName(below); }
// The colour numbers reported last, so that WatchOpen writes a line only when the picture changes
// and not at every tick.
std::string lastPicture;

// The static texts of a window, one after another.
BOOL CALLBACK AddText(HWND child, LPARAM context) {
    wchar_t kind[16] = {}, text[512] = {};
    GetClassNameW(child, kind, 16);
    GetWindowTextW(child, text, 512);
    // Keeps labels only: buttons are of another class, and a static without text, such as a
    // message box's icon, adds nothing.
    if (lstrcmpiW(kind, L"Static") == 0 && text[0] != 0) {
        auto& all = *reinterpret_cast<std::wstring*>(context);
        all += (all.empty() ? L"" : L" ") + std::wstring(text);
    }
    return TRUE;
}

// The search FindOther makes: a visible window with this title that is not except, needed because
// the save dialog and its question share one title.
struct OtherTitled {
    const wchar_t* title;
    HWND except;
    HWND found = nullptr;
};

BOOL CALLBACK FindOther(HWND window, LPARAM context) {
    auto& other = *reinterpret_cast<OtherTitled*>(context);
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (window == other.except || !IsWindowVisible(window) || lstrcmpW(text, other.title) != 0) return TRUE;
    other.found = window;
    return FALSE;
}

// The replace question now on the screen, or null. Keeping it makes each question reported once.
HWND question = nullptr;

// The first tick that sees the dialog makes the one-time checks and returns; later ticks look only
// for the replace question.
void WatchSave() {
    const wchar_t* title = L"Save a settings file";
    if (watchedDialog == nullptr) {
        const HWND dialog = VisibleTitled(title);
        if (dialog == nullptr) return;
        // Set before the second dialog is asked for. Should that call run a message loop, a tick
        // inside it would find the dialog already watched and not ask again.
        watchedDialog = dialog;
        Check(!IsWindowEnabled(owner) && FileDialogOpenWindows(),
              "the save dialog is up, its owner disabled, and a file dialog is open");
        const DWORD before = GetTickCount();
        std::string path;
        const bool second = AskOpenFileWindows(owner, "A second dialog", FileType::Settings, FolderKind::Presets, path);
        const DWORD took = GetTickCount() - before;
        // The short time matters as much as the false result: a dialog that had opened and then
        // been cancelled would return false too, only later.
        Check(!second && took < 100, "a second file dialog is refused at once (" + std::to_string(took) + " ms)");
        return;
    }
    // The question before a file is replaced: a message of the same title over the dialog.
    OtherTitled other{title, watchedDialog};
    EnumWindows(FindOther, reinterpret_cast<LPARAM>(&other));
    // Covers both quiet cases: still no question, or the same one still open. When a question
    // closes, null is stored below, so the next one is reported anew.
    if (other.found == question) return;
    question = other.found;
    if (question == nullptr) return;
    std::wstring texts;
    EnumChildWindows(question, AddText, reinterpret_cast<LPARAM>(&texts));
    Say("question: %s", Utf8(texts).c_str());
}

// Reports the layout once per dialog, then at each tick compares the drawn picture with the last
// one reported.
void WatchOpen() {
    const HWND dialog = VisibleTitled(L"Open a settings file");
    if (dialog == nullptr) return;
    const HWND picture = ChildWithId(dialog, kPictureId);
    if (dialog != watchedDialog) {
        watchedDialog = dialog;
        RECT list{}, pane{};
        GetWindowRect(ChildWithId(dialog, lst1), &list);
        // Without a picture the rectangle stays all zeros, and the check below fails on the null
        // handle.
        if (picture != nullptr) GetWindowRect(picture, &pane);
        Say("open dialog shown; the list at %s; the picture at %s", Rect(list).c_str(), Rect(pane).c_str());
        Check(picture != nullptr && pane.left >= list.right, "the picture stands to the right of the list");
    }
    if (picture == nullptr) return;
    // The picture as drawn: its middle column, a quarter above and below the middle.
    RECT r{};
    GetClientRect(picture, &r);
    HDC dc = GetDC(picture);
    const int x = r.right / 2, y = r.bottom / 2;
    // Sampled in the pane's own client coordinates. In a pane 128 high the middle is 64, so rows
    // 32 and 96 are read, the same points ThumbnailsStep checks.
    const std::string colours = Rgb(GetPixel(dc, x, y - 32)) + " " + Rgb(GetPixel(dc, x, y + 32));
    const std::string name = PictureName(GetPixel(dc, x, y - 32), GetPixel(dc, x, y + 32));
    // Every tick takes a device context, ten a second, so each must be given back before any
    // return.
    ReleaseDC(picture, dc);
    // Compares the numbers and not the names, so two different pictures that are both "red over
    // green" can still give two lines.
    if (colours == lastPicture) return;
    lastPicture = colours;
    Say("picture: %s (%s)", name.c_str(), colours.c_str());
}

void WatchColour() {
    const HWND dialog = VisibleTitled(L"Ocean colour");
    if (dialog == nullptr || dialog == watchedDialog) return;
    watchedDialog = dialog;
    RECT frame{}, around{}, rainbow{};
    GetWindowRect(dialog, &frame);
    GetWindowRect(owner, &around);
    GetWindowRect(GetDlgItem(dialog, COLOR_RAINBOW), &rainbow);
    Say("colour dialog at %s, the owner at %s; owner enabled: %d", Rect(frame).c_str(), Rect(around).c_str(),
        IsWindowEnabled(owner) ? 1 : 0);
    // The gap is 8 pixels: beside an owner at 20 20 and 360 wide, the dialog's left edge must be
    // 388 and its top 20.
    Check(frame.left == around.right + 8 && frame.top == around.top, "the colour dialog stands at the owner's right");
    Say("rainbow: %s", Rect(rainbow).c_str());
}

// Called on the main thread whenever a message loop dispatches the owner's timer. The steps block
// in their dialogs, so it is the dialog's own loop that runs it, and no locking is needed.
void CALLBACK WatchTick(HWND, UINT, UINT_PTR, DWORD) {
    if (step == "save") WatchSave();
    if (step == "open") WatchOpen();
    if (step == "colour") WatchColour();
}

// ---- the steps with dialogs

void SaveStep(const std::string& dir) {
    // The function returns a reference, so this sets the folder itself. OpenStep relies on it too,
    // as it asks for the same kind of folder.
    RememberedFolderWindows(FolderKind::Settings) = dir;
    std::string path;
    // The suggested name holds a colon and a slash, neither of which Windows allows in a file
    // name, so the dialog has to deal with them.
    const bool chosen = AskSaveFileWindows(owner, "Save a settings file", FileType::Settings, FolderKind::Settings,
                                           "Planet: one/two", path);
    Say("save: %s %s", chosen ? "chosen" : "cancelled", path.c_str());
    // Checked before the early return, so it covers a cancelled dialog as well.
    Check(IsWindowEnabled(owner) && !FileDialogOpenWindows(), "the dialog is gone and its owner enabled again");
    if (!chosen) return;
    PlanetSettings settings{};
    ResetSettings(settings);
    Check(WriteSettingsFile(path, settings) == kFileOk, "a settings file is written at the path");
    Check(RememberedFolderWindows(FolderKind::Settings) == dir, "the folder is remembered");
}

void OpenStep() {
    // Forgets the earlier picture, so the first one this dialog shows is reported whatever its
    // colours.
    lastPicture.clear();
    std::string path;
    const bool chosen =
        AskOpenFileWindows(owner, "Open a settings file", FileType::Settings, FolderKind::Settings, path, true);
    Say("open: %s %s", chosen ? "chosen" : "cancelled", path.c_str());
}

void ColourStep() {
    // Sixteen bits a channel. The reports shift them right by 8, so this start reads as 16 128
    // 240.
    const std::array<std::uint16_t, 3> start{0x1000, 0x8000, 0xF000};
    for (int round = 1; round <= 2; ++round) {
        std::array<std::uint16_t, 3> colour = start, last{};
        int told = 0;
        bool followedColour = true;  // follow is told what colour holds
        watchedDialog = nullptr;
        const bool chosen =
            PickColourWindows(owner, "Ocean colour", colour, [&](const std::array<std::uint16_t, 3>& c) {
                ++told;
                last = c;
                // One mismatch leaves this false for the rest of the round. It holds only if
                // colour is updated before follow is called.
                followedColour = followedColour && c == colour;
                Say("follow: %d %d %d", c[0] >> 8, c[1] >> 8, c[2] >> 8);
            });
        Say("colour %d: %s, %d %d %d, told %d times", round, chosen ? "chosen" : "cancelled", colour[0] >> 8,
            colour[1] >> 8, colour[2] >> 8, told);
        Check(followedColour, "the colour holds each colour follow is told");
        // After OK the last colour told must be the result. After Cancel more than one call is
        // required: at least one for a change made in the dialog and a final one with the start
        // colour, so the script must move the colour before it cancels.
        if (chosen)
            Check(told > 0 && colour == last, "OK keeps the colour follow was last told");
        else
            Check(colour == start && told > 1 && last == start, "Cancel puts the colour back, and follow is told it");
    }
}

// A function of its own so that the window object is destroyed on return; ProgressStep can then
// check that Open gives null.
void RunProgress() {
    ProgressWindowWindows window(owner, "PSD file progress");
    Say("open before: %d", ProgressWindowWindows::Open() == &window ? 1 : 0);
    const DWORD start = GetTickCount();
    int reached = -1;
    const bool result = window.Run([&] {
        const DWORD began = GetTickCount() - start;
        // 950 and not 1000, because GetTickCount moves in coarse steps of some 10 to 16 ms and may
        // make a full second look shorter.
        Check(began >= 950 && !IsWindowEnabled(owner) && IsWindowVisible(window.Window()),
              "the job begins once the window has been up a second (after " + std::to_string(began) +
                  " ms), its owner disabled");
        RECT cancel{};
        GetWindowRect(GetDlgItem(window.Window(), IDCANCEL), &cancel);
        Say("cancel button: %s", Rect(cancel).c_str());
        // 101 percentages of 20 waits of 10 ms each make a little over 20 seconds.
        for (int percent = 0; percent <= 100; ++percent) {
            if (!window.Tell(percent)) return false;
            // Set only after Tell has accepted the percentage, so a stopped job reports the last
            // one it really got to, or -1 if there was none.
            reached = percent;
            if (percent % 5 == 0) Say("told %d%%", percent);
            // Asks again every 10 ms, so a cancel cuts the wait short instead of being noticed a
            // fifth of a second later. The next Tell above then ends the job.
            for (int i = 0; i < 20 && window.Tell(percent); ++i) Sleep(10);
        }
        return true;
    });
    Say("progress: %s at %d%% after %lu ms; cancelled: %d", result ? "done" : "stopped", reached,
        static_cast<unsigned long>(GetTickCount() - start), window.Cancelled() ? 1 : 0);
    // Tested while the object still exists: the window must go when Run returns, not only when the
    // object is destroyed.
    Check(IsWindowEnabled(owner) && window.Window() == nullptr, "the window is gone and its owner enabled again");
}

void ProgressStep() {
    RunProgress();
    Check(ProgressWindowWindows::Open() == nullptr, "no progress window is open once it is gone");
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeOwner() {
    WNDCLASSW kind{};
    kind.lpfnWndProc = OwnerProc;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour's index plus one is how Win32 takes a colour in place of a brush; the one
    // keeps index 0 apart from "no brush".
    kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    kind.lpszClassName = L"OrbivaneDialogsOwner";
    RegisterClassW(&kind);
    HWND window = CreateWindowExW(0, kind.lpszClassName, L"Dialogs owner", WS_OVERLAPPEDWINDOW, 20, 20, 360, 300,
                                  nullptr, nullptr, kind.hInstance, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: editor_dialogs_check DIR REPORT\n");
        return 2;
    }
    report = _wfopen(WidePath(argv[2]).c_str(), L"w");
    if (report == nullptr) return 2;
    const std::string dir = std::string(argv[1]) + "\\" + kFolder;
    // Makes only the last folder of the path, so DIR itself must exist. A folder left by an
    // earlier run does no harm; if none can be made, the file checks fail.
    CreateDirectoryW(WidePath(dir).c_str(), nullptr);
    step = "thumbnails";
    Say("step: %s", step.c_str());
    ThumbnailsStep(dir);
    owner = MakeOwner();
    // The timer belongs to the owner's thread and ticks only while messages are dispatched, so
    // nothing is watched between dialogs.
    SetTimer(owner, kWatchTimer, 100, WatchTick);
    // The order matters: save sets the remembered folder that open starts from, and both use the
    // files written by the thumbnails step.
    for (const char* next : {"save", "open", "colour", "progress", "problem"}) {
        step = next;
        // Cleared before the step's dialog can open, so that nothing kept from the step before
        // hides a new window from the watch.
        watchedDialog = nullptr;
        question = nullptr;
        Say("step: %s", step.c_str());
        if (step == "save") SaveStep(dir);
        if (step == "open") OpenStep();
        if (step == "colour") ColourStep();
        if (step == "progress") ProgressStep();
        if (step == "problem") {
            ShowProblemWindows(owner, "Save a PSD file", "C:\\planets\\layers.psd: the file could not be written.");
            Say("problem: closed; owner enabled: %d", IsWindowEnabled(owner) ? 1 : 0);
        }
    }
    Say("end: %d failed", failures);
    std::fclose(report);
    return failures == 0 ? 0 : 1;
}
