#pragma once
// WebCamTexture (class 158, registered with base Texture): a device camera
// through the platform's capture framework. Frames arrive on "cameraQueue";
// Update (main thread, each frame while playing) sets the video memory up on
// the first frame and again whenever the frame size changes, takes the new
// frame and uploads it. The script-callable side is the plain methods below.
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"

class WebCamCaptureController;

// A capture device as scripts list it.
struct WebCamDevice
{
    std::string name; // unique within the list
    bool isFrontFacing = false;
};

// The video capture devices in the platform's order, their names made unique
// (name, name 1, name 2, ...). Without the framework: the error and none.
std::vector<WebCamDevice> GetWebCamDevices();
// The listed index of the device of that name (empty: the first), or -1
// after the error.
int FindWebCamDevice(const std::string& name);

class BaseWebCamTexture : public BaseVideoTexture
{
public:
    BaseWebCamTexture(MemLabelId label, int mode) : BaseVideoTexture(label, mode) {}
    const std::string& GetDeviceName() const { return m_DeviceName; }
    void SetDeviceName(const std::string& name) { m_DeviceName = name; }

private:
    std::string m_DeviceName;
};

class WebCamTexture : public BaseWebCamTexture
{
    DECLARE_OBJECT_CLASS(WebCamTexture, BaseWebCamTexture, kWebCamTextureClassID)
public:
    WebCamTexture(MemLabelId label, int mode);
    // Stops the capture.
    ~WebCamTexture() override;
    bool CleanupOnMainThread() override;

    void Update() override;
    // Starts (or resumes) the capture; the texture plays even when no device
    // could be opened (the error says why).
    bool Play() override;
    void Pause() override;
    void Stop() override;
    int GetVideoRotationAngle() const override;
    bool IsVideoVerticallyMirrored() const override;
    TextureFormat GetBufferTextureFormat() const override { return kTexFormatBGRA32; }
    bool CanSetReadable(bool readable) const override;

    // ---- Script-callable ----
    int GetRequestedWidth() const { return m_RequestedWidth; }
    void SetRequestedWidth(int width) { m_RequestedWidth = width; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    void SetRequestedHeight(int height) { m_RequestedHeight = height; }
    float GetRequestedFPS() const { return m_RequestedFPS; }
    void SetRequestedFPS(float fps) { m_RequestedFPS = fps; }
    // Applies readable when CanSetReadable allows it.
    void SetReadable(bool readable);
    bool IsCaptureStarted() const { return m_CaptureStarted; }
    // The controller while capturing (tests and diagnostics), else null.
    WebCamCaptureController* GetController() const { return m_Controller.get(); }

private:
    bool StartCapture();

    int m_RequestedWidth = 0;
    int m_RequestedHeight = 0;
    float m_RequestedFPS = 0.0f;
    bool m_CaptureStarted = false;
    std::unique_ptr<WebCamCaptureController> m_Controller;
};
