#pragma once
// Image filters: full-screen steps that scripts attach to a camera, run one
// after another with temporary render textures between them (ping-pong), and
// the blit that draws a full-screen quad with a material. Each camera's render
// loop owns one ImageFilters; the camera decides when to Prepare and DoRender
// and computes their flags. Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Component;
class Material;
class Object;
class RenderTexture;
class Texture;

// Renders one step: reads source, writes destination (null: the back buffer).
// The same shape as the script component's callback, so that one passes through.
typedef void (*ImageFilterFunction)(Object* component, Object* source, Object* destination);

struct ImageFilter
{
    Component* component = nullptr;
    ImageFilterFunction renderFunction = nullptr;
    UInt8 transformsToLDR = 0;
    UInt8 afterOpaque = 0;
};

class ImageFilters
{
public:
    ImageFilters() = default;
    // Returns any texture still held to the pool.
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Into the list its after-opaque flag picks, after the last filter whose
    // component sits at or before its own on the game object (equal positions
    // keep the order of registration).
    void AddImageFilter(const ImageFilter& filter);
    // Every entry, in both lists, with that component and function.
    void RemoveImageFilter(const ImageFilter& filter);

    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const dynamic_array<ImageFilter>& GetFinalFilters() const { return m_Final; }
    bool HasImageFilters() const { return !m_AfterOpaque.empty() || !m_Final.empty(); }

    // The scene texture (with depth) and the spare one, while prepared.
    RenderTexture* GetFirstTexture() const { return m_FirstTexture; }
    RenderTexture* GetSecondTexture() const { return m_SecondTexture; }
    // Where the last completed stage ended (null: the back buffer).
    RenderTexture* GetFinalTarget() const { return m_FinalTarget; }
    // What holds the scene when the final stage starts.
    RenderTexture* GetStageSource(bool usesOpaqueTarget, bool rendersToTarget) const;

    // At camera set-up: takes the two textures of this render.
    void Prepare(bool usesOpaqueTarget, bool hdr, int antiAliasing);
    // One stage: the after-opaque one, or the final one (which returns both textures).
    void DoRender(RenderTexture* target, bool usesOpaqueTarget, bool afterOpaque, bool rendersToTarget, bool hdr);

private:
    RenderTexture* GetStageDestination(RenderTexture* target, bool usesOpaqueTarget, bool rendersToTarget) const;
    void ReturnTexture(RenderTexture* texture);

    dynamic_array<ImageFilter> m_AfterOpaque;
    dynamic_array<ImageFilter> m_Final;
    RenderTexture* m_FirstTexture = nullptr;
    RenderTexture* m_SecondTexture = nullptr;
    RenderTexture* m_FinalTarget = nullptr;
};

// A full-screen quad with one pass (pass >= 0) or every pass (-1) of material.
// Binds destination first when setRenderTarget or the active target is multisampled.
void Blit(Texture* source, RenderTexture* destination, Material* material, int pass, bool setRenderTarget);
// Blit with the copy material, every pass, target bound.
void BlitCopy(Texture* source, RenderTexture* destination);
// The copy material (made on first use; null without its shader).
Material* GetBlitCopyMaterial();
// The surfaces to bind for drawing into rt (null: the back buffer). While a
// filter draws into the chain's destination of the source's size, the depth
// is the chain source's, so the filter can depth-test against the scene.
void GetFilterTargetSurfaces(RenderTexture* rt, RenderSurfaceHandle& color, RenderSurfaceHandle& depth);

// True while a filter's render function runs.
bool IsInsideImageFilter();
// The "can't use image filters" error is given once per run; tests put it back.
void ResetImageFilterErrorForTests();
