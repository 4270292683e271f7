#pragma once
// PreloadData (class 150): the first object of a level's shared-assets file,
// listing the assets the level needs; the preload thread reads them before
// the level's own objects.
#include <vector>
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"

class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject, kPreloadDataClassID)
public:
    PreloadData(MemLabelId label, int mode) : NamedObject(label, mode) {}
    ~PreloadData() override {}
    bool ClassFlagQuery() const override { return true; }

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
    }

    std::vector<PPtr<Object>> m_Assets;
};
