// Gallery pages: a table of framed pictures with captions, written as HTML 4.01
// with the pictures in "web_images" beside the page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/atomic_file.h"

namespace orbivane {

enum class PageType { kPresets = 0, kImages = 1, kOutputModes = 2, kMemoryDots = 3 };

// Text for the page: & < > and " as entities, bytes 123..126 as numeric
// references, and everything else as it is; the page is UTF-8, so names in any
// script pass through. Control bytes and bytes that are not UTF-8 (a file name
// can hold any) become U+FFFD, so the page is always valid UTF-8.
std::string EscapeHtml(const std::string& text);
// A file name for a src attribute: letters and digits as they are, every other
// byte as %xx.
std::string EscapeUrl(const std::string& text);
// Now (UTC) as "on 13 December 2026 at 09:05:03".
std::string FormatPageDate();

class PageWriter {
public:
    PageWriter() = default;
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Writes the frame pictures into "web_images" beside the page and the page's
    // head; sourceFolder (may be empty) is named in the heading. False with a
    // message when the page or its picture folder cannot be made, or when
    // "web_images" is a link or another user's folder.
    bool BeginPage(const std::string& pagePath, const std::string& sourceFolder, PageType type, int columns,
                   std::string& error);
    // The picture of a cell, "web_images/<name>.jpg"; a link of that name is
    // replaced, never followed. False when it cannot be written.
    bool WritePicture(const std::string& name, const void* jpeg, std::size_t size);
    // A cell without a picture: one of its name left from an earlier page goes.
    void RemovePicture(const std::string& name);
    // One framed picture, "web_images/<name>.jpg" at width x height, captioned with its name.
    void WriteCell(const std::string& pictureName, int width, int height);
    // Ends the row being written (its caption and spacer rows after it).
    void EndRow();
    // Fills the last row with empty cells and ends the page. False when a write failed.
    bool EndPage(std::string& error);

    const std::string& PicturesFolder() const { return picturesFolder_; }

private:
    void Put(const std::string& text);
    void Picture(const std::string& baseName, const char* extension, int width, int height, bool withAlt);

    TemporaryFile page_;  // renamed over the page when it is whole
    std::FILE* file_ = nullptr;
    std::string pagePath_, picturesFolder_;
    PageType type_ = PageType::kPresets;
    int columns_ = 5;
    int column_ = 1, row_ = 1;
    int cells_ = 0;
    std::array<std::string, 20> captions_{};
    int captionIndex_ = 0;
    bool captionRow_ = false;
    bool boldCaptions_ = false;
    bool failed_ = false;
};

// The four frame pictures (top, left, right, bottom) drawn into the folder as GIFs.
bool WriteFrameImages(const std::string& folder, std::string& error);

}  // namespace orbivane
