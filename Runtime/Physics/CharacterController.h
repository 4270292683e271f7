#pragma once
// CharacterController (class 143): moves its game object as an upright
// capsule that slides along the scene. It owns one controller of the kit's
// controller manager (held by ControllerManagerHolder from physics start to
// clean-up); each move reports the shapes hit as "OnControllerColliderHit",
// keeps the collision flags (1 sides, 2 above, 4 below) and the velocity and
// moves the Transform. Root motion arrives as "OnAnimatorMoveBuiltin".
#include <vector>
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"

struct AnimatorMoveData;
class CharacterController;
namespace physics3d
{
class Controller;
class ControllerManager;
}

// One shape hit of a move, reported after it: the data of the
// "OnControllerColliderHit" message (the bindings make the script's object).
struct ControllerColliderHitRecord
{
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    Vector3f point, normal, moveDirection;
    float moveLength = 0.0f;
};

class CharacterController : public Collider
{
    DECLARE_OBJECT_CLASS(CharacterController, Collider, kCharacterControllerClassID)
public:
    CharacterController(MemLabelId label, int mode);
    ~CharacterController() override;

    void PostLoad(int mode) override;
    void Reset() override;
    // Radius and height fitted to the renderer's or mesh's bounds.
    void ContextualReset() override;
    // "OnAnimatorMoveBuiltin" for class 143.
    static void InitializeClass();

    void SetIsTrigger(bool value) override;
    void GetBounds(Vector3f& center, Vector3f& extents) const override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int flags) override;

    // Collision flags of the move; 0 without a controller.
    UInt32 Move(const Vector3f& motion);
    // Root motion: a move with gravity; false when disabled.
    bool OnAnimatorMoveBuiltin(AnimatorMoveData& data);
    // max(1e-5, ...) of the capsule formula on the lossy scale.
    void GetGlobalRadiusAndHeight(float& radius, float& height) const;

    void SetRadius(float radius);
    void SetHeight(float height);
    void SetCenter(const Vector3f& center);
    void SetSlopeLimit(float degrees);
    void SetStepOffset(float offset);
    void SetDetectCollisions(bool detect);
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    const Vector3f& GetCenter() const { return m_Center; }
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetStepOffset() const { return m_StepOffset; }
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    UInt32 GetCollisionFlags() const { return m_CollisionFlags; }
    bool IsGrounded() const { return (m_CollisionFlags & 4) != 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }
    physics3d::Controller* GetController() const { return m_Controller; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float m_MinMoveDistance = 0.0f;
    float m_SkinWidth = 0.08f;
    float m_SlopeLimit = 45.0f;
    float m_StepOffset = 0.3f;
    float m_Height = 2.0f;
    float m_Radius = 0.3f;
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);

    // The manager went and took the controller with it.
    void ForgetController();

private:
    // The manager releases the controller; controller and shape forgotten.
    void ReleaseController();
    void ApplyRadiusAndHeight();
    Vector3f WorldCenter() const;

    physics3d::Controller* m_Controller = nullptr;
    bool m_DetectCollisions = true;
    float m_VerticalSpeed = 0.0f;
    Vector3f m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    UInt32 m_CollisionFlags = 0;
};

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    // Component's fields only: material, trigger and enabled are not saved.
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height", 2048);
    transfer.Transfer(m_Radius, "m_Radius", 2048);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", 2048);
    transfer.Transfer(m_StepOffset, "m_StepOffset", 2048);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", 2048);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}

void RegisterCharacterControllerClass();

// The kit controller manager (heap allocator) and the hit report every
// controller shares; physics start creates it, clean-up releases it with
// all controllers.
void CreateCharacterControllerManager();
void ReleaseCharacterControllerManager();
physics3d::ControllerManager* GetControllerManager();
