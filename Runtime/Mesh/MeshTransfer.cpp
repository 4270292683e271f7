// Stand-in until the mesh's serialization lands (that file replaces this one
// whole): only the name, so the class links.
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Mesh/Mesh.h"

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(Mesh)
