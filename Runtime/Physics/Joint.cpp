#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/ConfigurableJoint.h"
#include "Runtime/Physics/FixedJoint.h"
#include "Runtime/Physics/HingeJoint.h"
#include "Runtime/Physics/SpringJoint.h"

// Registration comes with the implementations.
void RegisterJointClass() {}
void RegisterFixedJointClass() {}
void RegisterHingeJointClass() {}
void RegisterCharacterJointClass() {}
void RegisterConfigurableJointClass() {}
void RegisterSpringJointClass() {}
