#pragma once
// The base of the game's own 2D mesh sprites: one textured mesh of quads (four vertices each: corner 0 and 1 share
// y, corner 0 and 2 share x, corner 3 diagonal to 0), its material and texture, a box collider fitted to it, and a
// layout relative to the screen of the sprite camera (the object tagged SpriteStrings::kSpriteCameraTag).
//
// The base never computes texture coordinates nor makes its vertex and texture-coordinate arrays: they come with
// the stored fields or from a subclass (the screen-fraction stretch alone rewrites the first four vertices).
// Subclasses change it through fourteen virtual operations. In play mode it works on the renderer's and the mesh
// filter's own instances; while editing on the shared material and mesh, loaded by the game object's name.
//
// Engine messages: OnEnable runs Activate, Start Initialize, Update Tick, LateUpdate StretchToScreen, OnDestroy
// ReleaseTexture; the editor's OnValidate and Reset run AssignSharedMesh.

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

// Managed "AspectMode": when the start-up hook lays the sprite out again for the actual screen.
enum class AspectMode : int32_t
{
    None = 0,
    WhenNarrower = 1,  // the main camera's aspect below the design aspect
    WhenWider = 2,     // above it
    Always = 3,
};

// Managed "ScreenSizeTable": the device screen sizes in pixels, one selected by kind. Nothing reads it after
// creation; kept for the stored data that names it.
class ScreenSizeTable final : public managed::Object
{
    VELMO_MEMBERS(ScreenSizeTable)
    VELMO_FIELDS(managed::kFieldPublic, kind, size, extra, phoneSize, phoneRetinaSize, phoneTallSize, tabletSize,
        tabletRetinaSize)
    VELMO_METHODS(Clear, Select)

public:
    ScreenSizeTable();

    // kind := 0; answers 0.
    int32_t Clear();
    // kind 0 zeroes size and extra; 1 to 5 pick a size; any other kind logs one error and changes nothing.
    void Select(int32_t kind);

    int32_t kind = 0;
    VelmoEngine::Vector2 size;
    VelmoEngine::Vector2 extra;
    VelmoEngine::Vector2 phoneSize;         // (320, 480)
    VelmoEngine::Vector2 phoneRetinaSize;   // (640, 960)
    VelmoEngine::Vector2 phoneTallSize;     // (640, 1136)
    VelmoEngine::Vector2 tabletSize;        // (768, 1024)
    VelmoEngine::Vector2 tabletRetinaSize;  // (1536, 2048)
};

class MeshSpriteBase : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", MeshSpriteBase, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, worldVertices)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, picker)
    VELMO_FIELDS(managed::kFieldPublic, textureName, texture, normalTexture)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, cameraObject, screenSizes)
    VELMO_FIELDS(managed::kFieldPublic, material, mesh, fittedVertices, vertices, triangles, uvs, normals,
        viewportVertices, stretchToScreen, screenWidthFraction, screenHeightFraction, referenceResolution,
        layoutPending, dirty, designPosition, edgeMargin, designAspect, fitCollider, applyTextureOnLoad, aspectMode,
        pinToScreenEdge, verticalAspectCorrection)
    VELMO_METHODS(CommitLayout, LoadMaterialByName, ClearDirty, ComputeSize, ApplyTexture, Activate, Tick, Relayout,
        Initialize, UploadVertices, UploadMesh, BuildTriangles, PlaceOnScreen, UpdateLayout)
    VELMO_PROPERTIES(Texture, Material, Mesh)
    VELMO_GETTERS(CameraObject, Picker)
    VELMO_METHODS(AssignSharedMaterial, AssignSharedMesh, LoadMeshByName, ReleaseTexture, SetPivot, RecenterVertices,
        StretchToScreen, CaptureDesign, AdoptVertices, ComputeWorldVertices, ComputeViewportVertices, ComputeCenter,
        RoundLocalPosition, Reset)

public:
    template <class T>
    using ArrayOf = managed::Ref<managed::Array<T>>;
    using Vector2 = VelmoEngine::Vector2;
    using Vector3 = VelmoEngine::Vector3;

    // The defaults: referenceResolution (640, 960), fitCollider and applyTextureOnLoad set, a new screen table.
    MeshSpriteBase();
    ~MeshSpriteBase() override;

    // The fourteen virtual operations, in slot order.
    // AdoptVertices(fittedVertices); layoutPending := false.
    virtual void CommitLayout();
    // material := the material resource kMaterialResourcePrefix + the object's name (one log line when missing).
    virtual void LoadMaterialByName();
    virtual void ClearDirty();
    // The full size of a quad centred on the origin, from its first corner: (2|x|, 2|y|, 0). An empty or absent
    // array answers zero.
    virtual Vector3 ComputeSize(ArrayOf<Vector3> vertices);
    // Puts Texture on the material (when there is a renderer and a material).
    virtual void ApplyTexture();
    // Enable hook: CommitLayout, then ClearDirty.
    virtual void Activate();
    // Per-frame hook: nothing here.
    virtual void Tick();
    // UpdateLayout.
    virtual void Relayout();
    // Start-up hook: the high-quality texture, normalTexture, the aspect re-layout, the material.
    virtual void Initialize();
    // Uploads the given vertices with the own triangles, uvs and the normals of the last UploadMesh.
    virtual void UploadVertices(ArrayOf<Vector3> vertices);
    // Uploads the own arrays; the engine computes the normals, which are kept in normals.
    virtual void UploadMesh();
    // triangles := six indices per quad (q, q+3, q+1, q+2, q+3, q), when vertices are a non-empty multiple of 4
    // below 65000 with as many uvs; otherwise triangles stay as they were.
    virtual void BuildTriangles();
    // Moves the sprite to the nearer left or right screen edge, edgeMargin inside it.
    virtual void PlaceOnScreen();
    // The screen layout: every corner to its design viewport place on the actual screen.
    virtual void UpdateLayout();

    // Properties.
    // Lazily the default sprite texture resource (a warning when there is none either).
    managed::Ref<VelmoEngine::Texture> get_Texture();
    void set_Texture(managed::Ref<VelmoEngine::Texture> value);
    managed::Ref<VelmoEngine::Material> get_Material();
    // None keeps the current material (still re-assigned while editing).
    void set_Material(managed::Ref<VelmoEngine::Material> value);
    managed::Ref<VelmoEngine::Mesh> get_Mesh();
    void set_Mesh(managed::Ref<VelmoEngine::Mesh> value);
    // The object tagged as the sprite camera, cached once found; its camera is SpriteCamera().
    managed::Ref<VelmoEngine::GameObject> get_CameraObject();
    // The touch picker (found by its class name) of the nearest ancestor, else the scene's first; cached once
    // found, none when the scene has none.
    managed::Ref<VelmoEngine::MonoBehaviour> get_Picker();
    // The picker as its own class (the touch kit's TouchPicker), null when it is not one.
    template <class Picker>
    managed::Ref<Picker> PickerAs()
    {
        return VelmoEngine::As<Picker>(managed::Ref<managed::Object>(get_Picker()));
    }

    // Operations.
    // While editing: the renderer's shared material := material when it differs.
    void AssignSharedMaterial();
    // While editing: the mesh filter's shared mesh := mesh when it differs.
    void AssignSharedMesh();
    // mesh := the mesh resource kMeshResourcePrefix + the object's name (one log line when missing).
    void LoadMeshByName();
    // In play mode: Texture := none, then normalTexture := none.
    void ReleaseTexture();

    // The screen layout (MeshSpriteLayout.cpp).
    // Moves the quads so the first quad's centre lies on pivot without moving them on screen; fits the collider.
    void SetPivot(Vector3 pivot);
    // The same for the given array, changed in place.
    void RecenterVertices(Vector3 pivot, ArrayOf<Vector3> vertices);
    // The one-shot request: the first quad sized to the screen fractions, then uploaded; clears the request.
    void StretchToScreen();
    // Records designPosition, edgeMargin, designAspect, worldVertices and viewportVertices from where it stands.
    void CaptureDesign();
    // Copies as many vertices as both arrays hold into vertices, then CaptureDesign.
    void AdoptVertices(ArrayOf<Vector3> source);
    void ComputeWorldVertices(ArrayOf<Vector3> source);
    void ComputeViewportVertices(ArrayOf<Vector3> world);
    // The first quad's centre: x the mean of corners 0 and 1, y of corners 0 and 2, z 0. Fewer than three
    // vertices answer zero.
    Vector3 ComputeCenter(ArrayOf<Vector3> vertices);
    // Each local position coordinate rounded to 6 decimal digits.
    void RoundLocalPosition();

    // The camera of CameraObject; null (with one error line per search) when no object carries the tag.
    managed::Ref<VelmoEngine::Camera> SpriteCamera();

    // Engine messages.
    void OnEnable();
    void Start();
    void Update();
    void LateUpdate();
    void OnDestroy();
    void OnValidate();
    void Reset();

    // Fields, in this order.
    ArrayOf<Vector3> worldVertices;
    managed::Ref<VelmoEngine::MonoBehaviour> picker;  // cached touch picker
    managed::Ref<managed::String> textureName;
    managed::Ref<VelmoEngine::Texture> texture;
    managed::Ref<VelmoEngine::Texture> normalTexture;
    managed::Ref<VelmoEngine::GameObject> cameraObject;  // cached
    managed::Ref<ScreenSizeTable> screenSizes;
    managed::Ref<VelmoEngine::Material> material;
    managed::Ref<VelmoEngine::Mesh> mesh;
    ArrayOf<Vector3> fittedVertices;
    ArrayOf<Vector3> vertices;
    ArrayOf<int32_t> triangles;
    ArrayOf<Vector2> uvs;
    ArrayOf<Vector3> normals;
    ArrayOf<Vector3> viewportVertices;
    bool stretchToScreen = false;
    float screenWidthFraction = 0.0f;
    float screenHeightFraction = 0.0f;
    Vector2 referenceResolution;
    bool layoutPending = false;
    bool dirty = false;
    Vector3 designPosition;
    float edgeMargin = 0.0f;
    float designAspect = 0.0f;
    bool fitCollider = true;
    bool applyTextureOnLoad = true;
    AspectMode aspectMode = AspectMode::None;
    bool pinToScreenEdge = false;
    bool verticalAspectCorrection = false;

    // BuildTriangles refuses this many vertices or more.
    static constexpr int32_t kMaxVertices = 65000;

protected:
    bool HasRenderer();
    managed::Ref<VelmoEngine::MeshFilter> FindMeshFilter();
};

} // namespace Game
