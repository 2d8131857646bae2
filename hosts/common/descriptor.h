// The host's scripting descriptors: an ordered list of key/value items kept in
// a host handle, with the read and write procedure tables a plug-in uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/descriptor_procs.h"

namespace orbivane::host {

struct DescriptorItem {
    hostapi::DescriptorKeyID key = 0;
    hostapi::DescType type = 0;      // kTypeInteger, kTypeFloat, kTypeBoolean or kTypeEnumerated
    hostapi::DescType enumType = 0;  // for enumerated values
    std::int64_t integer = 0;        // integer, boolean and enumeration values
    double number = 0.0;             // float values
};

// The host's descriptor parameters block: version 0 tables with every entry.
class DescriptorHost {
public:
    DescriptorHost();
    hostapi::PIDescriptorParameters* Parameters() { return &parameters_; }

    void SetPlayMode(std::int16_t playInfo) { parameters_.playInfo = playInfo; }
    // Replaces the descriptor handed to the plug-in (an empty list gives none).
    void SetDescriptor(const std::vector<DescriptorItem>& items, bool present);
    // The descriptor the plug-in returned at finish, if any.
    bool Returned(std::vector<DescriptorItem>& items) const;
    ~DescriptorHost();

private:
    hostapi::PIDescriptorParameters parameters_{};
    hostapi::ReadDescriptorProcs read_{};
    hostapi::WriteDescriptorProcs write_{};
};

// Items as bytes (20 per item, in this machine's byte order) and back; a
// trailing partial item is ignored.
std::vector<char> EncodeDescriptorItems(const std::vector<DescriptorItem>& items);
std::vector<DescriptorItem> DecodeDescriptorItems(const char* bytes, std::size_t size);

// A descriptor handle's items (serialised in the handle's bytes).
hostapi::Handle NewDescriptorHandle(const std::vector<DescriptorItem>& items);
std::vector<DescriptorItem> DescriptorItems(hostapi::Handle handle);

}  // namespace orbivane::host
