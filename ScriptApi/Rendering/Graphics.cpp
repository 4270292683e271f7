/*
 * Passes a script's texture drawing record to the engine by the address of a by-value copy, which
 * lasts only for the call, and declares the record and the Graphics class to scripts.
 */
#include "ScriptApi/Rendering/Graphics.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/GraphicsCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

namespace ec = EngineCall;

void Graphics::DrawTexture(InternalDrawTextureArguments arguments) { ec::Graphics_DrawTexture(&arguments); }

void DeclareGraphics(managed::Image& image)
{
    managed::ClassBuilder<InternalDrawTextureArguments>(image, kNs, "InternalDrawTextureArguments").Members();
    managed::ClassBuilder<Graphics>(image, kNs, "Graphics", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
