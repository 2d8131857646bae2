// Sizes and offsets of the host interface's records as the public filter
// interface lays them out, for 32-bit and 64-bit builds. Shared by the unit
// test, by the small program the Windows builds run, and by a compile-time
// check in every build of the module.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "hostapi/filter_record.h"

namespace orbivane::layout {

// Sets the offsets and sizes this compiler gives the host interface's records against two columns
// of expected numbers, one for 4-byte and one for 8-byte pointers. The macros fill the rows from
// offsetof and sizeof, so the whole table is a compile-time constant, and PublicOffset picks the
// column that applies to the build. LayoutMismatchCount reduces the table to a number a
// static_assert can test, while LayoutMismatches turns the same comparison into text for a run.
// Both walk the same rows, so the count and the list of lines agree.
struct LayoutRow {
    const char* record;
    const char* field;  // "sizeof" for the record's size
    // Worked out by the compiler from the declarations in filter_record.h, so it follows the
    // target and its packing, while the two columns below are fixed literals.
    std::size_t actual;
    // Both columns are present in every build but only one is compared, so an edit to abi32 is
    // checked only by compiling for 32 bits, and one to abi64 only by compiling for 64.
    std::size_t abi32, abi64;
};

// A macro because a member's name cannot be passed to a function: the same token becomes the
// printed text and the offsetof operand. A renamed or misspelled member therefore stops the build
// instead of leaving a stale row.
#define ORBIVANE_AT(record, field, a32, a64) \
    { #record, #field, offsetof(hostapi::record, field), a32, a64 }
// The size row covers what offsets cannot show, such as padding at the end or a member added after
// the last one listed.
#define ORBIVANE_SIZE(record, a32, a64) \
    { #record, "sizeof", sizeof(hostapi::record), a32, a64 }

// The array takes its length from the rows, so one can be added without keeping a count. A member
// without a row is covered only through the offsets listed after it and the record's size. The
// 64-bit column expects tight packing: abortProc starts at 4 and progressProc at 12, so the 8
// bytes between them begin at an offset that is not a multiple of 8. The 32-bit column has 4 and 8
// for the same pair.
inline constexpr auto kLayoutRows = std::to_array<LayoutRow>({
    ORBIVANE_AT(FilterRecord, serialNumber, 0, 0),
    ORBIVANE_AT(FilterRecord, abortProc, 4, 4),
    ORBIVANE_AT(FilterRecord, progressProc, 8, 12),
    ORBIVANE_AT(FilterRecord, parameters, 12, 20),
    ORBIVANE_AT(FilterRecord, imageSize, 16, 28),
    ORBIVANE_AT(FilterRecord, planes, 20, 32),
    ORBIVANE_AT(FilterRecord, filterRect, 22, 34),
    ORBIVANE_AT(FilterRecord, background, 30, 42),
    ORBIVANE_AT(FilterRecord, foreground, 36, 48),
    ORBIVANE_AT(FilterRecord, maxSpace, 44, 56),
    ORBIVANE_AT(FilterRecord, bufferSpace, 48, 60),
    ORBIVANE_AT(FilterRecord, inRect, 52, 64),
    ORBIVANE_AT(FilterRecord, inLoPlane, 60, 72),
    ORBIVANE_AT(FilterRecord, outRect, 64, 76),
    ORBIVANE_AT(FilterRecord, outHiPlane, 74, 86),
    ORBIVANE_AT(FilterRecord, inData, 76, 88),
    ORBIVANE_AT(FilterRecord, inRowBytes, 80, 96),
    ORBIVANE_AT(FilterRecord, outData, 84, 100),
    ORBIVANE_AT(FilterRecord, outRowBytes, 88, 108),
    ORBIVANE_AT(FilterRecord, isFloating, 92, 112),
    ORBIVANE_AT(FilterRecord, autoMask, 94, 114),
    ORBIVANE_AT(FilterRecord, maskRect, 96, 116),
    ORBIVANE_AT(FilterRecord, maskData, 104, 124),
    ORBIVANE_AT(FilterRecord, maskRowBytes, 108, 132),
    ORBIVANE_AT(FilterRecord, backColor, 112, 136),
    ORBIVANE_AT(FilterRecord, foreColor, 116, 140),
    ORBIVANE_AT(FilterRecord, hostSig, 120, 144),
    ORBIVANE_AT(FilterRecord, hostProcs, 124, 148),
    ORBIVANE_AT(FilterRecord, imageMode, 128, 156),
    ORBIVANE_AT(FilterRecord, imageHRes, 132, 160),
    ORBIVANE_AT(FilterRecord, floatCoord, 140, 168),
    ORBIVANE_AT(FilterRecord, wholeSize, 144, 172),
    ORBIVANE_AT(FilterRecord, monitor, 148, 176),
    ORBIVANE_AT(FilterRecord, platformData, 188, 216),
    ORBIVANE_AT(FilterRecord, bufferProcs, 192, 224),
    ORBIVANE_AT(FilterRecord, processEvent, 200, 240),
    ORBIVANE_AT(FilterRecord, displayPixels, 204, 248),
    ORBIVANE_AT(FilterRecord, handleProcs, 208, 256),
    ORBIVANE_AT(FilterRecord, supportsDummyChannels, 212, 264),
    ORBIVANE_AT(FilterRecord, wantLayout, 214, 266),
    ORBIVANE_AT(FilterRecord, filterCase, 216, 268),
    ORBIVANE_AT(FilterRecord, dummyPlaneValue, 218, 270),
    ORBIVANE_AT(FilterRecord, premiereHook, 220, 272),
    ORBIVANE_AT(FilterRecord, advanceState, 224, 280),
    ORBIVANE_AT(FilterRecord, supportsAbsolute, 228, 288),
    ORBIVANE_AT(FilterRecord, getPropertyObsolete, 232, 292),
    ORBIVANE_AT(FilterRecord, cannotUndo, 236, 300),
    ORBIVANE_AT(FilterRecord, inputPadding, 238, 302),
    ORBIVANE_AT(FilterRecord, maskPadding, 242, 306),
    ORBIVANE_AT(FilterRecord, samplingSupport, 244, 308),
    ORBIVANE_AT(FilterRecord, inputRate, 248, 312),
    ORBIVANE_AT(FilterRecord, maskRate, 252, 316),
    ORBIVANE_AT(FilterRecord, colorServices, 256, 320),
    ORBIVANE_AT(FilterRecord, inLayerPlanes, 260, 328),
    ORBIVANE_AT(FilterRecord, inNonLayerPlanes, 268, 336),
    ORBIVANE_AT(FilterRecord, outLayerPlanes, 270, 338),
    ORBIVANE_AT(FilterRecord, absNonLayerPlanes, 288, 356),
    ORBIVANE_AT(FilterRecord, inPreDummyPlanes, 290, 358),
    ORBIVANE_AT(FilterRecord, outPostDummyPlanes, 296, 364),
    ORBIVANE_AT(FilterRecord, inColumnBytes, 300, 368),
    ORBIVANE_AT(FilterRecord, outPlaneBytes, 312, 380),
    ORBIVANE_AT(FilterRecord, imageServicesProcs, 316, 384),
    ORBIVANE_AT(FilterRecord, propertyProcs, 320, 392),
    ORBIVANE_AT(FilterRecord, inTileHeight, 324, 400),
    ORBIVANE_AT(FilterRecord, inTileOrigin, 328, 404),
    ORBIVANE_AT(FilterRecord, maskTileOrigin, 352, 428),
    ORBIVANE_AT(FilterRecord, descriptorParameters, 356, 432),
    ORBIVANE_AT(FilterRecord, errorString, 360, 440),
    ORBIVANE_AT(FilterRecord, documentInfo, 368, 456),
    ORBIVANE_AT(FilterRecord, sSPBasic, 372, 464),
    ORBIVANE_AT(FilterRecord, plugInRef, 376, 472),
    ORBIVANE_AT(FilterRecord, depth, 380, 480),
    ORBIVANE_AT(FilterRecord, iCCprofileData, 384, 484),
    ORBIVANE_AT(FilterRecord, iCCprofileSize, 388, 492),
    ORBIVANE_AT(FilterRecord, hasImageScrap, 396, 500),
    ORBIVANE_AT(FilterRecord, bigDocumentData, 400, 504),
    ORBIVANE_SIZE(FilterRecord, 404, 512),

    ORBIVANE_AT(ColorServicesInfo, resultInGamut, 11, 11),
    ORBIVANE_AT(ColorServicesInfo, reservedSourceSpaceInfo, 12, 16),
    ORBIVANE_AT(ColorServicesInfo, colorComponents, 20, 32),
    ORBIVANE_AT(ColorServicesInfo, selectorParameter, 32, 48),
    ORBIVANE_SIZE(ColorServicesInfo, 36, 56),

    ORBIVANE_AT(PSPixelMap, bounds, 4, 4),
    ORBIVANE_AT(PSPixelMap, planeBytes, 32, 32),
    ORBIVANE_AT(PSPixelMap, baseAddr, 36, 40),
    ORBIVANE_AT(PSPixelMap, mat, 40, 48),
    ORBIVANE_AT(PSPixelMap, masks, 44, 56),
    ORBIVANE_AT(PSPixelMap, maskPhaseRow, 48, 64),
    ORBIVANE_AT(PSPixelMap, maskPhaseCol, 52, 68),
    ORBIVANE_SIZE(PSPixelMap, 56, 72),

    ORBIVANE_AT(AboutRecord, sSPBasic, 4, 8),
    ORBIVANE_AT(AboutRecord, plugInRef, 8, 16),
    ORBIVANE_AT(AboutRecord, reserved, 12, 24),

    ORBIVANE_AT(BigDocumentData, imageSize32, 4, 4),
    ORBIVANE_AT(BigDocumentData, filterRect32, 12, 12),
    ORBIVANE_AT(BigDocumentData, wholeSize32, 84, 84),
    ORBIVANE_SIZE(BigDocumentData, 92, 92),

    ORBIVANE_AT(HandleProcs, newProc, 4, 8),
    ORBIVANE_AT(HandleProcs, disposeRegularHandleProc, 32, 64),
    ORBIVANE_SIZE(HandleProcs, 36, 72),

    ORBIVANE_AT(PIDescriptorParameters, recordInfo, 4, 4),
    ORBIVANE_AT(PIDescriptorParameters, descriptor, 8, 8),
    ORBIVANE_AT(PIDescriptorParameters, readDescriptorProcs, 16, 24),
    ORBIVANE_SIZE(PIDescriptorParameters, 20, 32),

    ORBIVANE_AT(ReadDescriptorProcs, openReadDescriptorProc, 4, 8),
    ORBIVANE_AT(ReadDescriptorProcs, getEnumeratedProc, 40, 80),
    ORBIVANE_SIZE(ReadDescriptorProcs, 76, 152),
    ORBIVANE_AT(WriteDescriptorProcs, putEnumeratedProc, 36, 72),
    ORBIVANE_SIZE(WriteDescriptorProcs, 68, 136),
});

#undef ORBIVANE_AT
#undef ORBIVANE_SIZE

// Any pointer size other than 4 takes the 64-bit column. For FilterRecord.depth this gives 380 in
// a 32-bit build and 480 in a 64-bit one.
constexpr std::size_t PublicOffset(const LayoutRow& row) { return sizeof(void*) == 4 ? row.abi32 : row.abi64; }

// Builds no strings, so it can run inside a static_assert; zero means that every row matches.
constexpr int LayoutMismatchCount() {
    int n = 0;
    // The comparison binds tighter than the conditional, and += applies last, so a differing row
    // adds 1 and a matching one adds 0.
    for (const LayoutRow& row : kLayoutRows) n += row.actual != PublicOffset(row) ? 1 : 0;
    return n;
}

// One line per row that differs from this build's column ("FilterRecord.depth at 476, public 480").
inline std::vector<std::string> LayoutMismatches() {
    // Stays empty when all rows match, which is what the check program turns into exit code 0.
    // Lines keep the order of the table.
    std::vector<std::string> out;
    for (const LayoutRow& row : kLayoutRows) {
        const std::size_t expected = PublicOffset(row);
        if (row.actual != expected)
            out.push_back(std::string(row.record) + "." + row.field + " at " + std::to_string(row.actual) +
                          ", public " + std::to_string(expected));
    }
    return out;
}

}  // namespace orbivane::layout
