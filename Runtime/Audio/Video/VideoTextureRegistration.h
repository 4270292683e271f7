#pragma once
// Declares the video texture classes (WebCamTexture) for the engine start,
// after the texture module's. Once per process; later calls do nothing.
void DeclareVideoTextureClasses();
