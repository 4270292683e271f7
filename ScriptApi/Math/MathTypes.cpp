/*
 * Registers LayerMask, the one math struct defined in MathTypes.h itself, with the script image.
 */
#include "ScriptApi/Math/MathTypes.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

void DeclareMathTypes(managed::Image& image)
{
    managed::ClassBuilder<LayerMask>(image, kNs, "LayerMask").Members();
}

} // namespace VelmoEngine
