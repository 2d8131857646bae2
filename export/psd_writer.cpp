#include "export/psd_writer.h"

#include <cerrno>
#include <cstring>

#include "base/atomic_file.h"
#include "export/big_endian_bytes.h"
#include "export/iptc_record.h"
#include "settings/maker.h"
#include "settings/output_modes.h"
#include "settings/sixteen_bit_units.h"

namespace orbivane {
namespace {

class Output {
public:
    explicit Output(TemporaryFile& file) : file_(file) {}
    bool Put(const std::vector<std::uint8_t>& bytes) { return Put(bytes.data(), bytes.size()); }
    bool Put(const void* data, std::size_t size) { return ok_ = ok_ && file_.Write(data, size); }
    bool Ok() const { return ok_; }

private:
    TemporaryFile& file_;
    bool ok_ = true;
};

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
    b.Zeros(74 - b.Size());
    return b.bytes;
}

std::vector<std::uint8_t> LayerRecords(const PsdJob& job) {
    BigEndianBytes r;
    r.U16(kPsdLayerCount);
    const std::uint32_t channelLength = 2u + static_cast<std::uint32_t>(job.width) *
                                                 static_cast<std::uint32_t>(job.height) *
                                                 static_cast<std::uint32_t>(job.bytesPerChannel);
    for (int index = 1; index <= kPsdLayerCount; ++index) {
        r.U32(0);
        r.U32(0);
        r.U32(static_cast<std::uint32_t>(job.height));
        r.U32(static_cast<std::uint32_t>(job.width));
        r.U16(4);
        for (const int id : {-1, 0, 1, 2}) {
            r.U16(static_cast<std::uint16_t>(id));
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
        for (int i = 0; i < 10; ++i) extra.U32(0x0000FFFFu);
        const std::string name = PsdLayerName(index);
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
    const int b = job.bytesPerChannel;
    const std::size_t width = static_cast<std::size_t>(job.width);
    row.resize(width * static_cast<std::size_t>(b));
    const std::uint8_t* source = pixels.data() + static_cast<std::size_t>(y) * width * 4u * static_cast<std::size_t>(b);
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* sample = source + (x * 4u + static_cast<std::size_t>(plane)) * static_cast<std::size_t>(b);
        std::uint8_t* out = row.data() + x * static_cast<std::size_t>(b);
        if (b == 1) {
            out[0] = sample[0];
        } else if (b == 2) {
            std::uint16_t v;
            std::memcpy(&v, sample, 2);
            v = To65535(v);
            out[0] = static_cast<std::uint8_t>(v >> 8);
            out[1] = static_cast<std::uint8_t>(v & 255u);
        } else {
            std::uint32_t v;
            std::memcpy(&v, sample, 4);
            for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
        }
    }
}

}  // namespace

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
    if (job.width <= 0 || job.height <= 0 || job.width > kPsdMostSide || job.height > kPsdMostSide ||
        (b != 1 && b != 2 && b != 4)) {
        error = path + ": a layered document holds 1 to " + std::to_string(kPsdMostSide) +
                " pixels a side at 8, 16 or "
                "32 bits, not " +
                std::to_string(job.width) + "x" + std::to_string(job.height);
        return false;
    }
    const std::uint64_t planeBytes =
        static_cast<std::uint64_t>(job.width) * static_cast<std::uint64_t>(job.height) * static_cast<std::uint64_t>(b);
    const std::vector<std::uint8_t> records = LayerRecords(job);
    const std::uint64_t layerInfo = records.size() + kPsdLayerCount * 4u * (2u + planeBytes);
    const std::uint64_t layerInfoEven = layerInfo + (layerInfo & 1u);
    const std::uint64_t layerInfoFour = (layerInfo + 3u) & ~std::uint64_t{3};
    std::uint64_t section = 0;
    if (b == 1) {
        section = 4 + layerInfoEven + 4;  // layer info length and data, global mask length 0
    } else {
        section = 4 + 4 + 12 + 12 + layerInfoFour;  // empty layer info, empty global mask, Mt, Lr header and data
        if (b == 4) section += 12 + 16 + 12;        // LMsk (14 padded to 16) and Pat3
    }
    if (section > 0xFFFFFFFFull || layerInfoFour > 0xFFFFFFFFull) {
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
    head.U32(static_cast<std::uint32_t>(section));
    if (b == 1) {
        head.U32(static_cast<std::uint32_t>(layerInfoEven));
    } else {
        head.U32(0);  // the layers live in the tagged block below
        head.U32(0);  // global layer mask
        head.Text(b == 2 ? "8BIMMt16" : "8BIMMt32");
        head.U32(0);
        head.Text(b == 2 ? "8BIMLr16" : "8BIMLr32");
        head.U32(static_cast<std::uint32_t>(layerInfoFour));
    }
    head.Append(records);
    out.Put(head.bytes);

    // The composite: the first layer's colour, kept while the others render.
    std::vector<std::uint8_t> pixels, composite, row;
    const std::size_t rows = static_cast<std::size_t>(job.height);
    for (int index = 1; index <= kPsdLayerCount && out.Ok(); ++index) {
        if (!render(index, PsdLayerMode(index), pixels, error)) return false;
        if (pixels.size() != planeBytes * 4u) {
            error = path + ": layer " + PsdLayerName(index) + " came back the wrong size";
            return false;
        }
        for (const int plane : {3, 0, 1, 2}) {
            const std::uint8_t none[2] = {0, 0};
            out.Put(none, 2);
            for (std::size_t y = 0; y < rows && out.Ok(); ++y) {
                PlaneBytes(pixels, job, plane, static_cast<std::int32_t>(y), row);
                out.Put(row);
            }
            const int done =
                static_cast<int>(((index - 1) * 4 + (plane == 3 ? 1 : plane + 2)) * 100 / (kPsdLayerCount * 4));
            if (progress && !progress(done)) {
                error = path + ": export cancelled";
                return false;
            }
        }
        if (index == 1) composite.swap(pixels);
    }
    BigEndianBytes tail;
    if (b == 1) {
        tail.Zeros(layerInfoEven - layerInfo);
        tail.U32(0);  // global layer mask
    } else {
        tail.Zeros(layerInfoFour - layerInfo);
        if (b == 4) {
            tail.Text("8BIMLMsk");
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
    tail.U16(0);  // merged image: raw
    out.Put(tail.bytes);
    const int mergedPlanes = b == 2 ? 4 : 3;
    for (int plane = 0; plane < mergedPlanes && out.Ok(); ++plane) {
        for (std::size_t y = 0; y < rows && out.Ok(); ++y) {
            PlaneBytes(composite, job, plane, static_cast<std::int32_t>(y), row);
            out.Put(row);
        }
    }
    if (!out.Ok()) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (progress) progress(100);
    return file.Commit(path, error);
}

}  // namespace orbivane
