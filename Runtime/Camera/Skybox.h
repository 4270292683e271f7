#pragma once
// Draws a skybox material as a cube around the camera at infinite depth:
// a six-pass material one face per pass, any other one all faces per pass
// with cube-map texture coordinates. Main thread, inside a camera's render.
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector3f.h"

class Camera;
class Material;

// What the sky drawing needs of a camera.
struct SkyboxCameraParams
{
    Vector3f position = Vector3f(0, 0, 0);
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    float fieldOfView = 60.0f; // degrees, vertical
    float aspect = 1.0f;
    bool orthographic = false;
};

// The projection the sky is drawn with: the far plane at infinity.
Matrix4x4f CalculateSkyboxProjection(const SkyboxCameraParams& camera);
// Draws the material for the camera; a null material draws nothing. The
// device's matrices are restored at the end.
void RenderSkybox(Material* material, const SkyboxCameraParams& camera);
// The same for a camera component.
void RenderSkybox(Material* material, const Camera& camera);

// The sky cube: 24 vertices (x, y, z, u, v), four per face in the order
// +z, -z, +x, -x, +y, -y.
extern const float kSkyboxCubeVertices[24][5];

// The camera-side choice: an enabled skybox record's material, else the
// render settings' skybox material.
struct SkyboxRecord
{
    bool enabled = false;
    Material* material = nullptr;
};
Material* ChooseSkyboxMaterial(const SkyboxRecord* cameraSkybox, Material* settingsMaterial);
