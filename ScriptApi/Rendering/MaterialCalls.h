/*
 * Sets the names and signatures of the engine calls that Material's methods make, as one table of
 * rows expanded by the last line. The self parameter is the material handle, including in the two
 * creation calls, which work on a handle that already exists.
 */
#pragma once

// Engine calls of VelmoEngine.Material (rows: EngineCallTable.h); the shader module's bindings
// (Runtime/Shaders/Bindings) bind them. Properties are addressed by their property number (Shader.PropertyToID),
// except the texture-scale pair, which passes the name itself. Records come back through out pointers.

#include "ScriptApi/EngineCallTable.h"

// Class and call name are joined by an underscore, so the SetFloat row is called as
// ec::Material_SetFloat. A const pointer marks a value going in, while a plain Color or Vector2
// pointer is filled by the engine. A changed signature must be matched in the wrapper and in the
// binding.
#define VELMO_MATERIAL_CALLS(CALL, LATER)                                                                           \
    LATER(Material, get_shader, Ref<Obj>(Obj* self))                                                                \
    LATER(Material, set_shader, void(Obj* self, Obj* shader))                                                       \
    LATER(Material, INTERNAL_CALL_SetColor, void(Obj* self, int32_t nameID, const Color* color))                    \
    LATER(Material, GetColor, void(Obj* self, int32_t nameID, Color* color))                                        \
    LATER(Material, SetTexture, void(Obj* self, int32_t nameID, Obj* texture))                                      \
    LATER(Material, GetTexture, Ref<Obj>(Obj* self, int32_t nameID))                                                \
    LATER(Material, Internal_GetTextureScale, void(Obj* self, const String* name, Vector2* scale))                  \
    LATER(Material, INTERNAL_CALL_SetTextureScale, void(Obj* self, const String* name, const Vector2* scale))       \
    LATER(Material, INTERNAL_CALL_SetMatrix, void(Obj* self, int32_t nameID, const Matrix4x4* matrix))              \
    LATER(Material, SetFloat, void(Obj* self, int32_t nameID, float value))                                         \
    LATER(Material, HasProperty, bool(Obj* self, int32_t nameID))                                                   \
    LATER(Material, set_renderQueue, void(Obj* self, int32_t queue))                                                \
    LATER(Material, Internal_CreateWithShader, void(Obj* self, Obj* shader))                                        \
    LATER(Material, Internal_CreateWithMaterial, void(Obj* self, Obj* source))

// The table is passed by its macro name, so it must be defined above this line.
VELMO_DECLARE_ENGINE_CALLS(VELMO_MATERIAL_CALLS, kMaterialCalls)
