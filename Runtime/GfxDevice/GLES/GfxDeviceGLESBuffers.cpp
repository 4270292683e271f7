// The GLES devices' buffers: the level's VBOs and dynamic VBO over the
// device's vertex-input record, and transform-feedback skinning (level 3).
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GLES/DynamicVBOGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

VBO* GfxDeviceGLES::CreateVBO()
{
    VBO* vbo = m_Level == 3 ? static_cast<VBO*>(new GLES3VBO(m_State.vertexInput))
                            : static_cast<VBO*>(new GLES2VBO(m_State.vertexInput));
    RegisterVBO(*vbo);
    return vbo;
}

void GfxDeviceGLES::DeleteVBO(VBO* vbo)
{
    if (vbo == nullptr)
        return;
    UnregisterVBO(*vbo);
    delete vbo;
}

DynamicVBO& GfxDeviceGLES::GetDynamicVBO()
{
    if (m_State.dynamicVBO == nullptr)
    {
        if (m_Level == 3)
            m_State.dynamicVBO = new DynamicGLES3VBO(m_State.vertexInput);
        else
        {
            DynamicGLES2VBO* dynamic = new DynamicGLES2VBO(m_State.vertexInput);
            // Level-2 VBOs draw quads and custom indices through its scratch memory.
            m_State.vertexInput.scratch = dynamic;
            m_State.dynamicVBO = dynamic;
        }
    }
    return *m_State.dynamicVBO;
}

GPUSkinningInfo* GfxDeviceGLES::CreateGPUSkinningInfo()
{
    if (m_Level != 3 || !gGraphicsCaps.hasTransformFeedbackSkinning)
        return nullptr;
    return new TransformFeedbackSkinningInfo(m_State.programBinding);
}

void GfxDeviceGLES::DeleteGPUSkinningInfo(GPUSkinningInfo* info)
{
    delete info;
}

void GfxDeviceGLES::SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame)
{
    if (info == nullptr)
        return;
    info->SkinMesh(lastThisFrame);
    // A pass binds uniform-buffer point 0 or texture unit 0 (making it active) behind the caches.
    m_State.constantBuffers.ForgetBoundBuffers();
    m_State.textureUnits[0].texture = TextureUnitState::kUnsetTexture;
    m_State.activeGLTextureUnit = -1;
}

void GfxDeviceGLES::UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* boneInfluences,
                                         bool dirty)
{
    if (info != nullptr)
        info->UpdateSourceData(vertices, boneInfluences, dirty);
}

void GfxDeviceGLES::UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses)
{
    if (info != nullptr)
        info->UpdateBonePoses(boneCount, poses);
}
