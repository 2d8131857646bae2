/*
 * Writes an HTML page that shows pictures in a table, each inside a frame built from four small
 * GIFs, with all picture files in a folder beside the page. BeginPage sets up the folder, the
 * frame pictures and the page's head; then WritePicture stores a JPEG and WriteCell adds the cell
 * that links to it; EndPage fills the last row and puts the page in place. Text goes through Put,
 * which remembers a failed write until EndPage reports it. The column counter decides when rows
 * open and close.
 */
#include "export/page_writer.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/atomic_file.h"
#include "export/picture_encoders.h"
#include "export/utc_now.h"

namespace orbivane {
namespace {

// Used both for the folder made on disk and for the links in the page, which are relative to it.
const char* const kPicturesFolder = "web_images";

// A frame picture: a thin light edge that darkens into a soft shadow on the
// right and at the bottom, the look of a print lying on the page.
bool WriteFrame(const std::string& path, int width, int height, int kind, std::string& error) {
    IndexedPicture picture;
    picture.width = width;
    picture.height = height;
    // A transparent colour the frame does not use: the picture is written as GIF89a.
    picture.transparent = picture.Resolve(0xFF00FF);
    picture.indices.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int shade = 255;
            switch (kind) {
                case 0: shade = y == height - 1 ? 214 : 240; break;          // top: light edge
                case 1: shade = x == width - 1 ? 214 : 240; break;           // left
                case 2: shade = x == 0 ? 180 : (x == 1 ? 210 : 235); break;  // right: shadow
                // At the 5 rows used for the bottom picture this gives 180, 210, 220, 230, 240:
                // dark at the picture's edge, fading outwards.
                default: shade = y == 0 ? 180 : 200 + 10 * y; break;         // bottom: shadow
            }
            if (shade > 255) shade = 255;
            // Multiplying repeats the shade in all three channels: 214 (0xD6) becomes 0xD6D6D6.
            picture.indices.push_back(picture.Resolve(0x010101u * static_cast<std::uint32_t>(shade)));
        }
    }
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!EncodeGifPicture(picture, bytes, why))
        return error = path + ": cannot encode the frame picture (" + why + ")", false;
    return WriteFileAtomically(path, bytes.data(), bytes.size(), error, AtLink::kReplace);
}

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

}  // namespace

// Makes text fit for both element content and double-quoted attributes. Tabs and line breaks count
// as control bytes here and are replaced too.
std::string EscapeHtml(const std::string& text) {
    static const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD, for what is not text
    std::string out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char b = bytes[i];
        if (b >= 0x80) {
            // A whole, shortest-form UTF-8 sequence passes; any other byte is replaced.
            const std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
            bool whole = length != 0 && i + length <= size;
            for (std::size_t k = 1; whole && k < length; ++k) whole = (bytes[i + k] & 0xC0) == 0x80;
            if (whole && length == 3) {
                const unsigned second = bytes[i + 1];
                whole = !(b == 0xE0 && second < 0xA0) && !(b == 0xED && second >= 0xA0);  // overlong, surrogate
            }
            if (whole && length == 4) {
                const unsigned second = bytes[i + 1];
                whole = !(b == 0xF0 && second < 0x90) && !(b == 0xF4 && second >= 0x90);  // overlong, past U+10FFFF
            }
            if (!whole) {
                out += kReplacement;
                continue;
            }
            out.append(text, i, length);
            // The loop's own step adds the last byte of the sequence.
            i += length - 1;
            continue;
        }
        switch (b) {
            case 34: out += "&quot;"; break;
            case 38: out += "&amp;"; break;
            case 60: out += "&lt;"; break;
            case 62: out += "&gt;"; break;
            default:
                if (b < 32 || b == 127) {
                    out += kReplacement;  // control bytes are not text
                } else if (b >= 123) {
                    // Only 123 to 126 get here, so the longest text, such as "&#123;", takes 7 of
                    // the 8 bytes with its terminator.
                    char ref[8];
                    std::snprintf(ref, sizeof ref, "&#%03d;", b);
                    out += ref;
                } else {
                    out += static_cast<char>(b);
                }
        }
    }
    return out;
}

// Escapes every byte but ASCII letters and digits, slashes and dots included, so it suits a single
// name and not a path: "a-1" becomes "a%2d1".
std::string EscapeUrl(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Without the unsigned cast a byte such as 0xC3 could be negative and would print as more
        // than two hex digits.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
            out += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02x", b);
            out += hex;
        }
    }
    return out;
}

// Gives text like "on 5 March 2024 at 07:04:09", in UTC. tm_mon counts from 0, as kMonths does,
// and tm_year from 1900.
std::string FormatPageDate() {
    const std::tm utc = UtcNow();
    char text[64];
    std::snprintf(text, sizeof text, "on %d %s %d at %02d:%02d:%02d", utc.tm_mday, kMonths[utc.tm_mon],
                  utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// The border thicknesses here (top 2, sides 3, bottom 5) are repeated in WriteCell; change both
// together. The other dimension is only stretched by the page.
bool WriteFrameImages(const std::string& folder, std::string& error) {
    return WriteFrame(folder + "/top.gif", 16, 2, 0, error) && WriteFrame(folder + "/left.gif", 3, 16, 1, error) &&
           WriteFrame(folder + "/right.gif", 3, 16, 2, error) && WriteFrame(folder + "/bottom.gif", 16, 5, 3, error);
}

// Closes the stream of a page that never reached EndPage, which clears file_ itself.
PageWriter::~PageWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

// A short write sets failed_, which stays set until the next BeginPage, so callers need not check
// each piece. Without an open page the text is dropped.
void PageWriter::Put(const std::string& text) {
    if (file_ != nullptr && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

bool PageWriter::BeginPage(const std::string& pagePath, const std::string& sourceFolder, PageType type, int columns,
                           std::string& error) {
    picturesFolder_ = FolderOf(pagePath) + "/" + kPicturesFolder;
    if (!MakeOwnFolder(picturesFolder_, error)) return false;
    if (!WriteFrameImages(picturesFolder_, error)) return false;
    // The page is written to a file beside its final path; only EndPage's Commit puts it there.
    if (!page_.CreateBeside(pagePath, error)) return false;
    file_ = page_.OpenStream();
    if (file_ == nullptr) return error = pagePath + ": " + std::strerror(errno), false;
    pagePath_ = pagePath;
    type_ = type;
    // Held to 1 to 10 columns: EndRow uses two captions a column, so its indices stay within 0 to
    // 19.
    columns_ = columns < 1 ? 1 : (columns > 10 ? 10 : columns);
    column_ = row_ = 1;
    cells_ = 0;
    failed_ = false;

    // Indexed by the page type's numeric value, so the order must match the enumerators.
    static const char* const kTitles[] = {" presets", " images", " output modes", " memory dots"};
    Put("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n\r\n");
    Put("<html>\r\n<head>\r\n");
    Put("<meta http-equiv=\"content-type\" content=\"text/html;charset=UTF-8\">\r\n");
    Put("<meta name=\"generator\" content=\"Tarnwick Orbivane\">\r\n");
    Put(std::string("<title>Orbivane") + kTitles[static_cast<int>(type)] + "</title>\r\n");
    Put("</head>\r\n\r\n<body bgcolor=\"#ffffff\">\r\n<p><br>\r\n\r\n");
    Put("<font size=\"4\" face=\"Gill Sans,Verdana,Helvetica,Arial,Geneva\"><b>Orbivane");
    if (!sourceFolder.empty())
        Put(std::string(type == PageType::kPresets ? " presets from " : " images from ") + EscapeHtml(sourceFolder));
    if (type == PageType::kOutputModes) Put(" output modes ");
    if (type == PageType::kMemoryDots) Put(" memory dots ");
    Put("<br></b></font></p>\r\n");
    Put("<table width=\"100%\" border=\"0\" cellspacing=\"12\" cellpadding=\"0\" align=\"center\">\r\n");
    return true;
}

// Needs the folder set by BeginPage. The name is used on disk as it stands, while the page links
// to it in escaped form; pass the same name to WriteCell. The reason for a failure is dropped,
// only false is returned.
bool PageWriter::WritePicture(const std::string& name, const void* jpeg, std::size_t size) {
    std::string ignored;
    return WriteFileAtomically(picturesFolder_ + "/" + name + ".jpg", jpeg, size, ignored, AtLink::kReplace);
}

void PageWriter::RemovePicture(const std::string& name) { RemoveFile(picturesFolder_ + "/" + name + ".jpg"); }

// The extension is appended after escaping, so its dot stays a plain dot.
void PageWriter::Picture(const std::string& baseName, const char* extension, int width, int height, bool withAlt) {
    Put(std::string("<img src=\"") + kPicturesFolder + "/" + EscapeUrl(baseName) + extension);
    Put("\"");
    if (withAlt) Put(" alt=\"" + EscapeHtml(baseName) + extension + "\"");
    Put(" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" border=\"0\">");
}

// Opens a row when column_ is 1 and closes it once column_ passes columns_, so the caller only
// supplies cells one after another.
void PageWriter::WriteCell(const std::string& pictureName, int width, int height) {
    if (column_ == 1) {
        Put("<tr>\r\n");
        // Emptied for each row, so a short last row does not repeat captions of the row before.
        captions_.fill(std::string());
        captionIndex_ = 0;
    }
    Put("<td align=\"center\" valign=\"top\" width=\"20%\">\r\n");
    char id[16];  // one per cell: ids are unique in a page
    std::snprintf(id, sizeof id, "Table_%02d", ++cells_);
    // Room for the frame: 3 pixels on each side and 2 + 5 above and below, so a 160 x 120 picture
    // gets a table of 166 x 127.
    Put(std::string("<table id=\"") + id + "\" width=" + std::to_string(width + 6) +
        " border=\"0\" cellspacing=\"0\" cellpadding=\"0\" height=" + std::to_string(height + 7) + ">\r\n");
    Put("<tr>\r\n<td colspan=\"3\">");
    Picture("top", ".gif", width + 6, 2, false);
    Put("</td>\r\n</tr>\r\n<tr>\r\n<td>");
    Picture("left", ".gif", 3, height, false);
    Put("</td>\r\n<td>");
    Picture(pictureName, ".jpg", width, height, true);
    Put("</td>\r\n<td>");
    Picture("right", ".gif", 3, height, false);
    Put("</td>\r\n</tr>\r\n<tr>\r\n<td colspan=\"3\">");
    Picture("bottom", ".gif", width + 6, 5, false);
    Put("</td>\r\n</tr>\r\n</table>\r\n");
    Put("<div align=\"center\"><br><font  size=\"3\" face=\"Gill Sans,Verdana,Helvetica,Arial\">");
    if (boldCaptions_) Put("<b>");
    Put(EscapeHtml(pictureName));
    if (boldCaptions_) Put("</b>");
    Put("</font></div></td>\r\n\r\n");
    if (++column_ > columns_) EndRow();
}

// Ends the row of pictures, adds the caption row if wanted and then a blank row as spacing, and
// sets column_ back to 1 so that the next cell opens a new row.
void PageWriter::EndRow() {
    Put("</tr>\r\n");
    if (captionRow_) {
        Put("<tr>\r\n");
        for (int c = 0; c < columns_; ++c) {
            Put("<td align=\"center\" valign=\"top\" width=\"20%\"><i><font size=\"-1\" color=\"#a6a6a6\" "
                "face=\"Hoefler Text, Times New Roman,Georgia,Times\">");
            // Column c shows captions 2c and 2c + 1 on two lines: the third column (c = 2) takes 4
            // and 5.
            Put(EscapeHtml(captions_[static_cast<std::size_t>(2 * c % 20)]) + "<br>\r\n" +
                EscapeHtml(captions_[static_cast<std::size_t>((2 * c + 1) % 20)]) + "\r\n");
            Put("</font></i></td>\r\n");
        }
        Put("</tr>\r\n");
    }
    Put("<tr>\r\n");
    for (int c = 0; c < columns_; ++c) Put("<td align=\"center\" valign=\"top\" width=\"20%\"><p>&nbsp;</p></td>\r\n");
    Put("</tr>\r\n");
    ++row_;
    column_ = 1;
}

bool PageWriter::EndPage(std::string& error) {
    if (file_ == nullptr) return error = "no page was begun", false;
    // column_ is 1 when no row is open, so a page whose last row is full gets no filler. With 4
    // columns and 6 pictures it is 3 here, and two empty cells follow.
    if (column_ >= 2) {
        while (column_ <= columns_) {
            Put("<td align=\"center\" valign=\"top\" width=\"20%\"><p></p>\r\n<div align=\"center\">\r\n"
                "<p><font face=\"Hoefler Text,Times New Roman,Georgia,Times\"><b></b></font></p>\r\n</div>\r\n"
                "</td>\r\n");
            ++column_;
        }
        EndRow();
    }
    Put("</table>\r\n<br>\r\n</body>\r\n</html>\r\n");
    bool ok = !failed_;
    // The call stands before "&& ok" so that flushing and closing happen even after an earlier
    // failure; buffered text may fail to reach the disk only at this point.
    ok = std::fflush(file_) == 0 && ok;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok) {
        error = pagePath_ + ": " + std::strerror(errno);
        page_.Discard();
        return false;
    }
    // Reached only with the stream closed and all text written, so an incomplete page does not
    // replace an older one.
    return page_.Commit(pagePath_, error);
}

}  // namespace orbivane
