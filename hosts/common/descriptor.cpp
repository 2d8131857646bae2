/*
 * Gives a plug-in its scripting parameters and takes back the ones it records, both as a list of
 * items serialised into a host handle. For reading, OpenRead decodes the handle into a token,
 * GetKey steps through the items and the other getters convert the item it last reached. For
 * writing, OpenWrite starts an empty token, the Put functions append to it and CloseWrite turns it
 * into a new handle. DescriptorHost owns the procedure tables and the handle in the parameter
 * block, which SetDescriptor fills and Returned decodes.
 */
#include "hosts/common/descriptor.h"

#include <cstring>

#include "hosts/common/host_handles.h"

struct hostapi::ReadDescriptorToken {
    std::vector<orbivane::host::DescriptorItem> items;
    std::size_t next = 0;  // index of the item after the current one
};
// Items gather here in the order they were put; nothing is serialised until CloseWrite.
struct hostapi::WriteDescriptorToken {
    std::vector<orbivane::host::DescriptorItem> items;
};

namespace orbivane::host {
namespace {

using namespace hostapi;

// The item GetKey last returned, or null before the first GetKey. After that call next is 1 and
// item 0 is current; when GetKey runs out, next stays put and the last item remains current.
const DescriptorItem* Current(PIReadDescriptor token) {
    if (!token || token->next == 0 || token->next > token->items.size()) return nullptr;
    return &token->items[token->next - 1];
}

// Integers and booleans both live in the integer field; callers turn enumerated items away first.
double AsNumber(const DescriptorItem& item) {
    return item.type == kTypeFloat ? item.number : static_cast<double>(item.integer);
}

// The token holds its own decoded copy, so reading does not go back to the handle. The list of
// wanted keys is ignored: every item is offered. Without a descriptor the token is null, which
// GetKey answers with 0 and the value getters with an error.
extern "C" PIReadDescriptor OpenRead(PIDescriptorHandle descriptor, const DescriptorKeyID*) {
    if (!descriptor) return nullptr;
    auto* token = new ReadDescriptorToken();
    token->items = DescriptorItems(descriptor);
    return token;
}
extern "C" OSErr CloseRead(PIReadDescriptor token) {
    delete token;
    return kNoErr;
}
// Moves on to the next item and tells its key and type; 0 means the end. An enumerated item
// reports its enumeration's type, not kTypeEnumerated. Flags may be null, key and type may not.
extern "C" Boolean GetKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, std::int32_t* flags) {
    if (!token || token->next >= token->items.size()) return 0;
    const DescriptorItem& item = token->items[token->next++];
    *key = item.key;
    *type = item.type == kTypeEnumerated ? item.enumType : item.type;
    if (flags) *flags = 0;
    return 1;
}
// Floats are accepted and truncated toward zero, which is why the limits lie one beyond the
// integer range and are themselves excluded: 2147483647.5 still gives 2147483647, while
// 2147483648.0 is refused.
extern "C" OSErr GetInteger(PIReadDescriptor token, std::int32_t* value) {
    const DescriptorItem* item = Current(token);
    if (!item || item->type == kTypeEnumerated) return kErrMissingParameter;
    const double number = item->type == kTypeFloat ? item->number : static_cast<double>(item->integer);
    // A number no 32-bit integer holds (or not a number) is not there as an integer.
    if (!(number > -2147483649.0 && number < 2147483648.0)) return kErrMissingParameter;
    *value = static_cast<std::int32_t>(number);
    return kNoErr;
}
extern "C" OSErr GetFloat(PIReadDescriptor token, double* value) {
    const DescriptorItem* item = Current(token);
    if (!item || item->type == kTypeEnumerated) return kErrMissingParameter;
    *value = AsNumber(*item);
    return kNoErr;
}
// Items keep no unit, so the unit is reported as 0 and the value read as a plain float.
extern "C" OSErr GetUnitFloat(PIReadDescriptor token, DescType* unit, double* value) {
    if (unit) *unit = 0;
    return GetFloat(token, value);
}
// Any number other than zero counts as true, so a float of 0.5 gives 1.
extern "C" OSErr GetBoolean(PIReadDescriptor token, Boolean* value) {
    const DescriptorItem* item = Current(token);
    if (!item || item->type == kTypeEnumerated) return kErrMissingParameter;
    *value = AsNumber(*item) != 0.0 ? 1 : 0;
    return kNoErr;
}
// Only enumerated items qualify; a plain integer is refused although its value sits in the same
// field.
extern "C" OSErr GetEnumerated(PIReadDescriptor token, DescEnum* value) {
    const DescriptorItem* item = Current(token);
    if (!item || item->type != kTypeEnumerated) return kErrMissingParameter;
    *value = static_cast<DescEnum>(item->integer);
    return kNoErr;
}
// The kinds of value a DescriptorItem cannot hold get stubs that refuse, so their table entries
// can still be called.
extern "C" OSErr GetUnsupportedHandle(PIReadDescriptor, Handle*) { return kErrMissingParameter; }
extern "C" OSErr GetUnsupportedType(PIReadDescriptor, DescType*) { return kErrMissingParameter; }
extern "C" OSErr GetUnsupportedReference(PIReadDescriptor, void*) { return kErrMissingParameter; }
extern "C" OSErr GetUnsupportedObject(PIReadDescriptor, DescType*, PIDescriptorHandle*) { return kErrMissingParameter; }
// The count is zeroed even though the call is refused.
extern "C" OSErr GetCount(PIReadDescriptor, std::uint32_t* count) {
    *count = 0;
    return kErrMissingParameter;
}
extern "C" OSErr GetString(PIReadDescriptor, unsigned char*) { return kErrMissingParameter; }
// A value out of range is pinned without an error: 250 with limits 0 and 100 gives 100. One that
// does not fit 32 bits fails in GetInteger before any pinning.
extern "C" OSErr GetPinnedInteger(PIReadDescriptor token, std::int32_t min, std::int32_t max, std::int32_t* value) {
    const OSErr e = GetInteger(token, value);
    if (e == kNoErr) *value = *value < min ? min : (*value > max ? max : *value);
    return e;
}
// The limits come by pointer and are read only once a value was found.
extern "C" OSErr GetPinnedFloat(PIReadDescriptor token, const double* min, const double* max, double* value) {
    const OSErr e = GetFloat(token, value);
    if (e == kNoErr) *value = *value < *min ? *min : (*value > *max ? *max : *value);
    return e;
}
extern "C" OSErr GetPinnedUnitFloat(PIReadDescriptor token, const double* min, const double* max, DescType* unit,
                                    double* value) {
    if (unit) *unit = 0;
    return GetPinnedFloat(token, min, max, value);
}

extern "C" PIWriteDescriptor OpenWrite() { return new WriteDescriptorToken(); }
// The token is gone after this call, even when making the handle failed; then the descriptor is
// null and the result is kMemFullErr. Otherwise the new handle is the caller's.
extern "C" OSErr CloseWrite(PIWriteDescriptor token, PIDescriptorHandle* descriptor) {
    if (!token) return kFilterBadParameters;
    *descriptor = NewDescriptorHandle(token->items);
    delete token;
    return *descriptor ? kNoErr : kMemFullErr;
}
// Appends without looking for the key, so a key put twice stays as two items in that order.
OSErr Put(PIWriteDescriptor token, const DescriptorItem& item) {
    if (!token) return kFilterBadParameters;
    token->items.push_back(item);
    return kNoErr;
}
// The initialisers follow the field order of DescriptorItem: key, type, enumType, integer, number.
extern "C" OSErr PutInteger(PIWriteDescriptor token, DescriptorKeyID key, std::int32_t value) {
    return Put(token, DescriptorItem{key, kTypeInteger, 0, value, 0.0});
}
extern "C" OSErr PutFloat(PIWriteDescriptor token, DescriptorKeyID key, const double* value) {
    return Put(token, DescriptorItem{key, kTypeFloat, 0, 0, *value});
}
// The unit is dropped, and the item reads back as a plain float.
extern "C" OSErr PutUnitFloat(PIWriteDescriptor token, DescriptorKeyID key, DescType, const double* value) {
    return PutFloat(token, key, value);
}
extern "C" OSErr PutBoolean(PIWriteDescriptor token, DescriptorKeyID key, Boolean value) {
    return Put(token, DescriptorItem{key, kTypeBoolean, 0, value ? 1 : 0, 0.0});
}
// The enumeration's type is kept beside the value because GetKey reports it on reading.
extern "C" OSErr PutEnumerated(PIWriteDescriptor token, DescriptorKeyID key, DescType type, DescEnum value) {
    return Put(token, DescriptorItem{key, kTypeEnumerated, type, static_cast<std::int64_t>(value), 0.0});
}
// These refuse and leave the token's list as it was.
extern "C" OSErr PutUnsupportedHandle(PIWriteDescriptor, DescriptorKeyID, Handle) { return kErrMissingParameter; }
extern "C" OSErr PutUnsupportedType(PIWriteDescriptor, DescriptorKeyID, DescType) { return kErrMissingParameter; }
extern "C" OSErr PutUnsupportedReference(PIWriteDescriptor, DescriptorKeyID, const void*) {
    return kErrMissingParameter;
}
extern "C" OSErr PutUnsupportedObject(PIWriteDescriptor, DescriptorKeyID, DescType, PIDescriptorHandle) {
    return kErrMissingParameter;
}
extern "C" OSErr PutCount(PIWriteDescriptor, DescriptorKeyID, std::uint32_t) { return kErrMissingParameter; }
extern "C" OSErr PutString(PIWriteDescriptor, DescriptorKeyID, const unsigned char*) { return kErrMissingParameter; }

// Serialised item: key, type, enum type (u32 each), then the value (8 bytes).
constexpr std::size_t kItemBytes = 20;

}  // namespace

// Fields are copied one by one at fixed offsets, so the struct's padding never reaches the bytes.
// The second item starts at byte 20 and its value at 32.
std::vector<char> EncodeDescriptorItems(const std::vector<DescriptorItem>& items) {
    std::vector<char> bytes(items.size() * kItemBytes);
    char* p = bytes.data();
    for (const DescriptorItem& item : items) {
        std::memcpy(p, &item.key, 4);
        std::memcpy(p + 4, &item.type, 4);
        std::memcpy(p + 8, &item.enumType, 4);
        // Only the member that the type selects is stored; the decoder makes the same choice, and
        // the other member comes back as 0.
        if (item.type == kTypeFloat)
            std::memcpy(p + 12, &item.number, 8);
        else
            std::memcpy(p + 12, &item.integer, 8);
        p += kItemBytes;
    }
    return bytes;
}

std::vector<DescriptorItem> DecodeDescriptorItems(const char* p, std::size_t size) {
    std::vector<DescriptorItem> items;
    // Stops when fewer than 20 bytes are left: 50 bytes give 2 items. The copies by memcpy need no
    // alignment of the buffer.
    for (std::size_t at = 0; at + kItemBytes <= size; at += kItemBytes, p += kItemBytes) {
        DescriptorItem item;
        std::memcpy(&item.key, p, 4);
        std::memcpy(&item.type, p + 4, 4);
        std::memcpy(&item.enumType, p + 8, 4);
        if (item.type == kTypeFloat)
            std::memcpy(&item.number, p + 12, 8);
        else
            std::memcpy(&item.integer, p + 12, 8);
        items.push_back(item);
    }
    return items;
}

// Null means the handle could not be made; an empty list still asks for one, of no bytes.
Handle NewDescriptorHandle(const std::vector<DescriptorItem>& items) {
    const std::vector<char> bytes = EncodeDescriptorItems(items);
    Handle h = HostNewHandle(static_cast<std::int32_t>(bytes.size()));
    if (!h) return nullptr;
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// A null handle and an empty descriptor both give an empty list, so a caller that must tell them
// apart checks the handle first, as Returned does.
std::vector<DescriptorItem> DescriptorItems(Handle handle) {
    if (!handle) return {};
    return DecodeDescriptorItems(*handle, static_cast<std::size_t>(HostGetHandleSize(handle)));
}

DescriptorHost::DescriptorHost() {
    // Both tables are filled by position, so the entries must keep the order of their structs.
    // Stubs with the same signature serve several entries.
    read_ = ReadDescriptorProcs{0,
                                kReadDescriptorProcsCount,
                                OpenRead,
                                CloseRead,
                                GetKey,
                                GetInteger,
                                GetFloat,
                                GetUnitFloat,
                                GetBoolean,
                                GetUnsupportedHandle,
                                GetUnsupportedHandle,
                                GetEnumerated,
                                GetUnsupportedType,
                                GetUnsupportedReference,
                                GetUnsupportedObject,
                                GetCount,
                                GetString,
                                GetPinnedInteger,
                                GetPinnedFloat,
                                GetPinnedUnitFloat};
    write_ = WriteDescriptorProcs{0,
                                  kWriteDescriptorProcsCount,
                                  OpenWrite,
                                  CloseWrite,
                                  PutInteger,
                                  PutFloat,
                                  PutUnitFloat,
                                  PutBoolean,
                                  PutUnsupportedHandle,
                                  PutUnsupportedHandle,
                                  PutEnumerated,
                                  PutUnsupportedType,
                                  PutUnsupportedReference,
                                  PutUnsupportedObject,
                                  PutCount,
                                  PutString,
                                  PutUnsupportedType,
                                  PutUnsupportedObject};
    parameters_.descriptorParametersVersion = 0;
    // Stands until SetPlayMode changes it.
    parameters_.playInfo = kPlaySilent;
    parameters_.recordInfo = 0;
    parameters_.descriptor = nullptr;
    // The block points at this object's own tables, so the object must stay in place while a
    // plug-in uses the block.
    parameters_.readDescriptorProcs = &read_;
    parameters_.writeDescriptorProcs = &write_;
}

// Disposes of whatever handle the block holds by now, including one the plug-in put there.
DescriptorHost::~DescriptorHost() { HostDisposeHandle(parameters_.descriptor); }

// The old handle goes first. It is the flag that decides whether there is a descriptor: when
// present is true, even an empty list is made into a handle.
void DescriptorHost::SetDescriptor(const std::vector<DescriptorItem>& items, bool present) {
    HostDisposeHandle(parameters_.descriptor);
    parameters_.descriptor = present ? NewDescriptorHandle(items) : nullptr;
}

// Reads whatever the block holds, so a plug-in that left the descriptor alone gives back the one
// set before. Without a descriptor, items stays unchanged.
bool DescriptorHost::Returned(std::vector<DescriptorItem>& items) const {
    if (!parameters_.descriptor) return false;
    items = DescriptorItems(parameters_.descriptor);
    return true;
}

}  // namespace orbivane::host
