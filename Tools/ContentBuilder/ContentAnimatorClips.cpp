#include "Tools/ContentBuilder/Internal/ContentAnimatorClips.h"

tavrin::animation::ClipMuscleConstant* BuildContentClipMuscleConstant(const AnimationClip& clip,
                                                                      tavrin::memory::Allocator& allocator,
                                                                      AnimationClipBindingConstant& bindings,
                                                                      UInt32& size)
{
    size = 0;
    return nullptr;
}

void PrepareContentAnimatorClipFields(int classID, const rapidjson::Value*& fields, rapidjson::Document& copy,
                                      ContentReferenceTable& references, const EngineString& where,
                                      std::vector<EngineString>& errors)
{
}

void FinishContentAnimatorClipDump(Object& object, rapidjson::Value& fields, ContentReferenceTable& references,
                                   rapidjson::Document::AllocatorType& allocator)
{
}

const char* ContentAnimatorSeedDescription() { return "{\"objects\": []}"; }
