// Scripting descriptors: the host's read (18 entries) and write (16 entries)
// procedure tables and the descriptor parameters block.
#pragma once

#include "hostapi/host_types.h"

namespace hostapi {

using DescriptorKeyID = OSType;
using DescType = OSType;
using DescEnum = OSType;
using PIDescriptorHandle = Handle;
// Declared without a definition, so code here can only hold token pointers and hand them back to
// the host. Two distinct types let the compiler refuse a read token where a write token is wanted.
struct ReadDescriptorToken;
struct WriteDescriptorToken;
using PIReadDescriptor = ReadDescriptorToken*;
using PIWriteDescriptor = WriteDescriptorToken*;

// Descriptor value types.
constexpr DescType kTypeInteger = MakeOSType("long");
// Goes with values of type double, which getFloatProc and putFloatProc exchange by address.
constexpr DescType kTypeFloat = MakeOSType("doub");
constexpr DescType kTypeBoolean = MakeOSType("bool");
// A host may report this for an enumerated value instead of the enumeration's own type, so a
// reader has to cope with both.
constexpr DescType kTypeEnumerated = MakeOSType("enum");
constexpr DescType kTypeText = MakeOSType("TEXT");

extern "C" {
// Read: open with a zero-terminated key list; getKey yields each key, its type
// (for an enumerated value the enumeration's type) and flags and is false at
// the end.
using OpenReadDescriptorProc = PIReadDescriptor (*)(PIDescriptorHandle descriptor, const DescriptorKeyID* keys);
using CloseReadDescriptorProc = OSErr (*)(PIReadDescriptor token);
using GetKeyProc = Boolean (*)(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, std::int32_t* flags);
using GetIntegerProc = OSErr (*)(PIReadDescriptor token, std::int32_t* value);
using GetFloatProc = OSErr (*)(PIReadDescriptor token, double* value);
using GetUnitFloatProc = OSErr (*)(PIReadDescriptor token, DescType* unit, double* value);
using GetBooleanProc = OSErr (*)(PIReadDescriptor token, Boolean* value);
using GetTextProc = OSErr (*)(PIReadDescriptor token, Handle* text);
using GetAliasProc = OSErr (*)(PIReadDescriptor token, Handle* alias);
using GetEnumeratedProc = OSErr (*)(PIReadDescriptor token, DescEnum* value);
using GetClassProc = OSErr (*)(PIReadDescriptor token, DescType* value);
using GetSimpleReferenceProc = OSErr (*)(PIReadDescriptor token, void* reference);
using GetObjectProc = OSErr (*)(PIReadDescriptor token, DescType* type, PIDescriptorHandle* value);
using GetCountProc = OSErr (*)(PIReadDescriptor token, std::uint32_t* count);
using GetStringProc = OSErr (*)(PIReadDescriptor token, unsigned char* pascalString);
using GetPinnedIntegerProc = OSErr (*)(PIReadDescriptor token, std::int32_t min, std::int32_t max, std::int32_t* value);
using GetPinnedFloatProc = OSErr (*)(PIReadDescriptor token, const double* min, const double* max, double* value);
using GetPinnedUnitFloatProc = OSErr (*)(PIReadDescriptor token, const double* min, const double* max, DescType* unit,
                                         double* value);

using OpenWriteDescriptorProc = PIWriteDescriptor (*)();
using CloseWriteDescriptorProc = OSErr (*)(PIWriteDescriptor token, PIDescriptorHandle* newDescriptor);
using PutIntegerProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, std::int32_t value);
using PutFloatProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, const double* value);
using PutUnitFloatProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, DescType unit, const double* value);
using PutBooleanProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, Boolean value);
using PutTextProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, Handle text);
using PutAliasProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, Handle alias);
using PutEnumeratedProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, DescType type, DescEnum value);
using PutClassProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, DescType value);
using PutSimpleReferenceProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, const void* reference);
using PutObjectProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, DescType type, PIDescriptorHandle value);
using PutCountProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, std::uint32_t count);
using PutStringProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, const unsigned char* pascalString);
using PutScopedClassProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, DescType value);
using PutScopedObjectProc = OSErr (*)(PIWriteDescriptor token, DescriptorKeyID key, DescType type,
                                      PIDescriptorHandle value);
}

// Counts the procedure pointers only, not the two leading fields. It must match the struct below,
// because the completeness check refuses a table that claims fewer.
constexpr std::int16_t kReadDescriptorProcsCount = 18;
constexpr std::int16_t kWriteDescriptorProcsCount = 16;

// The host fills this table and entries are found by their position, so inserting, removing or
// reordering a field would send calls to the wrong procedure. Opening yields a token, getKeyProc
// steps to the next item, and the get procedures then read that current item, which is why they
// take no key.
struct ReadDescriptorProcs {
    // Tested against 0 before a procedure is called; another version counts as no scripting
    // support.
    std::int16_t readDescriptorProcsVersion;
    std::int16_t numReadDescriptorProcs;
    // A null token means there is nothing to read; callers go on without a descriptor and do not
    // report an error.
    OpenReadDescriptorProc openReadDescriptorProc;
    // Its result can report missing keys, so a non-zero code does not always mean failure.
    CloseReadDescriptorProc closeReadDescriptorProc;
    // Has to be called before a value is read, and its false return is what ends the reading loop.
    GetKeyProc getKeyProc;
    GetIntegerProc getIntegerProc;
    // A non-zero result leads the frame-parameter reader to try getIntegerProc on the same item.
    GetFloatProc getFloatProc;
    GetUnitFloatProc getUnitFloatProc;
    GetBooleanProc getBooleanProc;
    GetTextProc getTextProc;
    GetAliasProc getAliasProc;
    GetEnumeratedProc getEnumeratedProc;
    GetClassProc getClassProc;
    GetSimpleReferenceProc getSimpleReferenceProc;
    GetObjectProc getObjectProc;
    GetCountProc getCountProc;
    // Takes no capacity; a length byte can announce up to 255 characters, so the buffer needs 256
    // bytes.
    GetStringProc getStringProc;
    // The three pinned procedures take bounds with the call. The plug-in checks ranges itself and
    // calls none of them, yet its completeness check requires them to be present.
    GetPinnedIntegerProc getPinnedIntegerProc;
    GetPinnedFloatProc getPinnedFloatProc;
    GetPinnedUnitFloatProc getPinnedUnitFloatProc;
};

// Bound to its field order like the read table. Here each put procedure names its key, so there is
// no current item to step through.
struct WriteDescriptorProcs {
    std::int16_t writeDescriptorProcsVersion;
    std::int16_t numWriteDescriptorProcs;
    OpenWriteDescriptorProc openWriteDescriptorProc;
    // Hands over the finished descriptor through its second argument, a new handle separate from
    // the one that was read.
    CloseWriteDescriptorProc closeWriteDescriptorProc;
    PutIntegerProc putIntegerProc;
    // Takes the address of the number, whereas putIntegerProc takes the value itself.
    PutFloatProc putFloatProc;
    PutUnitFloatProc putUnitFloatProc;
    PutBooleanProc putBooleanProc;
    PutTextProc putTextProc;
    PutAliasProc putAliasProc;
    PutEnumeratedProc putEnumeratedProc;
    // Needs the enumeration's type beside the item, so a writer must know both.
    PutClassProc putClassProc;
    PutSimpleReferenceProc putSimpleReferenceProc;
    PutObjectProc putObjectProc;
    PutCountProc putCountProc;
    PutStringProc putStringProc;
    PutScopedClassProc putScopedClassProc;
    PutScopedObjectProc putScopedObjectProc;
};

// Shared by both directions: the host supplies the tables and the incoming descriptor, and the
// plug-in stores its new descriptor here at finish.
struct PIDescriptorParameters {
    std::int16_t descriptorParametersVersion;
    // Only kPlayDisplay asks for the dialog; the reader treats the other two alike.
    std::int16_t playInfo;  // kPlayDontDisplay, kPlayDisplay, kPlaySilent
    std::int16_t recordInfo;
    // Replaced as a whole at finish, not edited; the previous handle, if there is one, is disposed
    // first.
    PIDescriptorHandle descriptor;
    // Either table pointer may be null, which the completeness checks treat as no support.
    WriteDescriptorProcs* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
};

}  // namespace hostapi
