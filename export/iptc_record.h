// The IPTC-NAA application record (record 2) that exported documents carry:
// record version, source, date created, caption and keywords.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbivane {

struct IptcFacts {
    std::string source;                      // dataset 115: the maker's web address
    std::string dateCreated;                 // dataset 55: "YYYYMMDD"
    std::vector<std::string> extraKeywords;  // dataset 25 after "Orbivane"
};

// The datasets in order, padded to an even length; with jpegSegment, prefixed
// by "Photoshop 3.0" and a zero byte as an application segment wants it.
std::vector<std::uint8_t> BuildIptcRecord(const IptcFacts& facts, bool jpegSegment = false);

// The keywords a render adds: "realclouds", the output mode's name when it is
// not 1, and "HDR" and "high dynamic range" for 32-bit images.
std::vector<std::string> RenderKeywords(bool realClouds, std::int32_t outputMode, int bitsPerChannel);

// Today's date in UTC as "YYYYMMDD".
std::string UtcDateStamp();

}  // namespace orbivane
