#include "frame/scripting.h"

#include <array>

#include "frame/host_services.h"
#include "frame/plugin_globals.h"
#include "settings/output_modes.h"
#include "settings/parameter_table.h"

namespace orbivane {
namespace {

using namespace hostapi;

const OSType kTypeOutputMode = MakeOSType("LGty");
const OSType kNoMode = MakeOSType("<NO>");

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
    for (const void* p : procs)
        if (p == nullptr) return false;
    return true;
}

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

bool ExcludedHost() {
    const OSType sig = CurrentFilterRecord ? CurrentFilterRecord->hostSig : 0;
    return sig == MakeOSType("PSP8") || sig == MakeOSType("PSP9");
}

PIDescriptorParameters* Descriptors() { return CurrentFilterRecord ? CurrentFilterRecord->descriptorParameters : nullptr; }

// Stores one value read from the descriptor, converted by the parameter's kind.
void ReadValue(PIReadDescriptor token, const ParameterSpec& spec, PlanetSettings& settings) {
    const ReadDescriptorProcs* r = Descriptors()->readDescriptorProcs;
    switch (spec.kind) {
        case ParamKind::ColourChannel: {
            std::int32_t v = 0;
            if (r->getIntegerProc(token, &v) != 0) return;
            settings.ScratchWord = v;
            SetChannelField(settings, spec,
                            static_cast<std::uint16_t>((static_cast<std::uint32_t>(settings.ScratchWord) * 256u) % 65536u));
            return;
        }
        case ParamKind::Slider:
        case ParamKind::Seed: {
            std::int32_t v = 0;
            if (r->getIntegerProc(token, &v) == 0) SetIntegerField(settings, spec, v);
            return;
        }
        case ParamKind::Switch: {
            Boolean v = 0;
            if (r->getBooleanProc(token, &v) == 0) SetIntegerField(settings, spec, v ? 1 : 0);
            return;
        }
        case ParamKind::Float: {
            double v = 0.0;
            if (r->getFloatProc(token, &v) == 0) SetFloatField(settings, spec, static_cast<float>(v));
            return;
        }
        case ParamKind::Enumeration: {
            DescType type = 0;
            DescEnum value = 0;
            if (r->getEnumeratedProc(token, &type, &value) != 0) return;
            std::int32_t mode = 0;
            if (type == kTypeOutputMode) {
                for (const OutputModeInfo& info : kOutputModes)
                    if (KeyCode(info.code) == value) mode = info.number;
            }
            SetIntegerField(settings, spec, mode);
            return;
        }
    }
}

OSErr WriteValue(PIWriteDescriptor token, const ParameterSpec& spec, const PlanetSettings& settings) {
    const WriteDescriptorProcs* w = Descriptors()->writeDescriptorProcs;
    const DescriptorKeyID key = KeyCode(spec.key);
    switch (spec.kind) {
        case ParamKind::ColourChannel: return w->putIntegerProc(token, key, High8(GetChannelField(settings, spec)));
        case ParamKind::Slider:
        case ParamKind::Seed: return w->putIntegerProc(token, key, GetIntegerField(settings, spec));
        case ParamKind::Switch:
            return w->putBooleanProc(token, key, static_cast<Boolean>(GetIntegerField(settings, spec) & 0xFF) ? 1 : 0);
        case ParamKind::Float: {
            const double v = static_cast<double>(GetFloatField(settings, spec));
            return w->putFloatProc(token, key, &v);
        }
        case ParamKind::Enumeration: {
            const OutputModeInfo* info = FindOutputMode(GetIntegerField(settings, spec));
            return w->putEnumeratedProc(token, key, kTypeOutputMode, info ? KeyCode(info->code) : kNoMode);
        }
    }
    return 0;
}

}  // namespace

const DescriptorKeyID* ScriptKeyList() {
    static const std::array<DescriptorKeyID, kParameterCount + 1> keys = [] {
        std::array<DescriptorKeyID, kParameterCount + 1> k{};
        for (int i = 0; i < kParameterCount; ++i) k[static_cast<std::size_t>(i)] = KeyCode(kParameters[static_cast<std::size_t>(i)].key);
        return k;
    }();
    return keys.data();
}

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
    d->readDescriptorProcs->closeReadDescriptorProc(token);
    return true;
}

std::uint16_t ReadScriptParameters(InstanceRecord& instance) {
    if (ExcludedHost() || !HasDescriptorSupport() || Settings == nullptr) return 0;
    PIDescriptorParameters* d = Descriptors();
    std::uint16_t result = 0;
    PIReadDescriptor token = d->readDescriptorProcs->openReadDescriptorProc(d->descriptor, ScriptKeyList());
    if (token != nullptr) {
        ResetSettings(*Settings);
        DescriptorKeyID key = 0;
        DescType type = 0;
        std::int32_t flags = 0;
        while (d->readDescriptorProcs->getKeyProc(token, &key, &type, &flags)) {
            for (const ParameterSpec& spec : kParameters) {
                if (KeyCode(spec.key) == key) {
                    ReadValue(token, spec, *Settings);
                    break;
                }
            }
        }
        const OSErr closed = d->readDescriptorProcs->closeReadDescriptorProc(token);
        if (closed != 0 && closed != kErrMissingParameter) result = static_cast<std::uint16_t>(closed);
    }
    instance.ShowDialog = d->playInfo == kPlayDisplay ? 1 : 0;
    return result;
}

std::int16_t WriteScriptParameters(InstanceRecord&) {
    if (!HasDescriptorSupport() || Settings == nullptr) return 0;
    PIDescriptorParameters* d = Descriptors();
    PIWriteDescriptor token = d->writeDescriptorProcs->openWriteDescriptorProc();
    if (token == nullptr) return 0;
    for (const ParameterSpec& spec : kParameters) WriteValue(token, spec, *Settings);
    PIDescriptorHandle fresh = nullptr;
    const OSErr closed = d->writeDescriptorProcs->closeWriteDescriptorProc(token, &fresh);
    if (d->descriptor != nullptr) DisposeHandle(d->descriptor);
    d->descriptor = fresh;
    d->recordInfo = 0;
    return closed;
}

}  // namespace orbivane
