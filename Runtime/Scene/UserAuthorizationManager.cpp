#include "Runtime/Scene/UserAuthorizationManager.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"

namespace
{
const int kDialogHideFlags = 1;
} // namespace

bool UserAuthorizationManagerOperation::IsDone()
{
    // Done once the manager no longer holds it as its pending request, so a
    // later request cannot make an answered one pending again.
    return m_Manager == nullptr || !m_Manager->IsPendingOperation(this);
}

UserAuthorizationManager::~UserAuthorizationManager()
{
    if (m_PendingOperation != nullptr)
    {
        m_PendingOperation->m_Manager = nullptr;
        m_PendingOperation->Release();
        m_PendingOperation = nullptr;
    }
    DestroyDialog();
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(int mode)
{
    if (m_PendingOperation != nullptr)
    {
        ErrorString("A RequestUserAuthorization is already pending.");
        return new UserAuthorizationManagerErrorOperation();
    }
    if (HasUserAuthorization(mode))
        return new UserAuthorizationManagerErrorOperation();

    m_Requested = mode;
    m_PendingOperation = new UserAuthorizationManagerOperation(*this);
    m_PendingOperation->Retain(); // one for the manager, one for the caller
    return m_PendingOperation;
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool granted, bool /*remember*/)
{
    if (granted)
        m_Authorized |= m_Requested;
    m_Requested = 0;
    if (m_PendingOperation != nullptr)
    {
        // Forgotten first: the operation reads as done inside its own callback.
        UserAuthorizationManagerOperation* operation = m_PendingOperation;
        m_PendingOperation = nullptr;
        operation->InvokeCoroutineCallback();
        operation->Release();
    }
}

GameObject* UserAuthorizationManager::GetDialogGameObject() const { return PPtr<GameObject>::Dereference(m_DialogID); }

void UserAuthorizationManager::DestroyDialog()
{
    GameObject* dialog = GetDialogGameObject();
    m_DialogID = 0;
    if (dialog != nullptr)
        DestroyObjectChecked(dialog, false);
}

Component* UserAuthorizationManager::GetDialogComponent()
{
    if (m_Requested == 0)
    {
        DestroyDialog();
        return nullptr;
    }
    GameObject* dialog = GetDialogGameObject();
    if (dialog == nullptr)
    {
        // Without the scripting bridge the dialog script cannot be added: that
        // is logged by the add, and the game object stays without it.
        dialog = CreateGameObject(EngineString(), "Transform", "UserAuthorizationDialog",
                                  static_cast<const char*>(nullptr));
        if (dialog == nullptr)
            return nullptr;
        dialog->SetHideFlags(kDialogHideFlags);
        m_DialogID = dialog->GetInstanceID();
    }
    return dialog->QueryComponentExactClassID(kMonoBehaviourClassID);
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    // Never destroyed: a dialog left at exit must not be torn down after the object tables.
    static UserAuthorizationManager* manager = new UserAuthorizationManager();
    return *manager;
}
