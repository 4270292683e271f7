/*
 * Makes seven 2D physics types known to the content builder, with one RegisterContentClass call
 * per type and no state kept here. A further type needs its header included here and its own call
 * in the list.
 */
#include "Runtime/Physics2D/Content/Physics2DContentClasses.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/ContentBuilder/ContentClass.h"

void RegisterPhysics2DContentClasses()
{
    RegisterContentClass<Physics2DSettings>();
    RegisterContentClass<PhysicsMaterial2D>();
    RegisterContentClass<Rigidbody2D>();
    RegisterContentClass<BoxCollider2D>();
    RegisterContentClass<CircleCollider2D>();
    RegisterContentClass<EdgeCollider2D>();
    RegisterContentClass<PolygonCollider2D>();
}
