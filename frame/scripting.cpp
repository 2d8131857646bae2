/*
 * Carries the filter's settings between the host's scripting descriptor and the plug-in's own
 * state. Everything goes through the procedure tables of CurrentFilterRecord, so
 * HasDescriptorSupport has to pass before the value helpers run. On the way in, a descriptor is
 * opened with a key list and walked key by key; values go to a ScriptReading over the shared
 * Settings, to the instance's FrameValues or to its mapSet, and the token is closed. On the way
 * out, a new descriptor is built from Settings and FrameValues, and its handle takes the place of
 * the host's old one.
 */
#include "frame/scripting.h"

#include <array>
#include <cmath>
#include <cstring>

#include "frame/host_services.h"
#include "frame/plugin_globals.h"
#include "settings/frame_parameters.h"
#include "settings/output_modes.h"
#include "settings/parameter_table.h"
#include "settings/script_values.h"

namespace orbivane {
namespace {

using namespace hostapi;

// The version and count are tested before any pointer is read, because a shorter table has no
// memory behind the later members. A larger count passes, so a table that has grown at its end
// still works.
bool ReadTableComplete(const ReadDescriptorProcs* r) {
    if (r == nullptr || r->readDescriptorProcsVersion != 0 || r->numReadDescriptorProcs < kReadDescriptorProcsCount)
        return false;
    const void* procs[] = {reinterpret_cast<const void*>(r->openReadDescriptorProc),
                           reinterpret_cast<const void*>(r->closeReadDescriptorProc),
                           reinterpret_cast<const void*>(r->getKeyProc),
                           reinterpret_cast<const void*>(r->getIntegerProc),
                           reinterpret_cast<const void*>(r->getFloatProc),
                           reinterpret_cast<const void*>(r->getUnitFloatProc),
                           reinterpret_cast<const void*>(r->getBooleanProc),
                           reinterpret_cast<const void*>(r->getTextProc),
                           reinterpret_cast<const void*>(r->getAliasProc),
                           reinterpret_cast<const void*>(r->getEnumeratedProc),
                           reinterpret_cast<const void*>(r->getClassProc),
                           reinterpret_cast<const void*>(r->getSimpleReferenceProc),
                           reinterpret_cast<const void*>(r->getObjectProc),
                           reinterpret_cast<const void*>(r->getCountProc),
                           reinterpret_cast<const void*>(r->getStringProc),
                           reinterpret_cast<const void*>(r->getPinnedIntegerProc),
                           reinterpret_cast<const void*>(r->getPinnedFloatProc),
                           reinterpret_cast<const void*>(r->getPinnedUnitFloatProc)};
    // One missing procedure rejects the whole table, which is why the readers below call through
    // it without testing each pointer.
    for (const void* p : procs)
        if (p == nullptr) return false;
    return true;
}

// The same test as for the read table, against the write side's own count.
bool WriteTableComplete(const WriteDescriptorProcs* w) {
    if (w == nullptr || w->writeDescriptorProcsVersion != 0 || w->numWriteDescriptorProcs < kWriteDescriptorProcsCount)
        return false;
    const void* procs[] = {reinterpret_cast<const void*>(w->openWriteDescriptorProc),
                           reinterpret_cast<const void*>(w->closeWriteDescriptorProc),
                           reinterpret_cast<const void*>(w->putIntegerProc),
                           reinterpret_cast<const void*>(w->putFloatProc),
                           reinterpret_cast<const void*>(w->putUnitFloatProc),
                           reinterpret_cast<const void*>(w->putBooleanProc),
                           reinterpret_cast<const void*>(w->putTextProc),
                           reinterpret_cast<const void*>(w->putAliasProc),
                           reinterpret_cast<const void*>(w->putEnumeratedProc),
                           reinterpret_cast<const void*>(w->putClassProc),
                           reinterpret_cast<const void*>(w->putSimpleReferenceProc),
                           reinterpret_cast<const void*>(w->putObjectProc),
                           reinterpret_cast<const void*>(w->putCountProc),
                           reinterpret_cast<const void*>(w->putStringProc),
                           reinterpret_cast<const void*>(w->putScopedClassProc),
                           reinterpret_cast<const void*>(w->putScopedObjectProc)};
    for (const void* p : procs)
        if (p == nullptr) return false;
    return true;
}

// With no filter record the signature counts as 0, which matches neither code, so the answer is
// false; HasDescriptorSupport catches that case for the callers.
bool ExcludedHost() {
    const OSType sig = CurrentFilterRecord ? CurrentFilterRecord->hostSig : 0;
    return sig == MakeOSType("PSP8") || sig == MakeOSType("PSP9");
}

// Null without a filter record and also when the record carries no descriptor block. The value
// helpers below dereference the result directly, so they may run only after HasDescriptorSupport
// has returned true.
PIDescriptorParameters* Descriptors() {
    return CurrentFilterRecord ? CurrentFilterRecord->descriptorParameters : nullptr;
}

// Reads the current key's value with the procedure its kind calls for and
// stores it with the shared conversions. `type` is what getKey reported: for
// an enumerated value its enumeration's type, or the bare enumerated type from
// a host that does not tell which.
// False for a value the field cannot hold.
bool ReadValue(PIReadDescriptor token, DescType type, const ParameterSpec& spec, ScriptReading& reading) {
    // A failed integer, Boolean or float read returns true without storing anything: the field
    // keeps what it held and the key does not count as a bad parameter.
    const ReadDescriptorProcs* r = Descriptors()->readDescriptorProcs;
    ScriptValue v;
    switch (spec.kind) {
        case ParamKind::ColourChannel:
        case ParamKind::Slider:
        case ParamKind::Seed:
            if (r->getIntegerProc(token, &v.integer) != 0) return true;
            break;
        case ParamKind::Switch: {
            Boolean b = 0;
            if (r->getBooleanProc(token, &b) != 0) return true;
            v.type = ScriptValue::Type::Boolean;
            // Any non-zero Boolean from the host becomes exactly 1.
            v.integer = b ? 1 : 0;
            break;
        }
        case ParamKind::Float:
            v.type = ScriptValue::Type::Float;
            if (r->getFloatProc(token, &v.number) != 0) return true;
            break;
        case ParamKind::Enumeration:
            // An item that cannot be read as an enumeration is "any other type": mode 0.
            v.type = ScriptValue::Type::Enumerated;
            v.enumType = type == kTypeEnumerated ? OutputModeEnumType() : type;
            if (r->getEnumeratedProc(token, &v.enumValue) != 0) v.type = ScriptValue::Type::Integer;
            break;
    }
    return reading.Planet(spec, v);
}

// Reads a full colour key's value: an integer, or a float from a host that
// keeps every number as one.
void ReadFullColour(PIReadDescriptor token, const FullColourKey& full, ScriptReading& reading) {
    const ReadDescriptorProcs* r = Descriptors()->readDescriptorProcs;
    ScriptValue v;
    // The float is tried only after the integer read fails. If both fail, the colour is left alone
    // and no error is raised.
    if (r->getIntegerProc(token, &v.integer) != 0) {
        v.type = ScriptValue::Type::Float;
        if (r->getFloatProc(token, &v.number) != 0) return;
    }
    reading.FullColour(full, v);
}

// Reads the current key's value as one of a render's own inputs (spec's
// range, whole for an integer); false when it is not one.
bool ReadFrameValue(PIReadDescriptor token, const FrameParameterSpec& spec, FrameValues& values) {
    const ReadDescriptorProcs* r = Descriptors()->readDescriptorProcs;
    double number = 0.0;
    // The reverse of ReadFullColour's order: float first, then integer, which a double holds
    // without loss.
    if (r->getFloatProc(token, &number) != 0) {
        std::int32_t integer = 0;
        if (r->getIntegerProc(token, &integer) != 0) return false;
        number = integer;
    }
    // Both limits are allowed values. The finite test is needed because a NaN compares false with
    // either limit and would slip through.
    if (!std::isfinite(number) || number < spec.minimum || number > spec.maximum) return false;
    // A row with a whole field takes 3.0 but refuses 3.5 instead of rounding it. The value is
    // stored only after every test, so a refused key leaves the frame as it was.
    if (spec.whole != nullptr && number != std::trunc(number)) return false;
    SetFrameValue(values, spec, number);
    return true;
}

OSErr WriteValue(PIWriteDescriptor token, const ParameterSpec& spec, const PlanetSettings& settings) {
    const WriteDescriptorProcs* w = Descriptors()->writeDescriptorProcs;
    const DescriptorKeyID key = KeyCode(spec.key);
    // The put procedure is picked by the type ScriptValueOf gives the value, not by spec.kind.
    const ScriptValue v = ScriptValueOf(settings, spec);
    switch (v.type) {
        case ScriptValue::Type::Integer: return w->putIntegerProc(token, key, v.integer);
        case ScriptValue::Type::Boolean: return w->putBooleanProc(token, key, v.integer ? 1 : 0);
        case ScriptValue::Type::Float: return w->putFloatProc(token, key, &v.number);
        case ScriptValue::Type::Enumerated: return w->putEnumeratedProc(token, key, v.enumType, v.enumValue);
    }
    return 0;
}

}  // namespace

const DescriptorKeyID* ScriptKeyList() {
    // Built once, on the first call, and then shared, so the returned pointer stays valid between
    // calls. The array is one longer than the parameter table, and value-initialisation leaves
    // that last element 0 as the terminator.
    static const std::array<DescriptorKeyID, kParameterCount + 1> keys = [] {
        std::array<DescriptorKeyID, kParameterCount + 1> k{};
        for (int i = 0; i < kParameterCount; ++i)
            k[static_cast<std::size_t>(i)] = KeyCode(kParameters[static_cast<std::size_t>(i)].key);
        return k;
    }();
    return keys.data();
}

// Both tables are required together, so a host that can read but not write counts as having no
// support.
bool HasDescriptorSupport() {
    const PIDescriptorParameters* d = Descriptors();
    return d && d->descriptorParametersVersion == 0 && ReadTableComplete(d->readDescriptorProcs) &&
           WriteTableComplete(d->writeDescriptorProcs);
}

bool HostHasScriptedParameters() {
    if (!HasDescriptorSupport() || ExcludedHost()) return false;
    PIDescriptorParameters* d = Descriptors();
    PIReadDescriptor token = d->readDescriptorProcs->openReadDescriptorProc(d->descriptor, ScriptKeyList());
    if (token == nullptr) return false;
    // The token was opened only as a test, but it still has to be closed.
    d->readDescriptorProcs->closeReadDescriptorProc(token);
    return true;
}

std::uint16_t ReadScriptParameters(InstanceRecord& instance) {
    // On this early return the settings, the frame values and ShowDialog are all left untouched.
    if (ExcludedHost() || !HasDescriptorSupport() || Settings == nullptr) return 0;
    PIDescriptorParameters* d = Descriptors();
    std::uint16_t result = 0;
    // Cleared even when no descriptor opens, so an earlier run's values cannot carry over.
    instance.frame = FrameValues{};
    PIReadDescriptor token = d->readDescriptorProcs->openReadDescriptorProc(d->descriptor, ScriptKeyList());
    if (token != nullptr) {
        // The reset happens only once a descriptor has opened; without one the settings keep what
        // they already held.
        ResetSettings(*Settings);
        ScriptReading reading(*Settings);
        DescriptorKeyID key = 0;
        DescType type = 0;
        std::int32_t flags = 0;
        while (d->readDescriptorProcs->getKeyProc(token, &key, &type, &flags)) {
            for (const ParameterSpec& spec : kParameters) {
                if (KeyCode(spec.key) == key) {
                    // A refused value marks the result as bad but the loop goes on, so the
                    // remaining keys are still read and the token is still closed.
                    if (!ReadValue(token, type, spec, reading))
                        result = static_cast<std::uint16_t>(kFilterBadParameters);
                    break;
                }
            }
            // The colour and frame tables are searched for each key whether or not it matched a
            // row of the main table.
            if (const FullColourKey* full = FindFullColourKey(key)) ReadFullColour(token, *full, reading);
            for (const FrameParameterSpec& row : kFrameParameters)
                if (KeyCode(row.key) == key && !ReadFrameValue(token, row, instance.frame))
                    result = static_cast<std::uint16_t>(kFilterBadParameters);
        }
        // Called after the loop, when every key has been delivered, whatever their order.
        reading.Finish();
        const OSErr closed = d->readDescriptorProcs->closeReadDescriptorProc(token);
        // A close error replaces a bad-parameter result noted in the loop. The cast keeps the 16
        // bits, so a negative code comes out as a large unsigned number: -1 would become 65535.
        if (closed != 0 && closed != kErrMissingParameter) result = static_cast<std::uint16_t>(closed);
    }
    // Set whether or not a descriptor opened; kPlayDontDisplay and kPlaySilent both give 0.
    instance.ShowDialog = d->playInfo == kPlayDisplay ? 1 : 0;
    return result;
}

bool ReadMapSet(InstanceRecord& instance) {
    instance.mapSet = 0;
    // Having no descriptor to look in is treated like a descriptor that names no set: 0 and
    // success.
    if (ExcludedHost() || !HasDescriptorSupport()) return true;
    PIDescriptorParameters* d = Descriptors();
    const ReadDescriptorProcs* r = d->readDescriptorProcs;
    const DescriptorKeyID keys[] = {KeyCode(kMapSetKey), 0};
    PIReadDescriptor token = r->openReadDescriptorProc(d->descriptor, keys);
    if (token == nullptr) return true;
    bool valid = true;
    DescriptorKeyID key = 0;
    DescType type = 0;
    std::int32_t flags = 0;
    while (r->getKeyProc(token, &key, &type, &flags)) {
        if (key != KeyCode(kMapSetKey)) continue;
        std::int32_t value = 0;
        // The value is checked only if the integer could be read. If the key came twice, the later
        // one would decide both the set and the result.
        valid = r->getIntegerProc(token, &value) == 0 && MapSetValid(static_cast<MapSet>(value));
        instance.mapSet = valid ? static_cast<MapSet>(value) : 0;
    }
    // The loop has no early exit, so a bad value reaches this close too.
    r->closeReadDescriptorProc(token);
    return valid;
}

std::int16_t WriteScriptParameters(InstanceRecord& instance) {
    if (!HasDescriptorSupport() || Settings == nullptr) return 0;
    PIDescriptorParameters* d = Descriptors();
    PIWriteDescriptor token = d->writeDescriptorProcs->openWriteDescriptorProc();
    // Nothing in the host's record has changed yet, so the old descriptor stays in place.
    if (token == nullptr) return 0;
    for (const ParameterSpec& spec : kParameters) WriteValue(token, spec, *Settings);
    // A frame's angles, a cube face, a projection and a graticule are returned only when the run had
    // them, so a recorded action replays the same render and a still run's
    // descriptor stays as it was.
    for (const FrameParameterSpec& row : kFrameParameters) {
        // Zero stands for "not set", so an angle given explicitly as 0 is left out too.
        if (FrameValueOf(instance.frame, row) == 0.0) continue;
        // A row reaches its field through either degrees or whole. putFloatProc takes the address
        // of the number, putIntegerProc the number itself.
        if (row.degrees != nullptr)
            d->writeDescriptorProcs->putFloatProc(token, KeyCode(row.key), &(instance.frame.*row.degrees));
        else
            d->writeDescriptorProcs->putIntegerProc(token, KeyCode(row.key), instance.frame.*row.whole);
    }
    // The colours' low bytes, which the 8-bit keys drop, so that the descriptor repeats the render at every depth.
    for (const FullColourKey& full : FullColourKeys()) {
        std::int32_t value = 0;
        if (FullColourValue(*Settings, full, value))
            d->writeDescriptorProcs->putIntegerProc(token, KeyCode(full.key.c_str()), value);
    }
    PIDescriptorHandle fresh = nullptr;
    const OSErr closed = d->writeDescriptorProcs->closeWriteDescriptorProc(token, &fresh);
    // The old descriptor is the host's: it goes through the host's dispose
    // procedure, and a host without one keeps it (the plain heap never had it).
    if (d->descriptor != nullptr) DisposeHostHandle(d->descriptor);
    // The record has to point at the new handle once the old one has been given up, or the host
    // would be left with a dangling one.
    d->descriptor = fresh;
    d->recordInfo = 0;
    return closed;
}

}  // namespace orbivane
