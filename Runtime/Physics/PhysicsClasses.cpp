/*
 * Runs the registration functions of the 3D physics classes one after another, behind a flag that
 * lets the list run only once per process. The rigid body comes first, then the manager, the
 * colliders and joints by class ID, and the cloths last. The functions are called directly and
 * return nothing, so a failure inside one is not seen here.
 */
#include "Runtime/Physics/PhysicsClasses.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/SpringJoint.h"
#include "Runtime/Physics/WheelCollider.h"

void RegisterPhysicsClasses()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the first registration, so a call made from inside one of them returns at once
    // instead of starting the list again.
    registered = true;
    // By class ID, except the cloths (base first) and the cloth renderer
    // after its cloth; the terrain collider joins with the terrain.
    RegisterRigidbodyClass();         // 54
    RegisterPhysicsManagerClass();    // 55
    RegisterColliderClass();          // 56
    RegisterJointClass();             // 57
    RegisterHingeJointClass();        // 59
    RegisterMeshColliderClass();      // 64
    RegisterBoxColliderClass();       // 65
    RegisterConstantForceClass();     // 75
    RegisterPhysicMaterialClass();    // 134
    RegisterSphereColliderClass();    // 135
    RegisterCapsuleColliderClass();   // 136
    RegisterFixedJointClass();        // 138
    RegisterRaycastColliderClass();   // 140
    RegisterCharacterControllerClass(); // 143
    RegisterCharacterJointClass();    // 144
    RegisterSpringJointClass();       // 145
    RegisterWheelColliderClass();     // 146
    RegisterConfigurableJointClass(); // 153
    // The base must be known before the interactive and skinned cloths, so ID 183 stands ahead of
    // 160 and 163.
    RegisterClothClass();             // 183
    RegisterInteractiveClothClass();  // 160
    RegisterClothRendererClass();     // 161
    RegisterSkinnedClothClass();      // 163
}
