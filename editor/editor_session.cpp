#include "editor/editor_session.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "procgen/settings_dice.h"
#include "settings/cache_files.h"
#include "settings/parameter_table.h"

namespace orbivane::editor {
namespace {

// The component of a ball's vector that a direction parameter holds.
float& ComponentOf(Direction& d, const ParameterSpec& spec) {
    return spec.field.index == 0 ? d.x : spec.field.index == 1 ? d.y : d.z;
}

std::size_t ChannelIndex(const ParameterSpec& spec) {
    if (spec.field.channel == &Rgb16::red) return 0;
    if (spec.field.channel == &Rgb16::green) return 1;
    return 2;
}

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const unsigned char* s, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        const unsigned c = s[i];
        std::size_t extra = 0;
        unsigned least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1, least = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2, least = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3, least = 0x10000;
        else
            return false;
        if (i + extra >= n) return false;
        unsigned code = c & (0x3Fu >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            code = code << 6 | (s[i + k] & 0x3Fu);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// The last part of a path (either separator).
std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (text.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char a = text[text.size() - n + i], b = suffix[i];
        if ((a >= 'A' && a <= 'Z' ? a + 32 : a) != (b >= 'A' && b <= 'Z' ? b + 32 : b)) return false;
    }
    return true;
}

}  // namespace

std::string SettingsNameUtf8(const char (&name)[kTextFieldSize]) {
    const std::size_t n = strnlen(name, kTextFieldSize);
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    if (IsUtf8(bytes, n)) return std::string(name, n);
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned c = bytes[i];
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | c >> 6);
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

const EditorSession::ButtonCommand EditorSession::kButtonCommands[] = {
    {kCloudsButton, &EditorSession::ChooseClouds},
    {kSaveButton, &EditorSession::SaveSettingsFile},
    {kOpenButton, &EditorSession::OpenSettingsFile},
    {kLayersButton, nullptr, &EditorView::ExportLayers},
    {kDotPreview, &EditorSession::DotPreviewClicked},
    {kPresetsPageButton, nullptr, &EditorView::WritePresetsPage},
    {kUndoButton, &EditorSession::ToggleUndo},
    {kDiceButton, &EditorSession::Dice},
    {kEcceButton, &EditorSession::Ecce},
    {kResetButton, &EditorSession::Reset},
    {kAboutPicture, nullptr, &EditorView::About},
    {kInformationButton, nullptr, &EditorView::Information},
    {kZoomOutButton, &EditorSession::ZoomOut},
    {kZoomInButton, &EditorSession::ZoomIn},
    {kActualPixelsButton, &EditorSession::ActualPixels},
};

EditorSession::EditorSession(PlanetSettings& settings, SessionHost host) : settings_(settings), host_(std::move(host)) {
    // Every control enabled; the settings kept for Cancel.
    enabled_.fill(true);
    saved_ = settings_;
}

void EditorSession::Open(EditorView& view) {
    view_ui_ = &view;
    // Load, then store: values pass through the controls once.
    LoadControls();
    StoreControls();
    // The state the window opens with is the first undo step (with its file).
    history_.Record(settings_, true);
    // A float image keeps its output mode.
    if (host_.floatImage) {
        enabled_[kModeList] = false;
        view_ui_->ControlChanged(kModeList);
    }
    // The preview, at the zoom where the selection fits.
    previewOn_ = host_.previewPossible && host_.selectionWidth > 0 && host_.selectionHeight > 0;
    if (previewOn_) {
        fitZoom_ = FitZoom(host_.selectionWidth, host_.selectionHeight, area_);
        settings_.PreviewZoom = fitZoom_;
        settings_.PanOffset[0] = settings_.PanOffset[1] = 0;
        RenderPreview(true);
    } else {
        settings_.PreviewZoom = 1;
        view_ui_->PreviewShown(view_, false, false);
    }
    UpdateZoomButtons();
    // The memory dots: kept ones filled, the incoming settings into the first free one.
    dots_.LoadWords(host_.dotWords);
    if (const int free = dots_.FirstFree(); free >= 0) StoreDot(free, false);
    DotsChanged();
}

void EditorSession::Closing() { dots_.SaveWords(host_.dotWords); }

// --- The transfer between the controls and the settings ---

void EditorSession::LoadControls() {
    for (const ParameterSpec& spec : kParameters) {
        const int id = spec.control;
        if (id < 0) continue;
        const std::size_t i = Index(id);
        switch (spec.kind) {
            case ParamKind::Slider:
                value_[i] = GetIntegerField(settings_, spec);
                SetNumberBox(DescribeControl(id).numberBoxId, value_[i]);
                break;
            case ParamKind::Switch: value_[i] = GetIntegerField(settings_, spec) != 0 ? 1 : 0; break;
            case ParamKind::ColourChannel: colour_[i][ChannelIndex(spec)] = GetChannelField(settings_, spec); break;
            case ParamKind::Float: ComponentOf(direction_[i], spec) = GetFloatField(settings_, spec); break;
            case ParamKind::Enumeration: value_[i] = GetIntegerField(settings_, spec); break;
            case ParamKind::Seed: break;
        }
    }
    view_ui_->ControlChanged(kNoId);
}

void EditorSession::StoreControls() {
    for (const ParameterSpec& spec : kParameters) {
        const int id = spec.control;
        if (id < 0) continue;
        const std::size_t i = Index(id);
        switch (spec.kind) {
            case ParamKind::Slider:
                SetIntegerField(settings_, spec,
                                static_cast<std::int32_t>(std::trunc(ReadNumberBox(DescribeControl(id).numberBoxId))));
                break;
            case ParamKind::Switch:
            case ParamKind::Enumeration: SetIntegerField(settings_, spec, value_[i]); break;
            case ParamKind::ColourChannel: SetChannelField(settings_, spec, colour_[i][ChannelIndex(spec)]); break;
            case ParamKind::Float: SetFloatField(settings_, spec, ComponentOf(direction_[i], spec)); break;
            case ParamKind::Seed: break;
        }
    }
    UpdateDirectionDisplays(settings_);
}

void EditorSession::SetNumberBox(int boxId, double value) {
    boxText_[Index(boxId)] = FormatNumber(value);
    view_ui_->ControlChanged(boxId);
    StopCommit();
}

double EditorSession::ReadNumberBox(int boxId) {
    const ControlDescriptor slider = DescribeControl(DescribeControl(boxId).sliderId);
    boxText_[Index(boxId)] = view_ui_->BoxText(boxId);
    const double typed = ParseNumber(boxText_[Index(boxId)]);
    const double clamped = ClampToRange(typed, slider.minimum, slider.maximum);
    if (clamped != typed) SetNumberBox(boxId, clamped);
    return clamped;
}

void EditorSession::StepNumberBox(int boxId, int steps) {
    // As if the stepped value had been typed: the commit timer runs, and the commit records the undo step.
    const ControlDescriptor slider = DescribeControl(DescribeControl(boxId).sliderId);
    const double typed = ParseNumber(view_ui_->BoxText(boxId));
    const double stepped = ClampToRange(std::trunc(ClampToRange(typed, slider.minimum, slider.maximum)) + steps,
                                        slider.minimum, slider.maximum);
    boxText_[Index(boxId)] = FormatNumber(stepped);
    view_ui_->ControlChanged(boxId);
    NumberBoxEdited(boxId);
}

void EditorSession::NumberBoxEdited(int boxId) {
    const int sliderId = DescribeControl(boxId).sliderId;
    const ControlDescriptor slider = DescribeControl(sliderId);
    boxText_[Index(boxId)] = view_ui_->BoxText(boxId);
    const double typed = ParseNumber(boxText_[Index(boxId)]);
    value_[Index(sliderId)] =
        static_cast<std::int32_t>(std::trunc(ClampToRange(typed, slider.minimum, slider.maximum)));
    view_ui_->ControlChanged(sliderId);
    commitPending_ = true;
    view_ui_->StartCommitTimer(kCommitMilliseconds);
}

// --- Input ---

void EditorSession::StopCommit() {
    commitPending_ = false;
    view_ui_->StopCommitTimer();
}

void EditorSession::CommitTimerFired() {
    StopCommit();
    StoreControls();
    PushUndo(kCommitTimer);
    RefreshPreview();
}

void EditorSession::CheckClicked(int id, bool checked) {
    value_[Index(id)] = checked ? 1 : 0;
    Command(id);
}

void EditorSession::ModeSelected(int index) {
    value_[kModeList] = index + 1;
    ControlReleased(kModeList);
}

void EditorSession::SliderDragged(int id, int value) {
    value_[Index(id)] = value;
    view_ui_->ControlChanged(id);
    SetNumberBox(DescribeControl(id).numberBoxId, value);
    FollowDrag(true);
}

void EditorSession::BallDragged(int id, const Direction& direction) {
    direction_[Index(id)] = direction;
    view_ui_->ControlChanged(id);
    FollowDrag(true);
}

void EditorSession::ControlReleased(int id) {
    StoreControls();
    PushUndo(id);
    StopCommit();
    RefreshPreview();
}

void EditorSession::CentreClicked(int x, int y) {
    SetCentre(x, y);
    StopCommit();
    RefreshPreview();
}

void EditorSession::Panned(int dx, int dy) {
    settings_.PanOffset[0] -= dx * settings_.PreviewZoom;
    settings_.PanOffset[1] -= dy * settings_.PreviewZoom;
    ClampPan(host_.selectionWidth, host_.selectionHeight, settings_.PreviewZoom, settings_.PanOffset, area_);
    // With the planet when renders are quick, else the host's pixels alone.
    FollowDrag(RendersQuickly());
}

void EditorSession::PanFinished(bool dragged, int x, int y) {
    if (!dragged) {
        SetCentre(x, y);
        PushUndo(kCommitTimer);
    }
    StopCommit();
    RefreshPreview();
}

void EditorSession::Command(int id, ClickKind click) {
    click_ = click;
    statusNote_.clear();
    const ControlKind kind = KindOf(id);
    bool refresh = kind == ControlKind::Checkbox;
    if (kind == ControlKind::ColourChip && PickColour(id)) {
        view_ui_->ControlChanged(id);
        refresh = true;
    }
    // Whether a dot click records an undo step is decided before the click changes the dot.
    const bool dotFilledBefore = kind == ControlKind::MemoryDot && dots_.State(id - kFirstMemoryDot) != 0;
    const bool thumbnailShownBefore = shownDot_ >= 0;
    for (const ButtonCommand& command : kButtonCommands) {
        if (command.id != id) continue;
        if (command.run != nullptr && (this->*command.run)()) refresh = true;
        if (command.window != nullptr) (view_ui_->*command.window)();
    }
    if (kind == ControlKind::MemoryDot) {
        DotClicked(id - kFirstMemoryDot);
        refresh = dotFilledBefore && click == ClickKind::Plain;
    }
    // Real clouds need a picture: checked after the commands that can tick the box (the box itself,
    // Open, the Dice, Undo, the dots), so that none of them leaves it ticked with nothing to show.
    const bool haveClouds = host_.cloudImageAvailable && host_.cloudImageAvailable();
    if (settings_.RealClouds != 0 || value_[kRealCloudsCheck] != 0) {
        StoreControls();
        if (settings_.RealClouds != 0 && !haveClouds) {
            settings_.RealClouds = 0;
            ShowNote("Real clouds are off: no satellite picture yet (the clouds button gets one)");
            LoadControls();
            refresh = true;
        }
    }
    StoreControls();
    if (kind == ControlKind::MemoryDot) {
        // A filled dot's click records a step unless Ctrl was held: a right click that empties it too.
        if (dotFilledBefore && click != ClickKind::Ctrl) PushUndo(id);
    } else if (id == kDotPreview) {
        if (thumbnailShownBefore) PushUndo(id);
    } else {
        PushUndo(id);
    }
    StopCommit();
    if (refresh) RefreshPreview();
    UpdateZoomButtons();
    if (id == kOkButton || id == kCancelButton) Finish(id == kOkButton);
}

void EditorSession::Finish(bool ok) {
    StopCommit();
    livePending_ = false;
    if (ok)
        StoreControls();
    else
        settings_ = saved_;
    view_ui_->Close(ok);
}

bool EditorSession::PickColour(int id) {
    std::array<std::uint16_t, 3>& colour = colour_[Index(id)];
    const char* prompt = EditorString(DescribeControl(id).textIndex);
    if (host_.hostColourPicker) {
        std::uint8_t rgb[3] = {static_cast<std::uint8_t>(colour[0] >> 8), static_cast<std::uint8_t>(colour[1] >> 8),
                               static_cast<std::uint8_t>(colour[2] >> 8)};
        host_.hostColourPicker(prompt, rgb);
        for (std::size_t c = 0; c < 3; ++c) colour[c] = static_cast<std::uint16_t>(rgb[c] << 8);
        return true;
    }
    // The chip and the preview follow the colour as it changes; Cancel puts the colour back.
    const std::array<std::uint16_t, 3> before = colour;
    const bool accepted =
        view_ui_->PickColour(id, prompt, colour, [this, id](const std::array<std::uint16_t, 3>& shown) {
            colour_[Index(id)] = shown;
            view_ui_->ControlChanged(id);
            FollowDrag(true);
        });
    if (!accepted) {
        colour = before;
        view_ui_->ControlChanged(id);
        RefreshPreview();
        return false;
    }
    return true;
}

// --- The buttons' commands ---

// Clouds: the satellite chooser; a downloaded picture turns real clouds on.
bool EditorSession::ChooseClouds() {
    if (!view_ui_->ChooseClouds()) return false;
    StoreControls();
    settings_.RealClouds = 1;
    LoadControls();
    return true;
}

// The dot preview: a right click writes the memory-dots page, Ctrl-click
// refreshes a folder's thumbnails, a click loads the dot it shows.
bool EditorSession::DotPreviewClicked() {
    if (click_ == ClickKind::Right) {
        view_ui_->WriteMemoryDotsPage();
    } else if (click_ == ClickKind::Ctrl) {
        view_ui_->RefreshFolderThumbnails();
    } else if (shownDot_ >= 0) {
        LoadDot(shownDot_);
        return true;
    }
    return false;
}

// Dice: random settings; Ecce: a new seed, the rest kept; reset: plain settings.
bool EditorSession::Dice() {
    return ReplaceSettings("random settings", [](PlanetSettings& s) {
        SeedDiceOnce();
        RandomizeSettings(s);
    });
}

bool EditorSession::Ecce() {
    return ReplaceSettings("random settings", [](PlanetSettings& s) {
        SeedDiceOnce();
        NewRandomSeed(s);
    });
}

bool EditorSession::Reset() { return ReplaceSettings("plain settings", ResetSettings); }

// The controls' values into the settings, the change, its name, and the controls again.
bool EditorSession::ReplaceSettings(const char* name, void (*change)(PlanetSettings&)) {
    StoreControls();
    change(settings_);
    SetTextField(settings_.SettingsName, name);
    LoadControls();
    return true;
}

// --- Settings files ---

bool EditorSession::SaveSettingsFile() {
    StoreControls();
    std::string path;
    if (!view_ui_->AskSaveSettings(SettingsNameUtf8(settings_.SettingsName), path)) return false;
    std::string problem;
    if (!SaveSettingsTo(path, problem)) view_ui_->ShowProblem("Save a settings file", problem);
    return false;
}

bool EditorSession::SaveSettingsTo(std::string path, std::string& problem) {
    if (!EndsWithNoCase(path, ".q1q")) path += ".q1q";
    SetTextField(settings_.SettingsName, FileNameOf(path).c_str());
    const SettingsThumbnail thumbnail = CurrentThumbnail();
    if (WriteSettingsFile(path, settings_, thumbnail.present ? &thumbnail : nullptr) != 0) {
        problem = path + ": the file could not be written.";
        return false;
    }
    view_ui_->ControlChanged(kStatusLine);
    return true;
}

bool EditorSession::OpenSettingsFile() {
    std::string path;
    if (!view_ui_->AskOpenSettings(path)) return false;
    std::string problem;
    if (OpenSettingsFrom(path, problem)) return true;
    view_ui_->ShowProblem("Open a settings file", problem);
    return false;
}

bool EditorSession::OpenSettingsFrom(const std::string& path, std::string& problem) {
    // An older file lacks later fields: they take their defaults, not what was on screen.
    PlanetSettings read = settings_, defaults = settings_;
    ResetSettings(defaults);
    CopySettings(read, defaults, true);
    if (ReadSettingsFile(path, read, false).status != 0) {
        problem = path + ": not a settings file; nothing was changed.";
        return false;
    }
    settings_ = read;
    SetTextField(settings_.SettingsName, FileNameOf(path).c_str());
    LoadControls();
    return true;
}

// --- Undo, notes ---

void EditorSession::PushUndo(int id) {
    const UndoPush push = CommandOf(id).undo;
    if (push == UndoPush::None) return;
    if (KindOf(id) != ControlKind::MemoryDot) {
        dots_.NoneCurrent();
        DotsChanged();
    }
    history_.Record(settings_, push == UndoPush::WithFile);
    if (onUndoRecorded) onUndoRecorded(id, push);
}

std::string EditorSession::StatusText() const {
    return statusNote_.empty() ? SettingsNameUtf8(settings_.SettingsName) : statusNote_;
}

// A note takes the status line for a few seconds; then the settings' name is back.
void EditorSession::ShowNote(const std::string& note) {
    statusNote_ = note;
    view_ui_->StartNoteTimer(kNoteMilliseconds, ++noteSerial_);
    view_ui_->ControlChanged(kStatusLine);
}

void EditorSession::NoteExpired(int serial) {
    if (serial != noteSerial_ || statusNote_.empty()) return;
    statusNote_.clear();
    view_ui_->ControlChanged(kStatusLine);
}

bool EditorSession::ToggleUndo() {
    if (history_.Toggle(settings_)) AfterUndo();
    return false;
}

bool EditorSession::UndoStep() {
    statusNote_.clear();
    if (!history_.Undo(settings_)) return false;
    AfterUndo();
    return true;
}

bool EditorSession::RedoStep() {
    statusNote_.clear();
    if (!history_.Redo(settings_)) return false;
    AfterUndo();
    return true;
}

void EditorSession::AfterUndo() {
    // The settings are no longer the current dot's.
    dots_.NoneCurrent();
    DotsChanged();
    LoadControls();
    RenderPreview(true);
}

// --- The preview ---

void EditorSession::RefreshPreview() {
    livePending_ = false;
    StoreControls();
    RenderPreview(true);
    if (onPreviewRefreshed) onPreviewRefreshed();
    view_ui_->ControlChanged(kNoId);
}

void EditorSession::RenderPreview(bool withPlanet) {
    if (!previewOn_) return;
    const int zoom = settings_.PreviewZoom;
    view_ = ViewFor(host_.selectionWidth, host_.selectionHeight, zoom, area_);
    // On a dense screen the view is rendered at a finer zoom, as near the
    // screen's pixels as whole image pixels allow, and drawn scaled to its place.
    const int fine = std::max(1, static_cast<int>(std::floor(zoom / view_ui_->PixelRatio())));
    const int width = static_cast<int>(static_cast<std::int64_t>(view_.width) * zoom / fine);
    const int height = static_cast<int>(static_cast<std::int64_t>(view_.height) * zoom / fine);
    settings_.PreviewZoom = fine;
    const auto start = std::chrono::steady_clock::now();
    const bool drawn = view_ui_->DrawPreview(width, height, withPlanet);
    if (withPlanet)
        lastRenderMilliseconds_ =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    settings_.PreviewZoom = zoom;
    if (!drawn) {
        // A host that could not draw the view is not asked again: the preview
        // turns off (OK still renders), and the status line says so.
        previewOn_ = false;
        ShowNote("The preview is off: the host could not draw it (OK still renders)");
        UpdateZoomButtons();
        view_ui_->PreviewShown(view_, false, false);
        return;
    }
    view_ui_->PreviewShown(view_, true, zoom != fitZoom_);
}

// While a slider, a ball or the view is dragged: when the last render was
// quick, the preview follows the drag. Moves coalesce: one render waits at a
// time and draws the latest values.
void EditorSession::FollowDrag(bool withPlanet) {
    if (!previewOn_ || !RendersQuickly()) {
        if (!withPlanet) RenderPreview(false);  // a pan still moves the host's pixels
        return;
    }
    if (livePending_) return;
    livePending_ = true;
    view_ui_->QueueLiveRender();
}

void EditorSession::LiveRenderDue() {
    // A release's rebuild, or the window's closing, came first.
    if (!livePending_) return;
    livePending_ = false;
    StoreControls();
    RenderPreview(true);
}

void EditorSession::SetPreviewArea(PreviewArea area) {
    if (area.width == area_.width && area.height == area_.height) return;
    area_ = area;
    if (!previewOn_) return;
    // The zoom where the selection fits follows the preview's size; a view at
    // the old fit (or now beyond the new one) goes to the new fit.
    const int fit = FitZoom(host_.selectionWidth, host_.selectionHeight, area_);
    if (settings_.PreviewZoom >= fitZoom_ || settings_.PreviewZoom > fit) {
        settings_.PreviewZoom = fit;
        settings_.PanOffset[0] = settings_.PanOffset[1] = 0;
    }
    fitZoom_ = fit;
    ClampPan(host_.selectionWidth, host_.selectionHeight, settings_.PreviewZoom, settings_.PanOffset, area_);
    RenderPreview(true);
    UpdateZoomButtons();
}

void EditorSession::UpdateZoomButtons() {
    const int zoom = settings_.PreviewZoom;
    enabled_[kZoomOutButton] = previewOn_ && zoom < fitZoom_;
    enabled_[kZoomInButton] = previewOn_ && zoom > 1;
    enabled_[kActualPixelsButton] = previewOn_ && !(fitZoom_ == 1 && zoom == 1);
    for (const int id : {kZoomOutButton, kZoomInButton, kActualPixelsButton}) view_ui_->ControlChanged(id);
}

bool EditorSession::Zoom(int id) {
    if (!previewOn_) return false;
    const int w = host_.selectionWidth, h = host_.selectionHeight, zoom = settings_.PreviewZoom;
    int next = zoom;
    if (id == kZoomOutButton && zoom < fitZoom_) next = zoom + 1;
    if (id == kZoomInButton && zoom > 1) next = zoom - 1;
    if (id == kActualPixelsButton) next = 1;
    if (next == zoom) return false;
    Recentre(w, h, zoom, next, settings_.PanOffset, area_);
    settings_.PreviewZoom = next;
    if (next == fitZoom_) settings_.PanOffset[0] = settings_.PanOffset[1] = 0;
    RenderPreview(true);
    return false;
}

void EditorSession::SetCentre(int px, int py) {
    const int x = (px - view_.left) * settings_.PreviewZoom + settings_.PanOffset[0];
    const int y = (py - view_.top) * settings_.PreviewZoom + settings_.PanOffset[1];
    settings_.CentreX = static_cast<float>(x) / static_cast<float>(host_.selectionWidth);
    settings_.CentreY = static_cast<float>(y) / static_cast<float>(host_.selectionHeight);
}

SettingsThumbnail EditorSession::CurrentThumbnail() const {
    return previewOn_ ? view_ui_->Thumbnail(view_) : SettingsThumbnail{};
}

// --- The memory dots ---

void EditorSession::DotsChanged() {
    for (int i = 0; i < kMemoryDots; ++i) view_ui_->ControlChanged(kFirstMemoryDot + i);
}

void EditorSession::StoreDot(int i, bool keep) {
    const SettingsThumbnail thumbnail = CurrentThumbnail();
    const std::string path = DotFilePath(i);
    if (path.empty() || WriteSettingsFile(path, settings_, thumbnail.present ? &thumbnail : nullptr) != 0) return;
    dots_.Stored(i, keep);
    HideDotThumbnail();
    ShowDotThumbnail(i);
}

void EditorSession::LoadDot(int i) {
    const std::string path = DotFilePath(i);
    if (path.empty()) return;
    PlanetSettings read = settings_;
    if (ReadSettingsFile(path, read, false).status != 0) return;  // a missing or broken dot file loads nothing
    settings_ = read;
    SetTextField(settings_.SettingsName, ("dot " + std::to_string(i + 1)).c_str());
    dots_.Loaded(i);
    LoadControls();
}

void EditorSession::DotHovered(int i) {
    if (dots_.State(i) == 0)
        HideDotThumbnail();
    else if (shownDot_ != i)
        ShowDotThumbnail(i);
}

void EditorSession::ShowDotThumbnail(int i) {
    const std::string path = DotFilePath(i);
    if (path.empty() || !view_ui_->ShowDotThumbnail(path)) {
        HideDotThumbnail();
        return;
    }
    shownDot_ = i;
}

void EditorSession::HideDotThumbnail() {
    view_ui_->ShowDotThumbnail(std::string());
    shownDot_ = -1;
}

void EditorSession::DotClicked(int i) {
    switch (dots_.ActionFor(i, click_ == ClickKind::Right  ? DotClick::Right
                               : click_ == ClickKind::Ctrl ? DotClick::Ctrl
                                                           : DotClick::Plain)) {
        case DotAction::Store: StoreDot(i, click_ != ClickKind::Ctrl); break;
        case DotAction::Empty:
            dots_.Emptied(i);
            HideDotThumbnail();
            break;
        case DotAction::Unkeep: dots_.Unkept(i); break;
        case DotAction::Load: LoadDot(i); break;
        case DotAction::None: break;
    }
    DotsChanged();
}

}  // namespace orbivane::editor
