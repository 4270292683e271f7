/*
 * One pointer selects the services; it starts at a stateless default object, and setting null
 * selects that object again.
 */
#include "Runtime/Scene/MeshServices.h"

namespace
{
class DefaultMeshServices final : public MeshServices
{
};
DefaultMeshServices s_DefaultMeshServices;
MeshServices* s_MeshServices = &s_DefaultMeshServices;
}

MeshServices& GetMeshServices() { return *s_MeshServices; }

void SetMeshServices(MeshServices* services) { s_MeshServices = services != nullptr ? services : &s_DefaultMeshServices; }
