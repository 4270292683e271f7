// The colour tween: eases the colour of the object's GUI texture, GUI text, renderer materials or light toward
// one end colour, each material of a renderer from its own start.

#include "Tween/Tweener.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/GUI/GUIText.h"
#include "ScriptApi/GUI/GUITexture.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Light.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Platform/Managed/String.h"

namespace Tween {

using namespace VelmoEngine::prelude;

using managed::Ref;
using VelmoEngine::Color;
using VelmoEngine::GameObject;
using VelmoEngine::Light;
using VelmoEngine::Material;
using VelmoEngine::Renderer;

namespace {

constexpr int32_t kTintStart = 0;
constexpr int32_t kTintEnd = 1;
constexpr int32_t kTintCurrent = 2;
constexpr int32_t kTintSlots = 3;

// What carries the object's colour: the first of these it has, tested in this order on every use.
struct TintHolder
{
    Ref<VelmoEngine::GUITexture> guiTexture;
    Ref<VelmoEngine::GUIText> guiText;
    Ref<Renderer> renderer;
    Ref<Light> light;
};

TintHolder TintHolderOf(const Ref<GameObject>& object)
{
    TintHolder holder;
    if (!object)
        return holder;
    if ((holder.guiTexture = object->GetComponent<VelmoEngine::GUITexture>()))
        return holder;
    if ((holder.guiText = object->GetComponent<VelmoEngine::GUIText>()))
        return holder;
    if ((holder.renderer = object->GetComponent<Renderer>()))
        return holder;
    holder.light = object->GetComponent<Light>();
    return holder;
}

// A slot the renderer leaves empty, a GUI text without a material, a destroyed material: no colour to read or
// write.
bool TintUsable(const Ref<Material>& material)
{
    return static_cast<bool>(material);
}

} // namespace

const char* Tweener::NamedColorProperty(NamedValueColor member)
{
    switch (member)
    {
    case TintColor: return "_TintColor";
    case MainColor:
    default: return "_Color";
    }
}

void Tweener::PrepareColorTo()
{
    const TintHolder holder = TintHolderOf(get_gameObject());
    const Ref<managed::String> property = Str(NamedColorProperty(namedColor));
    if (holder.renderer)
    {
        // One row per material the renderer has now; the rows stay fixed for the run.
        Ref<Renderer::MaterialArray> materials = holder.renderer->get_materials();
        const int32_t rows = materials ? materials->GetCount() : 0;
        colorValues = managed::Array<Color>::Create(rows * kTintSlots);
        for (int32_t row = 0; row < rows; ++row)
        {
            const Ref<Material>& material = (*materials)[row];
            const Color start = TintUsable(material) ? material->GetColor(property) : Color();
            (*colorValues)[row * kTintSlots + kTintStart] = start;
            (*colorValues)[row * kTintSlots + kTintEnd] = start;
        }
    }
    else
    {
        // Without any holder the one row stays (0, 0, 0, 0).
        colorValues = managed::Array<Color>::Create(kTintSlots);
        Color start;
        if (holder.guiTexture)
            start = holder.guiTexture->get_color();
        else if (holder.guiText)
        {
            Ref<Material> material = holder.guiText->get_material();
            if (TintUsable(material))
                start = material->get_color();
        }
        else if (holder.light)
            start = holder.light->get_color();
        (*colorValues)[kTintStart] = start;
        (*colorValues)[kTintEnd] = start;
    }

    const int32_t rows = colorValues->GetCount() / kTintSlots;
    const bool tintGiven = Table::Has(arguments, Params::kTint);
    const Color tint = tintGiven ? Table::Read<Color>(arguments, Params::kTint) : Color();
    for (int32_t row = 0; row < rows; ++row)
    {
        Color& end = (*colorValues)[row * kTintSlots + kTintEnd];
        if (tintGiven)
            end = tint;
        else
        {
            end.r = Table::ReadOr<float>(arguments, Params::kRedPart, end.r);
            end.g = Table::ReadOr<float>(arguments, Params::kGreenPart, end.g);
            end.b = Table::ReadOr<float>(arguments, Params::kBluePart, end.b);
            end.a = Table::ReadOr<float>(arguments, Params::kAlphaPart, end.a);
        }
        if (Table::Has(arguments, Params::kExtent))
            end.a = Table::Read<float>(arguments, Params::kExtent);
        else if (Table::Has(arguments, Params::kOpacity))
            end.a = Table::Read<float>(arguments, Params::kOpacity);
    }
}

void Tweener::StepColorTo()
{
    managed::Array<Color>& v = *colorValues;
    const int32_t rows = v.GetCount() / kTintSlots;
    for (int32_t row = 0; row < rows; ++row)
    {
        const Color start = v[row * kTintSlots + kTintStart];
        const Color end = v[row * kTintSlots + kTintEnd];
        Color& current = v[row * kTintSlots + kTintCurrent];
        current.r = (this->*easeFunction)(start.r, end.r, fraction);
        current.g = (this->*easeFunction)(start.g, end.g, fraction);
        current.b = (this->*easeFunction)(start.b, end.b, fraction);
        current.a = (this->*easeFunction)(start.a, end.a, fraction);
    }

    const TintHolder holder = TintHolderOf(get_gameObject());
    const Ref<managed::String> property = Str(NamedColorProperty(namedColor));
    // The current colours, then at the end the end colours themselves, whatever the curve gave at 1.
    auto apply = [&](int32_t slot) {
        if (rows == 0)
            return;
        if (holder.guiTexture)
            holder.guiTexture->set_color(v[slot]);
        else if (holder.guiText)
        {
            Ref<Material> material = holder.guiText->get_material();
            if (TintUsable(material))
                material->set_color(v[slot]);
        }
        else if (holder.renderer)
        {
            Ref<Renderer::MaterialArray> materials = holder.renderer->get_materials();
            const int32_t count = materials ? materials->GetCount() : 0;
            // Rows beyond the materials the renderer has now are skipped.
            for (int32_t row = 0; row < rows && row < count; ++row)
                if (TintUsable((*materials)[row]))
                    (*materials)[row]->SetColor(property, v[row * kTintSlots + slot]);
        }
        else if (holder.light)
            holder.light->set_color(v[slot]);
    };
    apply(kTintCurrent);
    if (fraction == 1.0f)
        apply(kTintEnd);
}

} // namespace Tween
