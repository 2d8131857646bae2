// Windows only: a dialog template built in memory (DLGTEMPLATE and its items)
// for DialogBoxIndirectParamW, so the module needs no dialog resources.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace orbivane {

class DialogBuilder {
public:
    // The system's control classes by their atoms.
    static constexpr WORD kButton = 0x0080;
    static constexpr WORD kStatic = 0x0082;

    // A dialog with its window style (DS_SETFONT is added), its title and its
    // font; its size in dialog units.
    DialogBuilder(DWORD style, const std::wstring& title, short width, short height, WORD pointSize = 8,
                  const wchar_t* typeface = L"MS Shell Dlg");
    // A control of a system class with its style (WS_CHILD | WS_VISIBLE are added),
    // id, text and place in dialog units.
    void Add(WORD classAtom, DWORD style, WORD id, const std::wstring& text, short x = 0, short y = 0, short width = 0,
             short height = 0);
    const DLGTEMPLATE* Template() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }
    std::size_t TemplateBytes() const { return words_.size() * sizeof(WORD); }

private:
    void Put(WORD word) { words_.push_back(word); }
    void PutLong(DWORD value);
    void PutText(const std::wstring& text);
    void AlignToLong();

    std::vector<WORD> words_;
};

}  // namespace orbivane
