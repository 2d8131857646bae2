#include "editor/editor_model.h"

#include <algorithm>
#include <string>

#include "base/bounded_read.h"
#include "editor/control_table.h"
#include "settings/cache_files.h"
#include "settings/settings_file.h"

namespace orbivane::editor {
namespace {

constexpr std::size_t kMostUndoFileBytes = 1 << 20;

// The commands with a policy of their own; the rest go by their control's kind.
constexpr CommandRow kCommands[] = {
    {kCancelButton, UndoPush::None, false},
    {kOkButton, UndoPush::None, false},
    {kCloudsButton, UndoPush::Memory, false},  // rebuilds when a picture came
    {kPreviewPane, UndoPush::Memory, true},
    {kSaveButton, UndoPush::None, false},
    {kResetButton, UndoPush::Memory, true},
    {kZoomInButton, UndoPush::None, false},
    {kZoomOutButton, UndoPush::None, false},
    {kActualPixelsButton, UndoPush::None, false},
    {kOpenButton, UndoPush::WithFile, false},  // rebuilds when a file was read
    {kLayersButton, UndoPush::Memory, false},
    {kDiceButton, UndoPush::Memory, true},
    {kModeList, UndoPush::Memory, true},
    {kUndoButton, UndoPush::None, false},
    {kEcceButton, UndoPush::Memory, true},
    {kDotPreview, UndoPush::WithFile, false},  // only when it loads the shown dot
    {kPresetsPageButton, UndoPush::None, false},
    {kCommitTimer, UndoPush::Memory, true},
};

}  // namespace

CommandRow CommandOf(int id) {
    for (const CommandRow& row : kCommands)
        if (row.id == id) return row;
    switch (KindOf(id)) {
        case ControlKind::Slider:
        case ControlKind::DirectionBall:
        case ControlKind::Checkbox: return {id, UndoPush::Memory, true};
        case ControlKind::IconButton:
        case ControlKind::ColourChip:
        case ControlKind::ModeCombo: return {id, UndoPush::Memory, false};
        case ControlKind::MemoryDot: return {id, UndoPush::WithFile, false};  // only when it loads a dot
        default: return {id, UndoPush::None, false};
    }
}

void UndoHistory::Record(const PlanetSettings& settings, bool withFile) {
    if (!steps_.empty()) steps_.resize(current_ + 1);
    Step step;
    step.whole = settings;
    CopySettings(step.whole, step.proper, false);
    // The slot files take turns, one a recorded step, as the window always had two slots.
    const int slot = nextSlot_;
    nextSlot_ = 1 - nextSlot_;
    if (withFile) {
        const std::string path = UndoFilePath(slot);
        std::string ignored;
        if (!path.empty() && WriteSettingsFile(path, settings) == 0 &&
            ReadFileBounded(path, kMostUndoFileBytes, step.written, ignored))
            step.slot = slot;
    }
    steps_.push_back(std::move(step));
    if (steps_.size() > kMostSteps) steps_.erase(steps_.begin());
    current_ = steps_.size() - 1;
}

void UndoHistory::Restore(const Step& step, PlanetSettings& settings) const {
    // The file gives what the in-memory step lacks (downloaded clouds, the
    // centre); the step then puts back the exact values the file rounds
    // (light and axis are stored to two decimals). When the shared file no
    // longer holds what was written, the values come from the step's own copy.
    if (step.slot >= 0) {
        std::vector<std::uint8_t> now;
        std::string ignored;
        const std::string path = UndoFilePath(step.slot);
        if (ReadFileBounded(path, kMostUndoFileBytes, now, ignored) && now == step.written)
            ReadSettingsFile(path, settings, false);
        else
            settings = step.whole;
    }
    PlanetSettings proper = step.proper;
    CopySettings(settings, proper, true);
}

bool UndoHistory::Undo(PlanetSettings& settings) {
    if (!CanUndo()) return false;
    Restore(steps_[--current_], settings);
    return true;
}

bool UndoHistory::Redo(PlanetSettings& settings) {
    if (!CanRedo()) return false;
    Restore(steps_[++current_], settings);
    return true;
}

bool UndoHistory::Toggle(PlanetSettings& settings) { return CanRedo() ? Redo(settings) : Undo(settings); }

void MemoryDots::LoadWords(const std::int32_t* words) {
    for (int i = 0; i < kMemoryDots; ++i) {
        const std::size_t d = static_cast<std::size_t>(i);
        kept_[d] = words != nullptr && (words[i] & 0x10000) != 0;
        state_[d] = kept_[d] ? 1 : 0;
    }
}

void MemoryDots::SaveWords(std::int32_t* words) const {
    if (words == nullptr) return;
    for (int i = 0; i < kMemoryDots; ++i)
        words[i] = state_[static_cast<std::size_t>(i)] | (kept_[static_cast<std::size_t>(i)] ? 0x10000 : 0);
}

int MemoryDots::FirstFree() const {
    for (int i = 0; i < kMemoryDots; ++i)
        if (!kept_[static_cast<std::size_t>(i)]) return i;
    return -1;
}

DotAction MemoryDots::ActionFor(int i, DotClick click) const {
    if (i < 0 || i >= kMemoryDots) return DotAction::None;
    if (state_[static_cast<std::size_t>(i)] == 0) return DotAction::Store;
    if (click == DotClick::Right) return DotAction::Empty;
    if (click == DotClick::Ctrl) return DotAction::Unkeep;
    return DotAction::Load;
}

void MemoryDots::MakeCurrent(int i) {
    NoneCurrent();
    state_[static_cast<std::size_t>(i)] = 2;
}

void MemoryDots::Stored(int i, bool keep) {
    kept_[static_cast<std::size_t>(i)] = keep;
    MakeCurrent(i);
}

void MemoryDots::Loaded(int i) { MakeCurrent(i); }

void MemoryDots::Emptied(int i) {
    state_[static_cast<std::size_t>(i)] = 0;
    kept_[static_cast<std::size_t>(i)] = false;
}

void MemoryDots::NoneCurrent() {
    for (int& state : state_)
        if (state == 2) state = 1;
}

}  // namespace orbivane::editor
