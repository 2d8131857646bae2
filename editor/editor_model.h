// What the editor window does, apart from how it looks: which command records
// an undo step and how, the undo history, and the memory dots' states. No
// toolkit: the window drives it, and the tests run it alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/control_ids.h"
#include "settings/planet_settings.h"

namespace orbivane::editor {

// How a command is recorded for undo: not at all, the settings in memory, or
// the settings with the shared slot file (which carries the fields the
// in-memory step leaves alone: the downloaded clouds and the centre).
enum class UndoPush { None, Memory, WithFile };

// What a control's command is, by its id: its undo policy and whether it
// rebuilds the preview as a matter of course (commands that may or may not
// change the settings, such as the colour chips, decide that themselves).
struct CommandRow {
    int id;
    UndoPush undo;
    bool rebuildsPreview;
};

// The row of a control: the table's, or by the control's kind for the
// parameters' controls (sliders, checks, chips, balls, the icon buttons).
CommandRow CommandOf(int id);

// Undo history: every recorded state, newest last, with a cursor on the one
// shown. Undo and Redo walk it; the Undo button toggles between the newest
// state and the one before it (the first step of the history). A new state
// drops the states undone since. Steps recorded with their file go into the
// two shared slot files in turn; one whose file another window has since
// rewritten comes back from this history's own copy.
class UndoHistory {
public:
    static constexpr std::size_t kMostSteps = 100;

    void Record(const PlanetSettings& settings, bool withFile);
    bool CanUndo() const { return current_ > 0; }
    bool CanRedo() const { return current_ + 1 < steps_.size(); }
    // Each puts the step's values into `settings`; false (nothing changed)
    // when there is no step to go to.
    bool Undo(PlanetSettings& settings);
    bool Redo(PlanetSettings& settings);
    bool Toggle(PlanetSettings& settings);
    std::size_t Steps() const { return steps_.size(); }
    std::size_t Current() const { return current_; }

private:
    struct Step {
        PlanetSettings proper{};  // the planet settings proper (CopySettings)
        PlanetSettings whole{};   // every value, for when the slot file changed
        int slot = -1;            // its slot file, when recorded with one
        std::vector<std::uint8_t> written;
    };
    void Restore(const Step& step, PlanetSettings& settings) const;

    std::vector<Step> steps_;
    std::size_t current_ = 0;
    int nextSlot_ = 0;
};

// The memory dots: 0 empty, 1 filled, 2 filled and current (at most one);
// kept dots outlast the window. A click asks for one of these.
enum class DotAction { None, Store, Load, Empty, Unkeep };
enum class DotClick { Plain, Ctrl, Right };

class MemoryDots {
public:
    // From the words kept across runs (bit 16: kept); kept dots are filled.
    void LoadWords(const std::int32_t* words);
    void SaveWords(std::int32_t* words) const;
    int State(int i) const { return state_[static_cast<std::size_t>(i)]; }
    bool Kept(int i) const { return kept_[static_cast<std::size_t>(i)]; }
    // The first dot not kept, where the settings the window opens with go; -1 when all are kept.
    int FirstFree() const;
    // What a click on dot i does: an empty dot stores (kept unless Ctrl), a
    // filled one loads, Ctrl unkeeps it and a right click empties it.
    DotAction ActionFor(int i, DotClick click) const;
    // The state after a done action; Store and Load make the dot current.
    void Stored(int i, bool keep);
    void Loaded(int i);
    void Emptied(int i);
    void Unkept(int i) { kept_[static_cast<std::size_t>(i)] = false; }
    // Any other change: the settings are no longer the current dot's.
    void NoneCurrent();

private:
    void MakeCurrent(int i);
    std::array<int, kMemoryDots> state_{};
    std::array<bool, kMemoryDots> kept_{};
};

}  // namespace orbivane::editor
