#pragma once
// Texture (class 27, abstract, base NamedObject): what every texture shares.
// Its sampling settings, its identity on the graphics device (TextureID), the
// UV scale and texel size shaders read, and the list of property-sheet
// texture environments that show it (kept by TexEnvTexture). It also owns
// the process-wide anisotropy mode and limits, the master texture limit and
// the bulk unload / reload of every texture. Main thread only.
//
// Without a graphics device (content builder, tools) a texture still takes
// its ID from the device's counter (AllocateTextureID) and skips every device
// call.
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"

class ImageView;

enum TextureFilterMode : SInt32
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode : SInt32
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};

// Sampling settings, serialized under this type name (four 4-byte fields).
struct GLTextureSettings
{
    SInt32 m_FilterMode = kTexFilterBilinear;
    SInt32 m_Aniso = 1; // 0 and 1 both mean none
    float m_MipBias = 0.0f;
    SInt32 m_WrapMode = kTexWrapRepeat;

    void Reset() { *this = GLTextureSettings(); }
    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

// Anisotropic filtering modes of SetAnisotropicMode.
enum AnisotropicMode : SInt32
{
    kAnisoDisabled = 0,
    kAnisoPerTexture = 1,
    kAnisoForced = 2,
};

// Errors of the texture module: to the log as errors, error number 0, no
// source file, with the texture (may be null) as context.
void ReportTextureError(const char* message, const Object* context = nullptr);

class Texture : public NamedObject, public TexEnvTexture
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject, kTextureClassID)
public:
    // Defaults, then a texture ID from the device (or its counter).
    Texture(MemLabelId label, int mode);
    // Runs the release, then the named-object part.
    ~Texture() override;

    // The release of device resources: frees the texture ID (then 0) and
    // unlinks every texture environment. Safe to run twice.
    bool CleanupOnMainThread() override;
    // Filter mode into 0..2, wrap mode into 0..1 (aniso and mip bias as they are).
    void CheckConsistency() override;
    // Usage mode and colour space become 0.
    void Reset() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    // ---- The texture operations, in this order ----
    // The TextureDimension number (kTexDim*).
    int GetDimension() const override = 0;
    // Copies the top image (image index) into destination, scaled to its size.
    virtual bool ExtractImage(const ImageView& destination, int imageIndex = 0) const = 0;
    // The ID to bind to show the image at its own pixel size; base: the texture ID.
    virtual TextureID GetUnscaledTextureID() const { return m_TextureID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    // Whether the device takes the texture at its own non-power-of-two size; base: false.
    virtual bool KeepsNonPowerOfTwoSize() const { return false; }
    // Size of the device texture; base: the data size.
    int GetGLWidth() const override { return GetDataWidth(); }
    int GetGLHeight() const override { return GetDataHeight(); }
    virtual bool HasMipMap() const = 0;
    virtual int CountMipmaps() const = 0;
    // Sends the sampling settings to the device, then NotifyMipBias.
    virtual void ApplySettings();
    // Frees the device storage (the IDs stay).
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    // Re-creates the device storage.
    virtual void UploadToGfxDevice() = 0;
    // ---- Texture2D declares these (Cubemap inherits them) ----
    virtual void UploadTexture(bool dontUseSubImage) {}
    virtual bool InitTexture(int width, int height, TextureFormat format, UInt32 flags = 1, int imageCount = 1,
                             UInt32 nativeTexture = 0)
    {
        return false;
    }
    virtual void UpdateImageData() {}
    virtual void UpdateImageDataKeepMipmaps() {}
    virtual void RebuildMipMap() {}

    // ---- Fields ----
    TextureID GetTextureID() const override { return m_TextureID; }
    // The GL texture name behind the texture ID (0 without a device).
    int GetNativeTextureID() const;
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    float GetMipBias() const override { return m_TextureSettings.m_MipBias; }
    int GetUsageMode() const { return m_UsageMode; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    float GetUVScaleX() const override { return m_UVScaleX; }
    float GetUVScaleY() const override { return m_UVScaleY; }
    float GetTexelSizeX() const override { return m_TexelSizeX; }
    float GetTexelSizeY() const override { return m_TexelSizeY; }

    // Setters: each stores the value; all but SetStoredColorSpace (and
    // SetAnisoLevel, whose caller applies) call ApplySettings when it changed.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetMipBias(float bias);
    void SetUsageMode(int mode);
    void SetColorSpace(int colorSpace);
    void SetStoredColorSpace(int colorSpace) { m_ColorSpace = colorSpace; }
    void SetAnisoLevel(int level) { m_TextureSettings.m_Aniso = level; }
    // UV scale pushed to the environments (NotifyUVScale); texel size as it stands.
    void SetUVScale(float x, float y);
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    // ---- Process-wide ----
    static int GetMasterTextureLimit();
    // Stores the limit; with reloadTextures every texture but procedural ones
    // is unloaded and uploaded again. Nothing when the limit is unchanged.
    static void SetMasterTextureLimit(int limit, bool reloadTextures = true);
    static int GetAnisotropicMode();
    // Stores the mode, sets the limits from it and re-applies every texture's
    // settings; nothing when the mode is unchanged and force is false.
    static void SetAnisotropicMode(int mode, bool force = false);
    // Reports "gUserMinAniso < 1" / "gUserMaxAniso > 16" and stores the values anyway.
    static void SetAnisoLimits(int minAniso, int maxAniso);
    static void GetAnisoLimits(int& minAniso, int& maxAniso);
    // The anisotropy a texture samples with under the limits in force.
    static int ComputeEffectiveAniso(const GLTextureSettings& settings);
    // Over every live texture but procedural ones (IDs that no longer resolve
    // are skipped): UnloadFromGfxDevice (forceUnloadAll) when unload, then
    // UploadToGfxDevice when reload.
    static void ReloadAll(bool unload = true, bool reload = true, bool forceUnloadAll = false);
    // The process-wide state back to its start values (tests).
    static void ResetProcessState();

protected:
    // The device part of ApplySettings for one device texture (nothing without a device).
    void ApplySettingsToDevice(TextureID texture, bool hasMipMap) const;
    // The colour space the device gets: the texture's in linear rendering, else 0.
    int GetDeviceColorSpace() const;
    // The release; subclasses call it from theirs.
    void ReleaseTextureID();

    GLTextureSettings m_TextureSettings;
    TextureID m_TextureID = 0;
    SInt32 m_UsageMode = 0;
    SInt32 m_ColorSpace = 0;
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
};

// A new texture ID from the device, or from the device's counter without one.
TextureID CreateTextureIDForTexture();
// Frees an ID through the device (nothing without one).
void FreeTextureIDForTexture(TextureID texture);
