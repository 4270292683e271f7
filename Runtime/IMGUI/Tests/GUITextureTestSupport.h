#pragma once
// Engine objects the GUI texture tests make from code (shaders from their text, textures), destroyed together.
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Shaders/Shader.h"

namespace guitexturetest
{
class TrackedObjects
{
public:
    template<class T>
    T* Track(T* object)
    {
        m_Tracked.push_back(object->GetInstanceID());
        return object;
    }
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = Track(static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0)));
        shader->SetScript(EngineString(text.c_str()));
        return shader;
    }
    void DestroyTracked()
    {
        for (SInt32 id : m_Tracked)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object, true);
        m_Tracked.clear();
    }

private:
    std::vector<SInt32> m_Tracked;
};
} // namespace guitexturetest
