#pragma once
// A texture whose pixels come from a moving picture and change every frame.
// Not a registered class of its own (its subclasses register with Texture as
// their base). Every one is in the audio module's video texture list from
// construction to destruction; the module stops, updates and pauses them.
//
// Readable textures keep their frame in a CPU pixel buffer of the padded
// size (one spare row before it in the allocation), uploaded each new frame.
// A second buffer of the same size takes the next frame off the main thread;
// the subclass swaps it in (SwapPixelBuffers) on the main thread. Main thread
// only, but for what a subclass hands its producer.
#include "Runtime/Audio/VideoTextureControl.h"
#include "Runtime/Textures/Texture.h"

class BaseVideoTexture : public Texture, public VideoTextureControl
{
public:
    BaseVideoTexture(MemLabelId label, int mode);
    ~BaseVideoTexture() override;

    // ---- Texture operations ----
    int GetDimension() const override { return kTexDim2D; }
    // The pixel buffer's video area, converted (and scaled) into destination;
    // false without a buffer.
    bool ExtractImage(const ImageView& destination, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_VideoWidth; }
    int GetDataHeight() const override { return m_VideoHeight; }
    int GetGLWidth() const override { return m_TextureWidth; }
    int GetGLHeight() const override { return m_TextureHeight; }
    bool HasMipMap() const override { return false; }
    int CountMipmaps() const override { return 1; }
    // The frames come again by themselves: nothing to unload or upload here.
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    int GetMemoryUsage() const override { return m_TextureWidth * m_TextureHeight * 4; }
    bool CleanupOnMainThread() override;

    // ---- Video operations ----
    // Uploads the new frame, if any.
    virtual void Update() = 0;
    virtual bool Play();
    virtual void Pause() { m_Playing = false; }
    virtual void Stop() { m_Playing = false; }
    virtual bool IsPlaying() const { return m_Playing; }
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    // The format of the pixel buffer's pixels.
    virtual TextureFormat GetBufferTextureFormat() const { return kTexFormatARGB32; }
    virtual bool CanSetReadable(bool readable) const { return readable; }

    // ---- The audio module's calls ----
    void StopVideo() override { Stop(); }
    void ClearUpdatedThisFrame() override { m_UpdatedThisFrame = false; }
    bool IsVideoPlaying() const override { return IsPlaying(); }
    void UpdateVideo() override { Update(); }
    void PauseVideo() override { Pause(); }

    bool IsReadable() const { return m_Readable; }
    bool DidUpdateThisFrame() const { return m_UpdatedThisFrame; }
    int GetPaddedWidth() const { return m_PaddedWidth; }
    int GetPaddedHeight() const { return m_PaddedHeight; }
    // The front pixel buffer (padded width x padded height), null when not readable or not set up.
    const UInt32* GetPixelBuffer() const { return m_PixelBuffer; }

    // Whether padded width x (padded height + 1) pixels of 4 bytes fit a
    // 32-bit size; logs "integer overflow in addition" or "integer overflow in
    // multiplication" as an error when not.
    static bool CheckVideoBufferSize(int paddedWidth, int paddedHeight);

protected:
    // Sets up the video memory for frames of width x height: sizes, buffers
    // (readable), the device texture, its sampling and UV scale. False (with
    // the error logged) when the buffers cannot be had or the size is empty.
    bool InitVideoMemory(int width, int height);
    // Sends the front buffer's padded area to the device, padding the edge
    // row and column first. Without a buffer the frame counts as updated only
    // when not readable (the texture shows the producer's own texture).
    void UploadFrame();
    void FreePixelBuffers();
    // The second buffer (same size as the front), where the next frame goes.
    UInt32* GetBackPixelBuffer() { return m_BackBuffer; }
    UInt32* GetMutablePixelBuffer() { return m_PixelBuffer; }
    void SwapPixelBuffers();
    void SetReadableFlag(bool readable) { m_Readable = readable; }
    void SetPlayingFlag(bool playing) { m_Playing = playing; }

private:
    UInt32* AllocatePixelBuffer(size_t pixels);
    void DeleteDeviceTexture();

    UInt32* m_PixelAllocation = nullptr;
    UInt32* m_PixelBuffer = nullptr; // one row into m_PixelAllocation
    UInt32* m_BackAllocation = nullptr;
    UInt32* m_BackBuffer = nullptr;
    int m_VideoWidth = 16;
    int m_VideoHeight = 16;
    int m_TextureWidth = 16;
    int m_TextureHeight = 16;
    int m_PaddedWidth = 0;
    int m_PaddedHeight = 0;
    bool m_Playing = false;
    bool m_UpdatedThisFrame = false;
    bool m_Readable = true;
};

// The video texture whose device texture has the identifier, or null.
BaseVideoTexture* FindVideoTextureForID(TextureID texture);
