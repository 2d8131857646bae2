/*
 * Writes a layered Photoshop document in one forward pass, holding one rendered layer at a time
 * plus the first layer for the merged image. Everything up to the layer records is built in memory
 * with placeholder lengths, then each layer is rendered, split into planes and appended. The
 * lengths are known only after that, so their offsets are remembered and patched at the end,
 * before the temporary file is committed. The channel order in the records and in the pixel loop
 * must agree, since lengths are matched by position.
 */
#include "export/psd_writer.h"

#include <cerrno>
#include <cstring>

#include "base/atomic_file.h"
#include "export/big_endian_bytes.h"
#include "export/iptc_record.h"
#include "export/pack_bits.h"
#include "settings/maker.h"
#include "settings/output_modes.h"
#include "settings/sixteen_bit_units.h"

namespace orbivane {
namespace {

// Appends to the temporary file, counting bytes and remembering the first failure. After a failure
// nothing more is written, so callers may ignore single results and ask Ok() at the end. Patch
// leaves the count alone, because it overwrites bytes already counted.
class Output {
public:
    explicit Output(TemporaryFile& file) : file_(file) {}
    bool Put(const std::vector<std::uint8_t>& bytes) { return Put(bytes.data(), bytes.size()); }
    bool Put(const void* data, std::size_t size) {
        // Counted even when the write fails; offsets taken from the count matter only while Ok()
        // holds.
        written_ += size;
        return ok_ = ok_ && file_.Write(data, size);
    }
    // Writes a length field, written earlier as a placeholder, at its offset.
    bool Patch(std::uint64_t at, std::uint32_t value) {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                       static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        return ok_ = ok_ && file_.WriteAt(at, bytes, 4);
    }
    bool Ok() const { return ok_; }
    std::uint64_t Written() const { return written_; }

private:
    // Held by reference: the file must outlive this object, and committing it stays with the
    // caller.
    TemporaryFile& file_;
    std::uint64_t written_ = 0;
    bool ok_ = true;
};

// One plane's rows PackBits-compressed: the row byte counts (two bytes each),
// then the rows.
struct PackedPlane {
    std::vector<std::uint8_t> counts, data;
};

// One image resource block. The length field holds the data's own size, without the padding byte:
// 9 bytes of data give a length of 9 and a block of 12 + 9 + 1 = 22 bytes.
std::vector<std::uint8_t> Resource(std::uint32_t id, const std::vector<std::uint8_t>& data) {
    BigEndianBytes r;
    r.Text("8BIM");
    r.U16(id);
    r.U16(0);  // empty name, padded
    r.U32(static_cast<std::uint32_t>(data.size()));
    r.Append(data);
    r.PadTo(2);
    return r.bytes;
}

std::vector<std::uint8_t> ImageResources(const PsdJob& job) {
    BigEndianBytes all;
    all.Append(Resource(1001, std::vector<std::uint8_t>(120, 0)));
    BigEndianBytes resolution;
    for (int axis = 0; axis < 2; ++axis) {
        resolution.U32(72u << 16);  // 72.0 as 16.16
        resolution.U16(1);          // pixels per inch
        resolution.U16(1);          // inches
    }
    all.Append(Resource(1005, resolution.bytes));
    std::vector<std::uint8_t> flags(9, 0);
    flags[8] = 1;
    all.Append(Resource(1011, flags));
    BigEndianBytes transfer;
    // Four curves of 28 bytes each: 13 points of two bytes, then the override flag. Only the first
    // and last points are set, 0 and 1000; 0xFFFF reads as -1, an unused point, so each curve is a
    // straight line.
    for (int curve = 0; curve < 4; ++curve) {
        transfer.U16(0);
        for (int i = 0; i < 11; ++i) transfer.U16(0xFFFF);
        transfer.U16(1000);
        transfer.U16(0);  // override
    }
    all.Append(Resource(1016, transfer.bytes));
    BigEndianBytes url;
    url.U32(static_cast<std::uint32_t>(std::strlen(kMakerWebAddress)));
    url.Text(kMakerWebAddress);
    all.Append(Resource(1035, url.bytes));
    if (!job.iccProfile.empty()) all.Append(Resource(1039, job.iccProfile));
    IptcFacts facts;
    facts.source = kMakerWebAddress;
    // An empty date is replaced when the export runs, so two exports of one job can differ here.
    facts.dateCreated = job.dateCreated.empty() ? UtcDateStamp() : job.dateCreated;
    facts.extraKeywords = RenderKeywords(job.realClouds, job.outputMode, job.bytesPerChannel * 8);
    all.Append(Resource(1028, BuildIptcRecord(facts)));
    if (job.bytesPerChannel == 4) all.Append(Resource(1069, std::vector<std::uint8_t>{0, 0}));  // no selected layers
    return all.bytes;
}

// The toning defaults a 32-bit document carries as its colour mode data.
std::vector<std::uint8_t> HdrToningBlock() {
    BigEndianBytes b;
    b.U16(1);  // version
    const char* name = "Default";
    b.U32(static_cast<std::uint32_t>(std::strlen(name)));
    for (const char* c = name; *c; ++c) b.U16(static_cast<unsigned char>(*c));  // UTF-16
    b.F32(0.0f);                                                                // exposure
    b.F32(1.0f);                                                                // gamma
    b.U16(0);                                                                   // method
    // The fields above take 2 + 4 + 14 + 4 + 4 + 2 = 30 bytes, so 44 zeros follow. A longer name
    // must keep the sum within 74, or the unsigned subtraction wraps.
    b.Zeros(74 - b.Size());
    return b.bytes;
}

// The layer records; the offset of every channel's length field (in layer
// order, four a layer) goes to lengthAt. Raw channels (32-bit) have their
// lengths; compressed ones get them once written.
std::vector<std::uint8_t> LayerRecords(const PsdJob& job, std::vector<std::size_t>& lengthAt) {
    BigEndianBytes r;
    r.U16(kPsdLayerCount);
    // Two bytes of compression code, then the raw samples. Even 30000 x 30000 floats,
    // 3,600,000,002 bytes, fit the 32-bit field.
    const std::uint32_t channelLength = 2u + static_cast<std::uint32_t>(job.width) *
                                                 static_cast<std::uint32_t>(job.height) *
                                                 static_cast<std::uint32_t>(job.bytesPerChannel);
    for (int index = 1; index <= kPsdLayerCount; ++index) {
        // The layer's rectangle as top, left, bottom and right: each layer covers the whole
        // document.
        r.U32(0);
        r.U32(0);
        r.U32(static_cast<std::uint32_t>(job.height));
        r.U32(static_cast<std::uint32_t>(job.width));
        r.U16(4);
        // Transparency (-1, stored as 0xFFFF) comes first, then red, green and blue. The loop that
        // writes the channels must keep this order.
        for (const int id : {-1, 0, 1, 2}) {
            r.U16(static_cast<std::uint16_t>(id));
            // The offset counts from the start of the records; WritePsd adds their place in the
            // file.
            lengthAt.push_back(r.Size());
            r.U32(channelLength);
        }
        r.Text("8BIMnorm");
        r.U8(255);                                     // opacity
        r.U8(0);                                       // clipping
        r.U8(job.bytesPerChannel == 4 ? 0x08 : 0x28);  // flags
        r.U8(0);                                       // filler
        BigEndianBytes extra;
        extra.U32(0);   // no layer mask
        extra.U32(40);  // blending ranges: grey and four channels, all 0..255 both ways
        // Ten words of 4 bytes make the 40 announced above: a source and a destination range for
        // grey and for each of the four channels.
        for (int i = 0; i < 10; ++i) extra.U32(0x0000FFFFu);
        const std::string name = PsdLayerName(index);
        // The name is stored after one length byte, so it must stay under 256 bytes. Length byte
        // and text together are padded to a multiple of 4: "a layer" takes 1 + 7 = 8 bytes and
        // needs none.
        BigEndianBytes pascal;
        pascal.U8(static_cast<std::uint32_t>(name.size()));
        pascal.Text(name);
        pascal.PadTo(4);
        extra.Append(pascal.bytes);
        r.U32(static_cast<std::uint32_t>(extra.Size()));
        r.Append(extra.bytes);
    }
    return r.bytes;
}

// One plane of interleaved RGBA pixels in the file's form: 8-bit samples as they
// are, 16-bit ones scaled to 0..65535, floats as IEEE big-endian.
void PlaneBytes(const std::vector<std::uint8_t>& pixels, const PsdJob& job, int plane, std::int32_t y,
                std::vector<std::uint8_t>& row) {
    // The row buffer is resized, not appended to, so one vector serves all rows. The caller must
    // have checked that pixels holds the full width x height x 4 samples, as nothing is checked
    // here.
    const int b = job.bytesPerChannel;
    const std::size_t width = static_cast<std::size_t>(job.width);
    row.resize(width * static_cast<std::size_t>(b));
    const std::uint8_t* source = pixels.data() + static_cast<std::size_t>(y) * width * 4u * static_cast<std::size_t>(b);
    for (std::size_t x = 0; x < width; ++x) {
        // With 2 bytes a channel, plane 3 of pixel 1 starts (1 * 4 + 3) * 2 = 14 bytes into the
        // row.
        const std::uint8_t* sample = source + (x * 4u + static_cast<std::size_t>(plane)) * static_cast<std::size_t>(b);
        std::uint8_t* out = row.data() + x * static_cast<std::size_t>(b);
        if (b == 1) {
            out[0] = sample[0];
        } else if (b == 2) {
            std::uint16_t v;
            // Copied out, since the byte buffer need not be aligned for a wider type.
            std::memcpy(&v, sample, 2);
            v = To65535(v);
            out[0] = static_cast<std::uint8_t>(v >> 8);
            out[1] = static_cast<std::uint8_t>(v & 255u);
        } else {
            std::uint32_t v;
            // The float's bits are moved as an integer, so no value changes: 1.0 is 0x3F800000 and
            // is written as 3F 80 00 00.
            std::memcpy(&v, sample, 4);
            for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
        }
    }
}

}  // namespace

// Searches the mode table for the entry that claims this layer number. The test for 1 or more
// keeps an index of 0 or below from matching any entry; an index without a match gives 0.
std::int32_t PsdLayerMode(int index) {
    for (const OutputModeInfo& info : kOutputModes)
        if (index >= 1 && info.psdLayer == index) return info.number();
    return 0;
}

std::string PsdLayerName(int index) {
    const OutputModeInfo* mode = FindOutputMode(PsdLayerMode(index));
    return mode != nullptr ? mode->name : "a layer";
}

bool WritePsd(const std::string& path, const PsdJob& job, const PsdLayerRenderer& render, const PsdProgress& progress,
              std::string& error) {
    const int b = job.bytesPerChannel;
    // Checked before anything else, because the size sums and unsigned casts that follow rely on
    // positive, bounded sides.
    if (job.width <= 0 || job.height <= 0 || job.width > kPsdMostSide || job.height > kPsdMostSide ||
        (b != 1 && b != 2 && b != 4)) {
        error = path + ": a layered document holds 1 to " + std::to_string(kPsdMostSide) +
                " pixels a side at 8, 16 or "
                "32 bits, not " +
                std::to_string(job.width) + "x" + std::to_string(job.height);
        return false;
    }
    // Widened before multiplying: the largest plane, 3.6 billion bytes, does not fit a 32-bit
    // signed integer.
    const std::uint64_t planeBytes =
        static_cast<std::uint64_t>(job.width) * static_cast<std::uint64_t>(job.height) * static_cast<std::uint64_t>(b);
    // 8 and 16-bit channels are PackBits-compressed row by row; 32-bit ones stay raw.
    const bool packed = b != 4;
    std::vector<std::size_t> lengthAt;
    const std::vector<std::uint8_t> records = LayerRecords(job, lengthAt);
    // The most a channel can take: its rows, PackBits' worst case of a byte in 128 more, and the row counts.
    const std::uint64_t rowCount = static_cast<std::uint64_t>(job.height);
    // The 3 bytes a row are its two-byte count and one for rounding up the row's share of
    // overhead. A 1000 x 1000 layer at 8 bits can take 2 + 1000000 + 7812 + 3000 = 1010814 bytes a
    // channel.
    const std::uint64_t mostChannel = 2u + planeBytes + (packed ? planeBytes / 128u + 3u * rowCount : 0u);
    const std::uint64_t mostLayerInfo = records.size() + kPsdLayerCount * 4u * mostChannel;
    // The section's length fields are 32 bits wide, and the 64 leaves room for the small blocks
    // and padding around the layers. At 8 bits, 10000 x 10000 is refused: 44 channels of up to
    // 100811252 bytes pass 4294967295. Testing the worst case here refuses the job before any
    // layer is rendered or file created.
    if (mostLayerInfo + 64u > 0xFFFFFFFFull) {
        error = path + ": " + std::to_string(job.width) + "x" + std::to_string(job.height) +
                " layers are more than a layered document of this kind holds";
        return false;
    }

    TemporaryFile file;
    if (!file.CreateBeside(path, error)) return false;
    Output out(file);
    BigEndianBytes head;
    head.Text("8BPS");
    head.U16(1);
    head.Zeros(6);
    // The merged image's channel count, not the layers'; it must equal mergedPlanes below.
    head.U16(b == 2 ? 4 : 3);
    head.U32(static_cast<std::uint32_t>(job.height));
    head.U32(static_cast<std::uint32_t>(job.width));
    head.U16(static_cast<std::uint32_t>(8 * b));
    head.U16(3);  // RGB
    const std::vector<std::uint8_t> colourMode = b == 4 ? HdrToningBlock() : std::vector<std::uint8_t>{};
    head.U32(static_cast<std::uint32_t>(colourMode.size()));
    head.Append(colourMode);
    const std::vector<std::uint8_t> resources = ImageResources(job);
    head.U32(static_cast<std::uint32_t>(resources.size()));
    head.Append(resources);
    // The section's and the layer information's lengths are written once the channels are.
    const std::size_t sectionAt = head.Size();
    head.U32(0);
    std::size_t layerInfoAt = 0;
    // At 8 bits the layers sit directly in the layer section. Deeper documents leave that place
    // empty and carry them in a tagged block, whose length is the field patched later.
    if (b == 1) {
        layerInfoAt = head.Size();
        head.U32(0);
    } else {
        head.U32(0);  // the layers live in the tagged block below
        head.U32(0);  // global layer mask
        head.Text(b == 2 ? "8BIMMt16" : "8BIMMt32");
        head.U32(0);
        head.Text(b == 2 ? "8BIMLr16" : "8BIMLr32");
        layerInfoAt = head.Size();
        head.U32(0);
    }
    const std::size_t recordsAt = head.Size();
    head.Append(records);
    out.Put(head.bytes);

    // A plane's rows in the file's form, compressed when the depth is.
    std::vector<std::uint8_t> row;
    const std::size_t rows = static_cast<std::size_t>(job.height);
    const auto planeOf = [&](const std::vector<std::uint8_t>& pixels, int plane, PackedPlane& to) {
        to.counts.clear();
        to.data.clear();
        for (std::size_t y = 0; y < rows; ++y) {
            PlaneBytes(pixels, job, plane, static_cast<std::int32_t>(y), row);
            if (!packed) {
                to.data.insert(to.data.end(), row.begin(), row.end());
                continue;
            }
            const std::size_t before = to.data.size();
            PackBits(row.data(), row.size(), to.data);
            const std::size_t count = to.data.size() - before;
            // Two bytes are enough for a row: the longest, 30000 samples of 2 bytes, packs to at
            // most 60000 + 469 = 60469 bytes.
            to.counts.push_back(static_cast<std::uint8_t>(count >> 8));
            to.counts.push_back(static_cast<std::uint8_t>(count & 255u));
        }
    };

    // The composite: the first layer's colour, kept while the others render.
    std::vector<std::uint8_t> pixels, composite;
    std::vector<std::uint32_t> channelLengths;
    PackedPlane plane;
    for (int index = 1; index <= kPsdLayerCount && out.Ok(); ++index) {
        if (!render(index, PsdLayerMode(index), pixels, error)) return false;
        // PlaneBytes reads without bounds checks, so a renderer that returns another size must be
        // stopped here.
        if (pixels.size() != planeBytes * 4u) {
            error = path + ": layer " + PsdLayerName(index) + " came back the wrong size";
            return false;
        }
        // Plane 3 is the transparency that the records list first as -1.
        for (const int channel : {3, 0, 1, 2}) {
            planeOf(pixels, channel, plane);
            const std::uint8_t compression[2] = {0, packed ? std::uint8_t{1} : std::uint8_t{0}};
            out.Put(compression, 2);
            out.Put(plane.counts);
            out.Put(plane.data);
            // The length covers the two compression bytes as well as the row counts and data. Raw
            // planes have no counts, so theirs comes out equal to the one already in the records.
            channelLengths.push_back(static_cast<std::uint32_t>(2u + plane.counts.size() + plane.data.size()));
            // Transparency is step 1 of a layer and the colours are steps 2 to 4. Layer 2's red
            // gives (4 + 2) * 100 / 44 = 13, and the last channel gives 100.
            const int done =
                static_cast<int>(((index - 1) * 4 + (channel == 3 ? 1 : channel + 2)) * 100 / (kPsdLayerCount * 4));
            if (progress && !progress(done)) {
                error = path + ": export cancelled";
                return false;
            }
        }
        // Swapped instead of copied, once the layer's channels are written; the next render fills
        // pixels anew.
        if (index == 1) composite.swap(pixels);
    }
    const std::uint64_t layerInfo = out.Written() - recordsAt;
    // The length is rounded up to 2 in the 8-bit form and to 4 in a tagged block, and the padding
    // counts as part of it. For 13 bytes that is 14 or 16.
    const std::uint64_t layerInfoEven = layerInfo + (layerInfo & 1u);
    const std::uint64_t layerInfoFour = (layerInfo + 3u) & ~std::uint64_t{3};
    BigEndianBytes tail;
    if (b == 1) {
        tail.Zeros(static_cast<std::size_t>(layerInfoEven - layerInfo));
        tail.U32(0);  // global layer mask
    } else {
        tail.Zeros(static_cast<std::size_t>(layerInfoFour - layerInfo));
        if (b == 4) {
            tail.Text("8BIMLMsk");
            // Six two-byte fields and two single bytes make 14; the two zeros after them pad the
            // block to 16 and are not counted.
            tail.U32(14);
            tail.U16(0);  // colour space
            tail.U16(0xFFFF);
            tail.U16(0);
            tail.U16(0);
            tail.U16(0);
            tail.U16(50);  // opacity
            tail.U8(0x80);
            tail.U8(0);
            tail.Zeros(2);
            tail.Text("8BIMPat3");
            tail.U32(0);
        }
    }
    // Counts from just after the length field to the end of the tail so far. It must be taken
    // before the merged image's compression code joins the tail, as that belongs to the next
    // section.
    const std::uint64_t section = out.Written() + tail.Size() - (sectionAt + 4u);
    // The merged image: every plane's row counts first, then every plane's rows.
    tail.U16(packed ? 1 : 0);
    out.Put(tail.bytes);
    // Only 16-bit documents carry the first layer's transparency into the merged image.
    const int mergedPlanes = b == 2 ? 4 : 3;
    std::vector<PackedPlane> merged(static_cast<std::size_t>(mergedPlanes));
    for (int channel = 0; channel < mergedPlanes; ++channel)
        planeOf(composite, channel, merged[static_cast<std::size_t>(channel)]);
    for (const PackedPlane& m : merged) out.Put(m.counts);
    for (const PackedPlane& m : merged) out.Put(m.data);

    // Entry i of both lists is the same channel, because records and pixels were written in one
    // order.
    for (std::size_t i = 0; i < channelLengths.size(); ++i) out.Patch(recordsAt + lengthAt[i], channelLengths[i]);
    out.Patch(layerInfoAt, static_cast<std::uint32_t>(b == 1 ? layerInfoEven : layerInfoFour));
    out.Patch(sectionAt, static_cast<std::uint32_t>(section));
    if (!out.Ok()) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // The answer is not looked at: the last chance to cancel is after the last layer channel.
    if (progress) progress(100);
    return file.Commit(path, error);
}

}  // namespace orbivane
