/*
 * Registers three engine record types with a managed image and pins the layout of CombineInstance
 * at compile time.
 */
#include "ScriptApi/Core/EngineRecords.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

#include <cstddef>

namespace VelmoEngine {

using managed::ClassBuilder;

// Two int32_t fields fill bytes 0 to 7, so the matrix starts at 8 and takes the remaining 64 of
// 72.
static_assert(sizeof(CombineInstance) == 72 && offsetof(CombineInstance, m_Transform) == 8);

void DeclareEngineRecords(managed::Image& image)
{
    using C = CombineInstance;
    ClassBuilder<C>(image, kNs, "CombineInstance").Members();
    using P = ContactPoint;
    ClassBuilder<P>(image, kNs, "ContactPoint").Members();
    using H = ControllerColliderHit;
    ClassBuilder<H>(image, kNs, "ControllerColliderHit").Members();
}

} // namespace VelmoEngine
