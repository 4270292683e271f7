/*
 * Hands out line records from one growing pool by advancing an index. ResetPool just rewinds that
 * index, so the next Obtain calls reuse the same objects and overwrite lines still held from
 * before.
 */
#include "GuiKit/Render/dfLineRenderInfo.h"

#include <vector>

namespace GuiKit {

namespace linerenderinfofile {
struct LinePool
{
    std::vector<managed::Ref<dfLineRenderInfo>> records;
    size_t nextFree = 0;
};
// Main thread only; never destroyed.
LinePool& GetLinePool()
{
    static auto* pool = new LinePool;
    return *pool;
}
} // namespace linerenderinfofile

using namespace linerenderinfofile;

managed::Ref<dfLineRenderInfo> dfLineRenderInfo::Obtain(int32_t start, int32_t end)
{
    LinePool& pool = GetLinePool();
    // One spare record is kept past the next free one.
    if (pool.nextFree + 1 >= pool.records.size())
        pool.records.push_back(managed::New<dfLineRenderInfo>());
    // The index is valid even for an empty pool: the check above makes the size at least nextFree
    // + 1.
    managed::Ref<dfLineRenderInfo> record = pool.records[pool.nextFree++];
    record->StartOffset = start;
    record->EndOffset = end;
    record->LineHeight = 0.0f;
    return record;
}

void dfLineRenderInfo::ResetPool() { GetLinePool().nextFree = 0; }

int32_t dfLineRenderInfo::GetPoolSize() { return static_cast<int32_t>(GetLinePool().records.size()); }

} // namespace GuiKit
