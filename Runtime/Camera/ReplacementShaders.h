#pragma once
// Drawing objects with one replacement shader instead of their own: for each
// material slot the replacement subshader whose tag value matches the
// object's own shader (the first subshader when no tag is given), sorted by
// sorting layer, sorting order, subshader and nearest first, every pass of
// that subshader drawn, no batching. The camera's depth textures are drawn so.
// Main thread only, inside a camera's render.
#include <cstddef>
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Core/Math/Matrix4x4f.h"

class Material;
class Shader;
struct VisibleNode;

struct ReplacementDraw
{
    float distance;
    SInt32 subshaderIndex;
    Material* material;
    const VisibleNode* visibleNode;
    Shader* shader;
    SInt32 materialSlot;
    SInt16 sortingLayer;
    SInt16 sortingOrder;
};

typedef dynamic_array<ReplacementDraw> ReplacementDraws;

// Appends the draw of one slot, or nothing when the object's shader has no
// value for the tag or no replacement subshader carries that value. An empty
// tag draws every object with subshader 0. A null material is the default one.
void AddReplacementDraw(ReplacementDraws& draws, Material* material, Shader& replacementShader, bool noTag,
                        int tag, const VisibleNode& node, int materialSlot, UInt32 sortingKey, float distance);
// The order the draws run in (a before b).
bool ReplacementDrawBefore(const ReplacementDraw& a, const ReplacementDraw& b);

// Visible nodes: distance = the view depth of each bounds centre under worldToCamera.
void RenderNodesWithReplacement(const VisibleNode* nodes, size_t count, const Matrix4x4f& worldToCamera,
                                Shader* replacementShader, const char* tag);
// Render queue records: distance = the record's sort distance; the material is
// taken again from the renderer's slot.
void RenderQueueWithReplacement(const RenderQueue& queue, const Matrix4x4f& worldToCamera,
                                Shader* replacementShader, const char* tag);
