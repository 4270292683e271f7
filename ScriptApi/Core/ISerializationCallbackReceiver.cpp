/*
 * Registers ISerializationCallbackReceiver in a managed image as an interface class, with its two
 * callbacks taken from the header's member list.
 */
#include "ScriptApi/Core/ISerializationCallbackReceiver.h"

#include "ScriptApi/Internal/ApiSupport.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;

void DeclareISerializationCallbackReceiver(managed::Image& image)
{
    ClassBuilder<ISerializationCallbackReceiver>(image, kNs, "ISerializationCallbackReceiver", managed::kClassInterface).Members();
}

} // namespace VelmoEngine
