#include "Runtime/Player/MasterServerInterface.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(MasterServerInterface)

MasterServerInterface::~MasterServerInterface() {}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetManagerPtrFromContext(kMasterServerInterfaceSlot));
}
