/*
 * Lets animation curves drive a renderer's material slots and single material property values.
 * Work runs in three steps: GenerateBinding parses the curve's text path into a 32-bit attribute,
 * GetValueTypeID turns that attribute into bound.target, and the get and set calls then work from
 * bound.target alone, with no more string parsing. Slot bindings carry a plain index there;
 * property bindings carry a packed word of name, component and kind. The binding objects hold no
 * state, so the two static pointers at the top are all that initialisation and clean-up manage.
 */
#include "Runtime/Mesh/RendererAnimationBinding.h"
#include <cstdlib>
#include <cstring>
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Shaders/Material.h"

namespace
{
RendererAnimationBinding* s_RendererMaterialReferenceBinding = nullptr;
RendererMaterialAnimationBinding* s_RendererMaterialPropertyBinding = nullptr;

// The class check has to come before the static_cast, because a binding holds a plain Object
// pointer. Null covers both a missing target and an object that is no renderer, so callers test
// just once.
Renderer* RendererBindingTarget(const BoundProperty& bind)
{
    Object* target = bind.targetObject;
    if (target == nullptr || !IsDerivedFromClassID(target->GetCachedClassID(), kRendererClassID))
        return nullptr;
    return static_cast<Renderer*>(target);
}

constexpr char kRendererMaterialSlotPrefix[] = "m_Materials.Array.data[";
constexpr char kRendererMaterialPropertyPrefix[] = "material.";
} // namespace

// ---- Material slots ----

void RendererAnimationBinding::SetPPtrValue(const BoundProperty& bind, SInt32 instanceID) const
{
    Renderer* renderer = RendererBindingTarget(bind);
    // The slot is compared with the current count on each call, since the number of materials may
    // have changed after binding. With two materials, slots 0 and 1 are written and slot 2 is
    // ignored.
    if (renderer != nullptr && bind.target < static_cast<uintptr_t>(renderer->GetMaterialCount()))
        renderer->SetMaterial(PPtr<Material>(instanceID), static_cast<int>(bind.target));
}

SInt32 RendererAnimationBinding::GetPPtrValue(const BoundProperty& bind) const
{
    Renderer* renderer = RendererBindingTarget(bind);
    if (renderer == nullptr || bind.target >= static_cast<uintptr_t>(renderer->GetMaterialCount()))
        return 0;
    return renderer->GetMaterial(static_cast<int>(bind.target)).GetInstanceID();
}

bool RendererAnimationBinding::GenerateBinding(const EngineString& attribute, bool pptrCurve,
                                               GenericBinding& outputBinding) const
{
    if (!pptrCurve)
        return false;
    if (attribute.find('[') == EngineString::npos || attribute.find(']') == EngineString::npos)
        return false;
    // The prefix ends in its only '[', so once it matches, the first '[' found below is the one
    // right before the slot number. The - 1 leaves the terminating null out of the comparison.
    if (attribute.compare(0, sizeof(kRendererMaterialSlotPrefix) - 1, kRendererMaterialSlotPrefix) != 0)
        return false;
    const char* digits = attribute.c_str() + attribute.find('[') + 1;
    char* end = nullptr;
    // Parsing stops at the first character that is no digit, normally the ']'.
    // "m_Materials.Array.data[2]" gives slot 2, while "data[]" leaves end equal to digits and is
    // refused below.
    const long slot = std::strtol(digits, &end, 10);
    // No number, or -1, binds nothing.
    if (end == digits || slot == -1)
        return false;
    outputBinding.attribute = static_cast<UInt32>(slot);
    return true;
}

int RendererAnimationBinding::GetValueTypeID(Object&, const GenericBinding& binding, BoundProperty& bound) const
{
    bound.target = binding.attribute;
    return kMaterialClassID;
}

// ---- Material properties ----

bool RendererMaterialAnimationBinding::GenerateBinding(const EngineString& attribute, bool pptrCurve,
                                                       GenericBinding& outputBinding) const
{
    if (pptrCurve)
        return false;
    const size_t prefix = sizeof(kRendererMaterialPropertyPrefix) - 1;
    if (attribute.compare(0, prefix, kRendererMaterialPropertyPrefix) != 0)
        return false;
    const EngineString rest = attribute.substr(prefix);
    const size_t dot = rest.find('.');
    // A name without a dot is a whole float property, so the component stays 0 and the complete
    // rest of the path is hashed.
    if (dot == EngineString::npos)
    {
        outputBinding.attribute =
            MakeRendererPropertyAttribute(FastPropertyName::HashName(rest.c_str()), 0, kRendererPropertyFloat);
        return true;
    }
    // Exactly one character may follow the first dot. "_Color.g" has its dot at 6 and size 8, so
    // it passes; "_Color.rgb" has size 10 and is refused.
    if (rest.size() != dot + 2)
        return false;
    UInt32 component = 0;
    UInt32 kind = 0;
    // Both letter sets map to components 0 to 3. The kind keeps them apart, as it later decides
    // whether the property block is asked for a colour or a vector.
    switch (rest[dot + 1])
    {
        case 'r': component = 0; kind = kRendererPropertyColor; break;
        case 'g': component = 1; kind = kRendererPropertyColor; break;
        case 'b': component = 2; kind = kRendererPropertyColor; break;
        case 'a': component = 3; kind = kRendererPropertyColor; break;
        case 'x': component = 0; kind = kRendererPropertyVector; break;
        case 'y': component = 1; kind = kRendererPropertyVector; break;
        case 'z': component = 2; kind = kRendererPropertyVector; break;
        case 'w': component = 3; kind = kRendererPropertyVector; break;
        default: return false;
    }
    const EngineString name = rest.substr(0, dot);
    // Only the name before the dot is hashed, so the components of one property share their name
    // bits. For ".g" the bits above the name are (1 << 28) | (1 << 30), which is 0x50000000.
    outputBinding.attribute = MakeRendererPropertyAttribute(FastPropertyName::HashName(name.c_str()), component, kind);
    return true;
}

int RendererMaterialAnimationBinding::GetValueTypeID(Object&, const GenericBinding& binding, BoundProperty& bound) const
{
    // The lookup happens once, at binding time, so that reads and writes can use the index
    // directly. The component and kind bits pass through unchanged.
    const int index = FastPropertyName::FindByHash(binding.attribute & kRendererPropertyNameMask);
    const UInt32 nameBits = index == -1 ? kRendererPropertyNameMask : static_cast<UInt32>(index);
    bound.target = (binding.attribute & ~kRendererPropertyNameMask) | (nameBits & kRendererPropertyNameMask);
    return kAnimationValueFloat;
}

namespace
{
// Undoes the packing of MakeRendererPropertyAttribute after binding. For example, 0x50000012
// splits into name 18, component 1 and kind 1 (colour). All ones in the name bits come back as -1.
void RendererSplitPropertyAttribute(UInt32 attribute, int& name, int& component, UInt32& kind)
{
    const UInt32 nameBits = attribute & kRendererPropertyNameMask;
    name = nameBits == kRendererPropertyNameMask ? -1 : static_cast<int>(nameBits);
    component = static_cast<int>((attribute >> 28) & 3u);
    kind = attribute >> 30;
}

float RendererColorComponent(const ColorRGBAf& color, int component)
{
    switch (component)
    {
        case 0: return color.r;
        case 1: return color.g;
        case 2: return color.b;
        // The component was masked to two bits, so only 3 arrives here.
        default: return color.a;
    }
}
} // namespace

float RendererMaterialAnimationBinding::GetFloatValue(const BoundProperty& bind) const
{
    Renderer* renderer = RendererBindingTarget(bind);
    if (renderer == nullptr)
        return 0.0f;
    int name = -1;
    int component = 0;
    UInt32 kind = 0;
    RendererSplitPropertyAttribute(static_cast<UInt32>(bind.target), name, component, kind);
    // The block is asked first because SetFloatValue writes there, so an animated value hides the
    // material's own. When the block lacks the property in the wanted kind, the search goes on to
    // the materials.
    if (const MaterialPropertyBlock* block = renderer->GetCustomProperties())
    {
        if (kind == kRendererPropertyVector)
        {
            if (const float* v = block->FindVector(name))
                return v[component];
        }
        else if (kind == kRendererPropertyColor)
        {
            ColorRGBAf color;
            if (block->GetColor(name, color))
                return RendererColorComponent(color, component);
        }
        else if (const float* f = block->FindFloat(name))
            return *f;
    }
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Material* material = renderer->GetMaterial(i);
        if (material == nullptr || !material->HasProperty(name))
            continue;
        if (kind == kRendererPropertyFloat)
            return material->GetFloat(name);
        // Colours and vectors share this path: components 0 to 3 pick r, g, b and a, whichever
        // letters the curve used.
        return RendererColorComponent(material->GetColor(name), component);
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundProperty& bind, float value) const
{
    Renderer* renderer = RendererBindingTarget(bind);
    if (renderer == nullptr)
        return;
    int name = -1;
    int component = 0;
    UInt32 kind = 0;
    RendererSplitPropertyAttribute(static_cast<UInt32>(bind.target), name, component, kind);
    MaterialPropertyBlock& block = renderer->GetOrCreatePropertyBlock();
    if (kind == kRendererPropertyVector)
        block.SetPropertyComponent(name, value, 4, component);
    else if (kind == kRendererPropertyColor)
        block.SetPropertyColorComponent(name, value, 4, component);
    else
        block.SetPropertyFloat(name, value);
    // Has to follow the write, so that the hash is made from the new value.
    renderer->RehashPropertyBlock();
}

// ---- Lifetime ----

void InitializeRendererAnimationBindings()
{
    // Both pointers are set and cleared together, so testing one is enough to make a repeated call
    // harmless.
    if (s_RendererMaterialReferenceBinding != nullptr)
        return;
    s_RendererMaterialReferenceBinding = new RendererAnimationBinding();
    s_RendererMaterialPropertyBinding = new RendererMaterialAnimationBinding();
    RegisterAnimationBinding(kRendererClassID, kRendererMaterialReferenceBinding, s_RendererMaterialReferenceBinding);
    RegisterAnimationBinding(kRendererClassID, kRendererMaterialPropertyBinding, s_RendererMaterialPropertyBinding);
}

void CleanupRendererAnimationBindings()
{
    if (s_RendererMaterialReferenceBinding == nullptr)
        return;
    // Unregistering comes before the deletes, or the registry would still point at freed objects.
    RegisterAnimationBinding(kRendererClassID, kRendererMaterialReferenceBinding, nullptr);
    RegisterAnimationBinding(kRendererClassID, kRendererMaterialPropertyBinding, nullptr);
    delete s_RendererMaterialReferenceBinding;
    delete s_RendererMaterialPropertyBinding;
    s_RendererMaterialReferenceBinding = nullptr;
    s_RendererMaterialPropertyBinding = nullptr;
}

// Null before initialisation and again after clean-up.
RendererAnimationBinding* GetRendererAnimationBinding() { return s_RendererMaterialReferenceBinding; }
RendererMaterialAnimationBinding* GetRendererMaterialAnimationBinding() { return s_RendererMaterialPropertyBinding; }
