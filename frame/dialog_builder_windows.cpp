#include "frame/dialog_builder_windows.h"

namespace orbivane {
namespace {

constexpr std::size_t kItemCountWord = 4;  // style (2 words), extended style (2), then the item count

}  // namespace

DialogBuilder::DialogBuilder(DWORD style, const std::wstring& title, short width, short height, WORD pointSize,
                             const wchar_t* typeface) {
    PutLong(style | DS_SETFONT);
    PutLong(0);  // extended style
    Put(0);      // items, counted as they are added
    for (const short v : {short{0}, short{0}, width, height}) Put(static_cast<WORD>(v));
    Put(0);  // no menu
    Put(0);  // the dialog class
    PutText(title);
    Put(pointSize);
    PutText(typeface);
}

void DialogBuilder::Add(WORD classAtom, DWORD style, WORD id, const std::wstring& text, short x, short y, short width,
                        short height) {
    AlignToLong();  // every item starts on a 4-byte boundary
    PutLong(style | WS_CHILD | WS_VISIBLE);
    PutLong(0);
    for (const short v : {x, y, width, height}) Put(static_cast<WORD>(v));
    Put(id);
    Put(0xFFFF);
    Put(classAtom);
    PutText(text);
    Put(0);  // no creation data
    ++words_[kItemCountWord];
}

void DialogBuilder::PutLong(DWORD value) {
    Put(static_cast<WORD>(value & 0xFFFFu));
    Put(static_cast<WORD>(value >> 16));
}

void DialogBuilder::PutText(const std::wstring& text) {
    for (const wchar_t c : text) Put(static_cast<WORD>(c));
    Put(0);
}

void DialogBuilder::AlignToLong() {
    if (words_.size() % 2 != 0) Put(0);
}

}  // namespace orbivane
