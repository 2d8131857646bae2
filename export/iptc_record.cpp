/*
 * Builds the metadata record as a flat run of tagged datasets, and supplies its keywords and date.
 * The facts hold what varies; the version, caption and first keyword are fixed here.
 * RenderKeywords and UtcDateStamp give values for those facts, which BuildIptcRecord then
 * serialises.
 */
#include "export/iptc_record.h"

#include <cstdio>

#include "export/big_endian_bytes.h"
#include "export/utc_now.h"
#include "settings/output_modes.h"

namespace orbivane {
namespace {

// The length field has two bytes, so data must stay under 65536 bytes. The keyword "HDR" becomes
// 1C 02 19 00 03 48 44 52.
void Dataset(BigEndianBytes& out, std::uint32_t number, const std::string& data) {
    out.U8(0x1C);
    out.U8(2);
    out.U8(number);
    out.U16(static_cast<std::uint32_t>(data.size()));
    out.Text(data);
}

}  // namespace

std::vector<std::uint8_t> BuildIptcRecord(const IptcFacts& facts, bool jpegSegment) {
    BigEndianBytes out;
    if (jpegSegment) {
        out.Text("Photoshop 3.0");
        out.U8(0);
    }
    // The explicit length keeps both bytes; read as a plain C string, the leading zero would end
    // it at once.
    Dataset(out, 0, std::string("\x00\x02", 2));
    Dataset(out, 115, facts.source);
    Dataset(out, 55, facts.dateCreated);
    Dataset(out, 120, "Made with Orbivane");
    Dataset(out, 25, "Orbivane");
    for (const std::string& keyword : facts.extraKeywords) Dataset(out, 25, keyword);
    out.PadTo(2);
    return out.bytes;
}

std::vector<std::string> RenderKeywords(bool realClouds, std::int32_t outputMode, int bitsPerChannel) {
    std::vector<std::string> keywords;
    if (realClouds) keywords.emplace_back("realclouds");
    if (outputMode != 1) {
        const OutputModeInfo* mode = FindOutputMode(outputMode);
        if (mode != nullptr) keywords.emplace_back(mode->name);
    }
    if (bitsPerChannel == 32) {
        keywords.emplace_back("HDR");
        keywords.emplace_back("high dynamic range");
    }
    return keywords;
}

std::string UtcDateStamp() {
    const std::tm utc = UtcNow();
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    return text;
}

}  // namespace orbivane
