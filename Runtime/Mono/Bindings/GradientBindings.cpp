// "VelmoEngine.Gradient::..." bindings: the native gradient a managed
// gradient owns in its first field. Key arrays are checked before the handle,
// so a bad array is logged even on a gradient without a native record.
#include <algorithm>
#include <cstddef>
#include "Platform/Managed/Array.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/GradientCalls.h"

// The managed key records are the native key inputs in place.
static_assert(sizeof(VelmoEngine::GradientColorKey) == sizeof(GradientColorKey) &&
              offsetof(VelmoEngine::GradientColorKey, time) == offsetof(GradientColorKey, time));
// NativeKeys hands the managed elements to the native setters without copying them. If either
// record's layout drifted, the setters would read times and values from the wrong bytes, so the
// build stops here instead.
static_assert(sizeof(VelmoEngine::GradientAlphaKey) == sizeof(GradientAlphaKey) &&
              offsetof(VelmoEngine::GradientAlphaKey, time) == offsetof(GradientAlphaKey, time));
// The colour nested in a colour key is reinterpreted along with it, so its layout has to agree as
// well.
static_assert(sizeof(VelmoEngine::Color) == sizeof(ColorRGBAf) && offsetof(VelmoEngine::Color, a) == offsetof(ColorRGBAf, a));

namespace
{
// Init and Cleanup both pass this function, so a record is freed in one way only. The kMemDefault
// label has to stay the same as the one Gradient_Init allocates with.
void DeleteGradient(void* gradient)
{
    VELMO_DELETE(static_cast<Gradient*>(gradient), kMemDefault);
}

// A new default gradient in the handle; a previous one is freed.
void Gradient_Init(managed::Object* self)
{
    SetNativeHandleRecord<VelmoEngine::Gradient>(self, VELMO_NEW(Gradient, kMemDefault)(), &DeleteGradient);
}

void Gradient_Cleanup(managed::Object* self)
{
    ReleaseNativeHandleRecord<VelmoEngine::Gradient>(self, &DeleteGradient);
}

// The native gradient of self; a null object or record raises "GetRef".
Gradient& NativeGradient(managed::Object* self)
{
    // The cast gives null for a null self and also for an object of another class, so both end in
    // the same check as an empty handle.
    auto* handle = dynamic_cast<VelmoEngine::Gradient*>(self);
    return GetNativeHandleChecked(static_cast<Gradient*>(handle != nullptr ? handle->m_Ptr : nullptr));
}

// The keys of a managed key array, or null (logged) for a null array, an
// array of another class or one longer than kMaxNumKeys.
template<class ManagedKey>
const managed::Array<ManagedKey>* ValidKeys(managed::Object* keys, const char* kind, const char* plural)
{
    // A null argument and an array of the wrong element class both come out of the cast as null
    // and share one message.
    const auto* array = dynamic_cast<const managed::Array<ManagedKey>*>(keys);
    if (array == nullptr)
    {
        ErrorString(FormatString("SetKeys: Invalid input %s array", kind).c_str());
        return nullptr;
    }
    // Exactly kMaxNumKeys keys are accepted. A longer array is refused whole, not cut short, and
    // an empty one passes this check.
    if (array->GetLength() > Gradient::kMaxNumKeys)
    {
        ErrorString(FormatString("Max number of %s keys is %d (given %d)", plural, Gradient::kMaxNumKeys,
                                 array->GetLength()).c_str());
        return nullptr;
    }
    return array;
}

const managed::Array<VelmoEngine::GradientColorKey>* ValidColorKeys(managed::Object* keys)
{
    return ValidKeys<VelmoEngine::GradientColorKey>(keys, "ColorKey", "color");
}

const managed::Array<VelmoEngine::GradientAlphaKey>* ValidAlphaKeys(managed::Object* keys)
{
    return ValidKeys<VelmoEngine::GradientAlphaKey>(keys, "AlphaKey", "alpha");
}

// The pointer aims into the managed array's own storage, so it is usable only while that array is
// alive; the callers use it within a single call.
const GradientColorKey* NativeKeys(const managed::Array<VelmoEngine::GradientColorKey>& keys)
{
    return reinterpret_cast<const GradientColorKey*>(keys.begin());
}

const GradientAlphaKey* NativeKeys(const managed::Array<VelmoEngine::GradientAlphaKey>& keys)
{
    return reinterpret_cast<const GradientAlphaKey*>(keys.begin());
}

void Gradient_Evaluate(managed::Object* self, float time, VelmoEngine::Color* value)
{
    // Times outside the range take the end colours: -0.5 becomes 0 and 1.7 becomes 1.
    time = time < 0.0f ? 0.0f : std::min(time, 1.0f);
    // The native result has 8 bits per channel, so the floats below are steps of 1/255: 255 gives
    // 1.0 and 51 gives 0.2.
    const ColorRGBA32 color = NativeGradient(self).Evaluate(time);
    *value = VelmoEngine::Color{color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f};
}

managed::Ref<managed::Array<VelmoEngine::GradientColorKey>> Gradient_get_colorKeys(managed::Object* self)
{
    const Gradient& gradient = NativeGradient(self);
    const int count = gradient.GetColorKeyCount(); // stored counts may be out of range
    auto keys = managed::Array<VelmoEngine::GradientColorKey>::Create(count);
    for (int i = 0; i < count; ++i)
    {
        // Colour and alpha keys share m_Keys: colour key i uses the red, green and blue of element
        // i, and alpha key i uses its alpha. Their times are in separate arrays. The alpha here
        // belongs to another key, so 1 is reported instead.
        const ColorRGBA32 key = gradient.m_Keys[i];
        (*keys)[i] = VelmoEngine::GradientColorKey{
            VelmoEngine::Color{key.r / 255.0f, key.g / 255.0f, key.b / 255.0f, 1.0f},
            gradient.m_ColorTimes[i] / 65535.0f};
    }
    return keys;
}

managed::Ref<managed::Array<VelmoEngine::GradientAlphaKey>> Gradient_get_alphaKeys(managed::Object* self)
{
    const Gradient& gradient = NativeGradient(self);
    // This count is independent of the colour key count. Times are 16-bit fractions: 65535 reads
    // back as 1.0 and 13107 as 0.2.
    const int count = gradient.GetAlphaKeyCount();
    auto keys = managed::Array<VelmoEngine::GradientAlphaKey>::Create(count);
    for (int i = 0; i < count; ++i)
        (*keys)[i] = VelmoEngine::GradientAlphaKey{gradient.m_Keys[i].a / 255.0f, gradient.m_AlphaTimes[i] / 65535.0f};
    return keys;
}

void Gradient_set_colorKeys(managed::Object* self, managed::Object* keys)
{
    // A refused array has been logged by now, and returning leaves the gradient's keys as they
    // were.
    const auto* colorKeys = ValidColorKeys(keys);
    if (colorKeys == nullptr)
        return;
    NativeGradient(self).SetColorKeys(NativeKeys(*colorKeys), colorKeys->GetLength());
}

void Gradient_set_alphaKeys(managed::Object* self, managed::Object* keys)
{
    const auto* alphaKeys = ValidAlphaKeys(keys);
    if (alphaKeys == nullptr)
        return;
    NativeGradient(self).SetAlphaKeys(NativeKeys(*alphaKeys), alphaKeys->GetLength());
}

void Gradient_SetKeys(managed::Object* self, managed::Object* colorKeys, managed::Object* alphaKeys)
{
    const auto* colors = ValidColorKeys(colorKeys);
    if (colors == nullptr)
        return;
    // Both arrays are checked before the gradient is touched, so a bad alpha array does not leave
    // new colours with old alphas. A bad colour array returns earlier, so at most one error is
    // logged.
    const auto* alphas = ValidAlphaKeys(alphaKeys);
    if (alphas == nullptr)
        return;
    NativeGradient(self).SetKeys(NativeKeys(*colors), colors->GetLength(), NativeKeys(*alphas), alphas->GetLength());
}
} // namespace

void RegisterGradientBindings()
{
    // Init has to fill the handle before the keys can be read, set or evaluated, since those calls
    // reach the gradient through NativeGradient.
    VELMO_BIND(Gradient, Init, &Gradient_Init);
    VELMO_BIND(Gradient, Cleanup, &Gradient_Cleanup);
    VELMO_BIND(Gradient, Evaluate, &Gradient_Evaluate);
    VELMO_BIND(Gradient, get_colorKeys, &Gradient_get_colorKeys);
    VELMO_BIND(Gradient, set_colorKeys, &Gradient_set_colorKeys);
    VELMO_BIND(Gradient, get_alphaKeys, &Gradient_get_alphaKeys);
    VELMO_BIND(Gradient, set_alphaKeys, &Gradient_set_alphaKeys);
    VELMO_BIND(Gradient, SetKeys, &Gradient_SetKeys);
}
