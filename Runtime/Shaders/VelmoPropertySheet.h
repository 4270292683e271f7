#pragma once
// VelmoPropertySheet: the saved half of a material's property values (what a
// material file stores, what survives a rebuild of the runtime sheet and what
// clones copy). Three ordered maps keyed by property name: texture
// environments, floats and four-float vectors (colours in gamma space,
// unconverted). Keys order by the name's interned index, so entries follow
// the order in which the process interned the names. Main thread only.
#include <map>
#include <utility>
#include <vector>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Textures/Texture.h"

namespace ShaderKit
{
class PropertySheet;
}

// Texture flag of the scale and offset nodes in type trees.
constexpr UInt32 kFieldFlagSavedTexEnvVector = 0x200000;

// One saved texture property: its placement and texture (by reference).
struct VelmoTexEnv
{
    Vector2f m_Scale = Vector2f(1, 1);
    Vector2f m_Offset = Vector2f(0, 0);
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "VelmoTexEnv"; }
    // The stream order differs from the memory order: texture, scale, offset.
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale", kFieldFlagSavedTexEnvVector);
        transfer.Transfer(m_Offset, "m_Offset", kFieldFlagSavedTexEnvVector);
    }
};

// A map key as it travels: the name's text, interned again when read.
struct SavedPropertyName
{
    FastPropertyName name;

    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        EngineString text;
        if constexpr (!TransferFunction::IsReading())
            text = name.GetName();
        transfer.Transfer(text, "name");
        if constexpr (TransferFunction::IsReading())
            name.Init(text.c_str());
    }
};
template<> struct TransferMinimumStreamSize<SavedPropertyName>
{
    static constexpr size_t Get() { return 4; }
};

class VelmoPropertySheet
{
public:
    typedef std::map<FastPropertyName, VelmoTexEnv> TexEnvMap;
    typedef std::map<FastPropertyName, float> FloatMap;
    typedef std::map<FastPropertyName, ColorRGBAf> ColorMap;

    static const char* GetTypeString() { return "VelmoPropertySheet"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Adds every property of the shader's default sheet the maps lack (texture
    // companions "_ST" / "_TexelSize" are not saved); existing values stay.
    void AddNewShaderProperties(const ShaderKit::PropertySheet& shaderDefaults);
    // Writes every saved value of a property the sheet has into it (colours to
    // linear in linear colour space, textures with their scale and offset).
    void AssignDefinedPropertiesTo(ShaderKit::PropertySheet& sheet) const;
    // Copies each of other's entries whose name this sheet lacks.
    void AddMissingFrom(const VelmoPropertySheet& other);
    void Clear();

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

private:
    template<class TransferFunction, class Map> static void TransferMap(TransferFunction& transfer, Map& map,
                                                                        const char* name);
};

// Each map goes through an array of (name, value) pairs under a "map" node;
// reading empties it first and a name read twice keeps its first value.
template<class TransferFunction, class Map>
void VelmoPropertySheet::TransferMap(TransferFunction& transfer, Map& map, const char* name)
{
    typedef std::pair<SavedPropertyName, typename Map::mapped_type> Entry;
    if constexpr (TransferFunction::IsRemapping())
    {
        for (auto& item : map)
            transfer.Transfer(item.second, "second");
        return;
    }
    else
    {
        std::vector<Entry> entries;
        if constexpr (!TransferFunction::IsReading())
        {
            entries.reserve(map.size());
            for (const auto& item : map)
                entries.emplace_back(SavedPropertyName{item.first}, item.second);
        }
        if constexpr (TransferFunction::IsTypeTree())
        {
            transfer.BeginTransfer(name, "map", &map, 0);
            transfer.TransferSTLStyleArray(entries);
            transfer.EndTransfer();
        }
        else
            transfer.Transfer(entries, name);
        if constexpr (TransferFunction::IsReading())
        {
            map.clear();
            for (const Entry& entry : entries)
                map.emplace(entry.first.name, entry.second);
        }
    }
}

template<class TransferFunction>
void VelmoPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferMap(transfer, m_TexEnvs, "m_TexEnvs");
    TransferMap(transfer, m_Floats, "m_Floats");
    TransferMap(transfer, m_Colors, "m_Colors");
}
