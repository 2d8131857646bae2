/*
 * Runs the modal cloud chooser and the downloads it leads to. RunCloudChooserWindows builds the
 * template, ChooserProc passes the user's clicks to a CloudChoice and records how the dialog is to
 * end, and Close is given that end once the dialog is gone. UpdateList and Close receive a
 * callback to InStatusWindow, whose timer polls a CloudDownloadRun for progress, login requests
 * and its finish. Each dialog reaches its state, a local of the function that opened it, through
 * DWLP_USER.
 */
#include "editor/windows/cloud_chooser_windows.h"

#include <commdlg.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/wide_path.h"
#include "base/wipe_secret.h"
#include "frame/dialog_builder_windows.h"
#include "frame/module_windows_windows.h"

namespace orbivane::editor {
namespace {

constexpr WORD kEditClass = 0x0081;  // the system's edit control, by its atom
// Source i has the control id kFirstSourceId + i, so the fixed ids must stay below that base.
constexpr WORD kPromptId = 10, kVersionId = 11, kFirstSourceId = 100;
constexpr WORD kTryCacheId = 20, kUpdateId = 21, kImportId = 22;
constexpr WORD kStatusTextId = 30;
constexpr WORD kUserId = 40, kPasswordId = 41;
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMilliseconds = 100;

// A button's text shows '&' as it is, not as a mnemonic.
std::wstring ButtonText(const std::string& text) {
    std::wstring wide;
    for (const wchar_t c : WidePath(text)) {
        // Doubled, the sign is drawn once: "A & B" is stored as "A && B".
        if (c == L'&') wide += L'&';
        wide += c;
    }
    return wide;
}

void Warn(HWND owner, const char* title, const std::string& text) {
    MessageBoxW(owner, WidePath(text).c_str(), WidePath(title).c_str(), MB_OK | MB_ICONWARNING);
}

// The dialog's state behind DWLP_USER, set from WM_INITDIALOG's parameter.
// Messages before WM_INITDIALOG find none and are left to the system.
template <typename State>
State* StateOf(HWND dialog, UINT message, LPARAM lParam) {
    // Stored before it is read back, so WM_INITDIALOG itself already finds its state.
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return reinterpret_cast<State*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The system's dialog code calls the procedures below; no exception may
// cross it, so each one ends what it was doing instead.
template <typename Body>
INT_PTR Guarded(HWND dialog, Body body) {
    try {
        return body();
    } catch (...) {
        // Callers read this as a cancel: AskLogin reports no login, and InStatusWindow cancels a
        // run that has not finished.
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
}

// --- The login the server asks for.

struct LoginState {
    std::string user, password;
};

std::wstring ItemText(HWND dialog, int id) {
    const HWND item = GetDlgItem(dialog, id);
    // One character more than the text, for the terminator GetWindowTextW writes; the resize then
    // cuts to the count copied. Eight characters use a buffer of nine, and an empty box gives an
    // empty string.
    std::wstring text(static_cast<std::size_t>(std::max(0, GetWindowTextLengthW(item))) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
    return text;
}

INT_PTR CALLBACK LoginProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = StateOf<LoginState>(dialog, message, lParam);
    if (state == nullptr) return FALSE;
    return Guarded(dialog, [&]() -> INT_PTR {
        switch (message) {
            case WM_INITDIALOG:
                CentreOverOwner(dialog);
                SetFocus(GetDlgItem(dialog, kUserId));
                return FALSE;  // the focus is set
            case WM_COMMAND:
                if (LOWORD(wParam) == IDOK) {
                    state->user = Utf8(ItemText(dialog, kUserId));
                    std::wstring secret = ItemText(dialog, kPasswordId);
                    state->password = Utf8(secret);
                    // The wide copy is overwritten as soon as its UTF-8 form is in the state,
                    // which AskLogin wipes in turn after the dialog has ended.
                    WipeSecret(secret.data(), secret.size() * sizeof(wchar_t));
                    SetDlgItemTextW(dialog, kPasswordId, L"");
                    EndDialog(dialog, IDOK);
                    return TRUE;
                }
                if (LOWORD(wParam) == IDCANCEL) {
                    SetDlgItemTextW(dialog, kPasswordId, L"");
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                }
                break;
            default: break;
        }
        return FALSE;
    });
}

// Asks modally for a user and password. On anything but OK both outputs are left as they were; on
// OK the caller holds a copy of the password and has to wipe it, as StatusProc does.
bool AskLogin(HWND owner, std::string& user, std::string& password) {
    DialogBuilder login(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, L"Login", 190, 82);
    login.Add(DialogBuilder::kStatic, SS_LEFT | SS_NOPREFIX, kPromptId, L"The server asks for a login.", 7, 7, 176, 9);
    login.Add(DialogBuilder::kStatic, SS_LEFT, 0, L"User", 7, 23, 40, 9);
    login.Add(kEditClass, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kUserId, {}, 50, 21, 133, 12);
    login.Add(DialogBuilder::kStatic, SS_LEFT, 0, L"Password", 7, 41, 40, 9);
    login.Add(kEditClass, ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP, kPasswordId, {}, 50, 39, 133, 12);
    login.Add(DialogBuilder::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, L"OK", 79, 61, 50, 14);
    login.Add(DialogBuilder::kButton, BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, L"Cancel", 133, 61, 50, 14);
    LoginState state;
    // Returns only once the dialog has ended, so the state can live on this stack.
    const INT_PTR answer =
        DialogBoxIndirectParamW(ThisModule(), login.Template(), owner, LoginProc, reinterpret_cast<LPARAM>(&state));
    // A dialog that could not be made returns 0 or -1, neither of which is IDOK, and so counts as
    // no login given.
    const bool given = answer == IDOK;
    if (given) user = state.user, password = state.password;
    WipeSecret(state.password.data(), state.password.size());
    return given;
}

// --- The status window of a download.

// The status window while a download runs: one at a time.
HWND runningStatus = nullptr;

struct StatusState {
    // Borrowed from InStatusWindow, where the run outlives the window.
    CloudDownloadRun* run = nullptr;
};

INT_PTR CALLBACK StatusProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = StateOf<StatusState>(dialog, message, lParam);
    if (state == nullptr) return FALSE;
    return Guarded(dialog, [&]() -> INT_PTR {
        switch (message) {
            case WM_INITDIALOG:
                // Lets RunCloudChooserWindows bring this window forward when it is called again
                // during a download; WM_DESTROY clears it.
                runningStatus = dialog;
                CentreOverOwner(dialog);
                SetTimer(dialog, kPollTimer, kPollMilliseconds, nullptr);
                return TRUE;
            case WM_TIMER: {
                if (wParam != kPollTimer) break;
                CloudDownloadRun& run = *state->run;
                std::string text;
                if (run.TakeProgress(text)) SetDlgItemTextW(dialog, kStatusTextId, WidePath(text).c_str());
                if (run.TakeLoginRequest()) {
                    std::string user, password;
                    // AskLogin runs a message loop of its own, so ticks of this timer still
                    // arrive, and enter this case again, while the login is open.
                    const bool given = AskLogin(dialog, user, password);
                    // Sent after a cancelled login too, with given false, so that the run gets an
                    // answer either way.
                    run.AnswerLogin(given, user, password);
                    WipeSecret(password.data(), password.size());
                }
                // Checked on each tick, so the window closes up to about a tenth of a second after
                // the run has finished.
                if (run.Finished()) {
                    KillTimer(dialog, kPollTimer);
                    EndDialog(dialog, IDOK);
                }
                return TRUE;
            }
            case WM_COMMAND:
                // Cancel (its button, Escape, the close box): the window stays
                // until the download has stopped.
                if (LOWORD(wParam) == IDCANCEL) state->run->Cancel();
                return TRUE;
            case WM_DESTROY: runningStatus = nullptr; break;
            default: break;
        }
        return FALSE;
    });
}

// Runs the work behind "Download Status" over owner: its Outcome.
int InStatusWindow(HWND owner, const CloudWork& work, std::string& error) {
    DialogBuilder status(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, L"Download Status", 170, 50);
    status.Add(DialogBuilder::kStatic, SS_CENTER | SS_NOPREFIX, kStatusTextId, L"--", 7, 9, 156, 9);
    status.Add(DialogBuilder::kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, IDCANCEL, L"Cancel", 60, 29, 50, 14);
    CloudDownloadRun run(work);
    StatusState state{&run};
    DialogBoxIndirectParamW(ThisModule(), status.Template(), owner, StatusProc, reinterpret_cast<LPARAM>(&state));
    // The window ends when the download has; when it could not be made, or
    // ended otherwise, the download stops.
    if (!run.Finished()) run.Cancel();
    return run.Outcome(error);
}

// --- The chooser.

struct ChooserState {
    // Borrowed from RunCloudChooserWindows, which also needs it after the dialog has closed.
    CloudChoice* choice = nullptr;
    // Starts as Cancelled, so a dialog that Guarded ends early is not taken for a choice.
    CloudChoice::End end = CloudChoice::End::Cancelled;
    // The number of radio buttons in the template, fixed when the dialog is built even if the list
    // changes later.
    int count = 0;
};

// Writes the current list onto the existing radio buttons, when the dialog opens and again after
// an update. With five buttons and a new list of three, the last two show kNoCloudSourceText and
// are disabled; a longer list shows only its first five.
void LabelSources(HWND dialog, const ChooserState& state) {
    const CloudSourceList& list = state.choice->Sources();
    for (int i = 0; i < state.count; ++i) {
        const bool listed = i < static_cast<int>(list.sources.size());
        const CloudSourceLabel none{kNoCloudSourceText, false};
        const CloudSourceLabel& source = listed ? list.sources[static_cast<std::size_t>(i)] : none;
        const HWND radio = GetDlgItem(dialog, kFirstSourceId + i);
        SetWindowTextW(radio, ButtonText(source.text).c_str());
        EnableWindow(radio, source.available ? TRUE : FALSE);
        SendMessageW(radio, BM_SETCHECK, i == state.choice->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    SetDlgItemTextW(dialog, kVersionId, WidePath(CloudListVersionText(list.version)).c_str());
}

// The file the user picks to import, UTF-8; false on Cancel.
bool AskPictureFile(HWND owner, std::string& path) {
    std::vector<wchar_t> name(32768, L'\0');
    OPENFILENAMEW ask{};
    ask.lStructSize = sizeof ask;
    ask.hwndOwner = owner;
    // Pairs of a name and its patterns, each ended by a zero; the literal's own terminator adds
    // the second zero that closes the list.
    ask.lpstrFilter = L"Satellite pictures (*.gif, *.jpg, *.jpeg)\0*.gif;*.jpg;*.jpeg\0All files (*.*)\0*.*\0";
    ask.nFilterIndex = 1;
    ask.lpstrFile = name.data();
    ask.nMaxFile = static_cast<DWORD>(name.size());
    ask.lpstrTitle = L"Import a satellite picture";
    ask.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Returns zero on Cancel and also on an error, so both leave path untouched.
    if (!GetOpenFileNameW(&ask)) return false;
    path = Utf8(name.data());
    return !path.empty();
}

INT_PTR CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = StateOf<ChooserState>(dialog, message, lParam);
    if (state == nullptr) return FALSE;
    return Guarded(dialog, [&]() -> INT_PTR {
        switch (message) {
            case WM_INITDIALOG:
                LabelSources(dialog, *state);
                CentreOverOwner(dialog);
                // OK has the focus: a radio button given the focus would be clicked.
                SetFocus(GetDlgItem(dialog, IDOK));
                return FALSE;
            case WM_COMMAND: {
                const WORD id = LOWORD(wParam);
                CloudChoice& choice = *state->choice;
                // With three sources the ids 100 to 102 pass, and 102 checks source 2. Other
                // notifications from a radio button fall through to the default case.
                if (id >= kFirstSourceId && id < kFirstSourceId + state->count && HIWORD(wParam) == BN_CLICKED) {
                    choice.Check(id - kFirstSourceId);
                    return TRUE;
                }
                // A case that breaks goes on to EndDialog with its end recorded; one that returns
                // leaves the chooser open.
                switch (id) {
                    case IDOK: state->end = CloudChoice::End::Ok; break;
                    case kTryCacheId: state->end = CloudChoice::End::TryCacheFirst; break;
                    case IDCANCEL: state->end = CloudChoice::End::Cancelled; break;
                    case kUpdateId: {
                        std::string problem;
                        // The chooser owns this status window, so it is disabled while the list is
                        // being fetched.
                        const StatusWindowRun overChooser = [dialog](const CloudWork& work, std::string& error) {
                            return InStatusWindow(dialog, work, error);
                        };
                        // A failure that comes without a text is passed over silently.
                        if (!choice.UpdateList(overChooser, problem) && !problem.empty())
                            Warn(dialog, "Update this list", problem);
                        // Done after a failure too, so the buttons show whatever list the choice
                        // now holds.
                        LabelSources(dialog, *state);
                        return TRUE;
                    }
                    case kImportId: {
                        std::string path, problem;
                        if (!AskPictureFile(dialog, path)) return TRUE;
                        // Import runs on this thread and the dialog does not respond meanwhile,
                        // hence the wait cursor.
                        const HCURSOR was = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                        const bool imported = choice.Import(path, problem);
                        SetCursor(was);
                        if (!imported) {
                            Warn(dialog, "Import picture", problem);
                            return TRUE;
                        }
                        state->end = CloudChoice::End::Imported;
                        break;
                    }
                    default: return FALSE;
                }
                // Each id that gets here is positive, which sets it apart from the 0 or -1 of a
                // dialog that could not be made.
                EndDialog(dialog, id);
                return TRUE;
            }
            default: break;
        }
        return FALSE;
    });
}

// The chooser's template: the prompt and the list's version, a radio button
// per source, the buttons in a row (dialog units).
DialogBuilder ChooserTemplate(const CloudChoice& choice, int count) {
    struct Button {
        WORD id;
        const wchar_t* text;
        short width;
    };
    std::vector<Button> buttons = {{IDOK, L"OK", 50}, {kTryCacheId, L"Try cache first", 66}};
    // The two optional buttons are added only when the choice supports them, so ChooserProc never
    // gets their commands otherwise.
    if (choice.CanUpdateList()) buttons.push_back({kUpdateId, L"Update this list", 66});
    if (choice.CanImport()) buttons.push_back({kImportId, L"Import picture...", 66});
    buttons.push_back({IDCANCEL, L"Cancel", 50});
    constexpr short kMargin = 7, kGap = 4, kRow = 12, kButtonHeight = 14;
    short row = 0;
    // Adds the widths with a gap between neighbours: OK, Try cache first and Cancel make 50 + 4 +
    // 66 + 4 + 50 = 174, and all five buttons make 314.
    for (const Button& b : buttons) row = static_cast<short>(row + b.width + (row > 0 ? kGap : 0));
    // At least 230 units are kept for the texts, so a row of 174 gives a width of 244 and a row of
    // 314 gives 328.
    const short width = static_cast<short>(std::max<int>(row, 230) + 2 * kMargin);
    const short sourcesTop = kMargin + 14;
    // Five sources start at 21 and put the buttons at 21 + 60 + 6 = 87.
    const short buttonsTop = static_cast<short>(sourcesTop + count * kRow + 6);
    DialogBuilder chooser(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, L"Choose clouds", width,
                          static_cast<short>(buttonsTop + kButtonHeight + kMargin));
    const short inner = static_cast<short>(width - 2 * kMargin);
    chooser.Add(DialogBuilder::kStatic, SS_LEFT | SS_NOPREFIX, kPromptId,
                L"Please choose a weather satellite image to download.", kMargin, kMargin,
                static_cast<short>(inner - 40), 9);
    // Starts 4 units after the prompt's end and is right-aligned to the margin. LabelSources fills
    // in the text.
    chooser.Add(DialogBuilder::kStatic, SS_RIGHT | SS_NOPREFIX, kVersionId, {},
                static_cast<short>(width - kMargin - 36), kMargin, 36, 9);
    for (int i = 0; i < count; ++i)
        chooser.Add(DialogBuilder::kButton, BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
                    static_cast<WORD>(kFirstSourceId + i), {}, kMargin, static_cast<short>(sourcesTop + i * kRow),
                    inner, 10);
    // Aligns the row to the right margin: 244 - 7 - 174 = 63 for three buttons.
    short x = static_cast<short>(width - kMargin - row);
    for (const Button& b : buttons) {
        // WS_GROUP on OK ends the group begun by the first radio button, so the automatic
        // unchecking stays among the sources.
        chooser.Add(DialogBuilder::kButton,
                    (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | (b.id == IDOK ? WS_GROUP : 0),
                    b.id, b.text, x, buttonsTop, b.width, kButtonHeight);
        x = static_cast<short>(x + b.width + kGap);
    }
    return chooser;
}

}  // namespace

// Shows the chooser over owner and returns what Close reports. It is false as well when a download
// is already running, when the host offers no usable way to get clouds, or when an exception ends
// the call.
bool RunCloudChooserWindows(HWND owner, PlanetSettings& settings, const CloudFetch& fetch, const CloudImport& import,
                            const CloudSourcesQuery& sources, const CloudListUpdate& updateList) {
    try {
        // A download already running keeps the stage: its window comes to the front.
        if (CloudDownloadRun::Running()) {
            if (runningStatus != nullptr) {
                SetForegroundWindow(runningStatus);
                BringWindowToTop(runningStatus);
            }
            return false;
        }
        CloudChoice choice(settings, fetch, import, sources, updateList);
        if (!choice.Usable()) {
            Warn(owner, "Choose clouds", "This host cannot download clouds.");
            return false;
        }
        ChooserState state;
        state.choice = &choice;
        // Taken once, before the template is built, so that the template and the dialog's state
        // agree on the number of radio buttons.
        state.count = static_cast<int>(choice.Sources().sources.size());
        const DialogBuilder chooser = ChooserTemplate(choice, state.count);
        if (DialogBoxIndirectParamW(ThisModule(), chooser.Template(), owner, ChooserProc,
                                    reinterpret_cast<LPARAM>(&state)) <= 0)
            state.end = CloudChoice::End::Cancelled;  // the window could not be made
        // The chooser is gone by the time Close runs, so a status window opened from there belongs
        // to the host's window instead.
        const StatusWindowRun overOwner = [owner](const CloudWork& work, std::string& error) {
            return InStatusWindow(owner, work, error);
        };
        std::string problem;
        if (choice.Close(state.end, overOwner, problem)) return true;
        if (!problem.empty()) Warn(owner, "Choose clouds", problem);
    } catch (...) {
        // Out of memory: nothing more is shown, and the call is false.
    }
    return false;
}

}  // namespace orbivane::editor
