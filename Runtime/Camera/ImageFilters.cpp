#include "Runtime/Camera/ImageFilters.h"

ImageFilters::~ImageFilters() {}
void ImageFilters::AddImageFilter(const ImageFilter&) {}
void ImageFilters::RemoveImageFilter(const ImageFilter&) {}
RenderTexture* ImageFilters::GetStageSource(bool, bool) const { return m_FirstTexture; }
void ImageFilters::Prepare(bool, bool, int) {}
void ImageFilters::DoRender(RenderTexture*, bool, bool, bool, bool) {}
void Blit(Texture*, RenderTexture*, Material*, int, bool) {}
void BlitCopy(Texture*, RenderTexture*) {}
Material* GetBlitCopyMaterial() { return nullptr; }
void GetFilterTargetSurfaces(RenderTexture*, RenderSurfaceHandle&, RenderSurfaceHandle&) {}
bool IsInsideImageFilter() { return false; }
void ResetImageFilterErrorForTests() {}
