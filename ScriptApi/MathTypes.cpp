/*
 * Registers four plain records in the managed image, field by field and without methods or
 * properties.
 */
#include "ScriptApi/MathTypes.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;

// Each field is given as a member pointer and a separate string. The compiler checks the pointer
// but not the text, so renaming a field means changing both.
void DeclareMathTypes(managed::Image& image)
{
    ClassBuilder<Rect>(image, kNs, "Rect").Field<&Rect::m_XMin>("m_XMin").Field<&Rect::m_YMin>("m_YMin")
        .Field<&Rect::m_Width>("m_Width").Field<&Rect::m_Height>("m_Height");
    ClassBuilder<Bounds>(image, kNs, "Bounds").Field<&Bounds::m_Center>("m_Center")
        .Field<&Bounds::m_Extents>("m_Extents");
    // Weights come first, then bone indices, in the order the struct declares them.
    ClassBuilder<BoneWeight>(image, kNs, "BoneWeight")
        .Field<&BoneWeight::m_Weight0>("m_Weight0").Field<&BoneWeight::m_Weight1>("m_Weight1")
        .Field<&BoneWeight::m_Weight2>("m_Weight2").Field<&BoneWeight::m_Weight3>("m_Weight3")
        .Field<&BoneWeight::m_BoneIndex0>("m_BoneIndex0").Field<&BoneWeight::m_BoneIndex1>("m_BoneIndex1")
        .Field<&BoneWeight::m_BoneIndex2>("m_BoneIndex2").Field<&BoneWeight::m_BoneIndex3>("m_BoneIndex3");
    ClassBuilder<LayerMask>(image, kNs, "LayerMask").Field<&LayerMask::m_Mask>("m_Mask");
}

} // namespace VelmoEngine
