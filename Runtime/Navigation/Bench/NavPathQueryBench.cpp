// Path queries on a 128 x 128 grid of unit cells, a seeded share of them blocked by walls, in 4 x 4 tiles
// written by the tile writer: 1 000 seeded start and goal pairs in one connected region. The query (a
// 65 000-node pool) searches each in one slice, finishes and pulls the straight path; the anchor is a plain
// A* written here over the same run-time mesh, with a standard heap and a hash map, doing the same work per
// node (the portal point, the cost, the heuristic through the query's closest point) and pulling its path
// through the same straight-path call, so only the search's own bookkeeping differs. Both must reach every
// goal (checked once before the run).
#include "Bench/BenchMain.h"
#include "Runtime/Navigation/Bench/NavBenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>
#include "Runtime/Navigation/MeshRuntime/NavMeshQuery.h"

namespace navpathquerybench
{
constexpr int kPairCount = 1000;
constexpr int kQueryNodes = 65000;
// In polygons: QuerySearch passes this as the limit to finishPathSearch, so each path buffer given
// to it must hold this many references.
constexpr int kMaxPath = 4096;
constexpr int kMaxStraight = 4096;
constexpr uint32_t kSeed = 36;
constexpr int kWalls = 260;

// One query's ends, as findNearestPoly returned them in SetUp. Both searches get the same pair, so
// they start from the same polygons and points.
struct Pair
{
    NavPolyRef startRef, endRef;
    float start[3], end[3];
};

// Owns the mesh and the query over it. SetUp moves it into s_World only after its checks have
// passed, and the benchmarks and the report read it from there without a null test.
struct World
{
    navbench::GridDesc grid;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    std::vector<Pair> pairs;
    int polygons = 0;
    int blocked = 0;
    double meanPath = 0.0;
    int samePaths = 0;
    // The query was allocated on the mesh, so it goes first.
    ~World()
    {
        freeNavMeshQuery(query);
        freeNavMesh(mesh);
    }
};
std::unique_ptr<World> s_World;

float Dist(const float* a, const float* b)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The plain search: std heap of (total, sequence) entries with lazy deletion, a hash map of nodes by reference.
class PlainAStar
{
public:
    // Keeps references only: the mesh and the query must outlive the searcher.
    PlainAStar(const dtNavMesh& mesh, const dtNavMeshQuery& query) : m_Mesh(mesh), m_Query(query) {}

    // The polygon path into path; false when the goal was not reached.
    bool Search(const Pair& pair, const dtQueryFilter& filter, std::vector<NavPolyRef>& path)
    {
        // One instance serves many pairs, so nodes and heap entries of the previous search must go
        // first. m_Sequence runs on, since only the order of its values within a search counts.
        m_Nodes.clear();
        m_Open = {};
        m_Filter = &filter;
        m_End = pair.endRef;
        std::copy(pair.end, pair.end + 3, m_EndPos);
        path.clear();
        if (pair.startRef == pair.endRef)
        {
            path.push_back(pair.startRef);
            return true;
        }
        float p[3];
        m_Query.closestPointOnPolygon(pair.startRef, pair.end, p);
        Node& start = m_Nodes[pair.startRef];
        std::copy(pair.start, pair.start + 3, start.position);
        // The estimate is taken just under the straight distance, 9.99 for 10 m. The start's cost
        // is 0, so its total is the estimate alone.
        start.total = Dist(pair.end, p) * 0.999f;
        start.open = true;
        // The node and its heap entry get the same sequence number; the stale test below relies on
        // that match.
        m_Open.push({start.total, start.sequence = m_Sequence++, pair.startRef});
        m_LastBest = pair.startRef;
        m_LastBestCost = start.total;
        bool reached = false;
        while (!m_Open.empty())
        {
            const Entry top = m_Open.top();
            m_Open.pop();
            Node& best = m_Nodes[top.reference];
            // An improved node is pushed again and its old entry stays in the heap. Pushed as
            // number 7 with total 12, then as number 9 with total 10, it is expanded from 9; when
            // 7 comes up the node is closed, or open under a newer number, and the entry is
            // dropped.
            if (!best.open || best.sequence != top.sequence)
                continue; // stale entry
            best.open = false;
            best.closed = true;
            // The goal counts as reached when it is popped, not when it is first pushed, so a
            // cheaper way in that turns up while it waits in the heap can still replace its
            // parent.
            if (top.reference == m_End)
            {
                reached = true;
                break;
            }
            const dtMeshTile* tile = nullptr;
            const NavPolygon* poly = nullptr;
            if (NavStatusFailed(m_Mesh.resolveRef(top.reference, &tile, &poly)))
                return false;
            const NavPolyRef parent = best.parent;
            // Neighbours come from two lists: the mesh's own link entries for this polygon, then
            // the index chain in the tile, which ends at NavNoLink. Leaving one out would lose
            // connections.
            for (const NavPolygonLink* e = m_Mesh.firstLinkEntry(tile, top.reference); e; e = m_Mesh.nextLinkEntry(tile, e))
                Expand(e->reference, parent, top.reference);
            for (uint32_t k = poly->firstLink; k != NavNoLink; k = tile->links[k].next)
                Expand(tile->links[k].reference, parent, top.reference);
        }
        if (!reached)
            return false;
        // Parents lead from the goal back to the start, whose parent is 0, so the path is
        // collected backwards and reversed. A way back into the start has the same estimate plus
        // its cost, so with costs of zero or more Expand never gives the start a parent.
        for (NavPolyRef r = m_End; r != 0; r = m_Nodes[r].parent)
            path.push_back(r);
        std::reverse(path.begin(), path.end());
        return true;
    }

private:
    // Search state of one polygon. The position is the point where the path enters it, the cost is
    // what was paid up to there, and the total adds the estimate. With open and closed both false
    // the node has no position yet.
    struct Node
    {
        float position[3] = {};
        float cost = 0.0f;
        float total = 0.0f;
        NavPolyRef parent = 0;
        uint32_t sequence = 0;
        bool open = false;
        bool closed = false;
    };
    struct Entry
    {
        float total;
        uint32_t sequence;
        NavPolyRef reference;
        // Reversed on purpose: std::priority_queue pops the largest entry, and here that must be
        // the smallest total. Equal totals pop in push order, so (4, 3) comes before (5, 1), and
        // that before (5, 2). This keeps the search repeatable.
        bool operator<(const Entry& o) const { return total > o.total || (total == o.total && sequence > o.sequence); }
    };

    // Tries the step from currentRef into n and queues n if it is new or now has a lower total.
    // The polygon that currentRef was entered from is skipped, as stepping straight back gains
    // nothing.
    void Expand(NavPolyRef n, NavPolyRef parentRef, NavPolyRef currentRef)
    {
        if (n == 0 || n == parentRef || !m_Query.passesFilter(n, m_Filter))
            return;
        const Node current = m_Nodes[currentRef];
        // An existing node is kept as it is; a new one starts with zero cost and both flags false.
        auto [it, inserted] = m_Nodes.try_emplace(n);
        Node& node = it->second;
        const bool wasOpen = node.open;
        // The entry point is set once, on the first visit, and later visits from other polygons
        // reuse it. If the portal cannot be read, the node stays neither open nor closed, so
        // another link into it tries again.
        if (!wasOpen && !node.closed)
        {
            float left[3], right[3];
            if (NavStatusFailed(m_Query.portalPoints(currentRef, n, left, right, nullptr, nullptr)))
                return;
            const float d[3] = {right[0] - left[0], right[1] - left[1], right[2] - left[2]};
            const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            // A portal shorter than about 0.01 has no usable direction and would divide by almost
            // nothing, so its left end serves as the entry point.
            if (len2 > 0.0001f)
            {
                const float w[3] = {current.position[0] - left[0], current.position[1] - left[1],
                                    current.position[2] - left[2]};
                // Projects the current position onto the portal and keeps the result off its ends.
                // For a portal from x = 0 to x = 1, a position at x = 0.5 gives t = 0.5, and one
                // at x = 2 gives 2, clamped to 0.95.
                float t = (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / len2;
                t = t < 0.05f ? 0.05f : (t > 0.95f ? 0.95f : t);
                for (int i = 0; i < 3; ++i)
                    node.position[i] = left[i] + (right[i] - left[i]) * t;
            }
            else
            {
                std::copy(left, left + 3, node.position);
            }
        }
        // The leg up to the portal lies in the current polygon, so that polygon's traversal cost
        // applies and not the one of n.
        float cost = current.cost + Dist(node.position, current.position) * m_Query.traversalCost(m_Filter, currentRef);
        float heuristic = 0.0f;
        // In the goal polygon the last leg to the end position is known, so it is added as real
        // cost and the estimate stays 0. The goal's total is then the cost of the whole path.
        if (n == m_End)
        {
            cost += Dist(m_EndPos, node.position) * m_Query.traversalCost(m_Filter, n);
        }
        else
        {
            float q[3];
            if (NavStatusSucceeded(m_Query.closestPointOnPolygon(n, m_EndPos, q)))
                heuristic = Dist(m_EndPos, q) * 0.999f;
        }
        if (heuristic < m_LastBestCost)
        {
            m_LastBestCost = heuristic;
            m_LastBest = n;
        }
        const float total = cost + heuristic;
        // A known node is changed only by a strictly lower total. A closed one that passes is
        // opened again below, since its neighbours may now be cheaper to reach too.
        if ((wasOpen || node.closed) && total >= node.total)
            return;
        node.parent = currentRef;
        node.cost = cost;
        node.total = total;
        node.closed = false;
        node.open = true;
        // The new number makes any earlier heap entry of this node stale, so nothing has to be
        // removed from the heap.
        node.sequence = m_Sequence++;
        m_Open.push({total, node.sequence, n});
    }

    const dtNavMesh& m_Mesh;
    const dtNavMeshQuery& m_Query;
    const dtQueryFilter* m_Filter = nullptr;
    NavPolyRef m_End = 0;
    float m_EndPos[3] = {};
    std::unordered_map<NavPolyRef, Node> m_Nodes;
    std::priority_queue<Entry> m_Open;
    uint32_t m_Sequence = 0;
    NavPolyRef m_LastBest = 0;
    float m_LastBestCost = 0.0f;
};

// One query in one slice; the polygon path into path and its count, false when the goal was not reached.
bool QuerySearch(dtNavMeshQuery& query, const Pair& pair, const dtQueryFilter& filter, NavPolyRef* path, int* count)
{
    *count = 0;
    NavStatus s = query.beginPathSearch(pair.startRef, pair.endRef, pair.start, pair.end, &filter);
    // The search may already be over after the first call, so it is continued only while in
    // progress. INT_MAX as the iteration limit lets it run to its end in one slice.
    if (NavStatusInProgress(s))
        s = query.continuePathSearch(INT_MAX, nullptr);
    if (NavStatusFailed(s))
        return false;
    s = query.finishPathSearch(path, count, kMaxPath);
    // A partial path can come back without a failed status, so the detail bit and the last polygon
    // are checked as well; only a path that ends in the goal polygon counts.
    return !NavStatusFailed(s) && !NavStatusDetail(s, NavPartialResult) && *count > 0 && path[*count - 1] == pair.endRef;
}

// Returns the number of corner points. The buffers must have room for kMaxStraight entries, which
// means three floats per entry in points.
int StraightPath(const dtNavMeshQuery& query, const Pair& pair, const NavPolyRef* path, int count, float* points,
                 unsigned char* flags, NavPolyRef* refs)
{
    int pointCount = 0;
    query.straightPath(pair.start, pair.end, path, count, points, flags, refs, &pointCount, kMaxStraight);
    return pointCount;
}

// Builds the grid, the mesh and the query, draws the pairs and runs both searches once over each
// of them. On failure it returns false and the local world frees what was built.
bool SetUp()
{
    auto world = std::make_unique<World>();
    navbench::AddSeededWalls(world->grid, kSeed, kWalls);
    std::vector<uint8_t> set;
    if (!navbench::WriteGridTileSet(world->grid, set) || (world->mesh = navbench::LoadGridMesh(set)) == nullptr)
    {
        std::fprintf(stderr, "NavPathQueryBench: the grid did not load\n");
        return false;
    }
    world->query = allocateNavMeshQuery(world->mesh, kQueryNodes);
    if (world->query == nullptr)
        return false;
    // Ends are drawn from the largest connected region only, so a path exists between any two of
    // them.
    int largest = 0;
    const std::vector<int> component = navbench::CellComponents(world->grid, &largest);
    std::vector<int> cells;
    for (int c = 0; c < int(component.size()); ++c)
    {
        if (component[c] == largest)
            cells.push_back(c);
        // Blocked cells carry component -1; the rest have one polygon each, which gives the count
        // below.
        world->blocked += component[c] < 0;
    }
    world->polygons = int(component.size()) - world->blocked;
    // Seeded apart from the walls, so the pairs do not repeat the random sequence that placed
    // them.
    std::mt19937 random(kSeed + 1);
    std::uniform_int_distribution<size_t> pick(0, cells.size() - 1);
    // Small enough to stay inside one unit cell around its centre, so the lookup does not settle
    // on a neighbouring cell.
    const float extents[3] = {0.25f, 1.0f, 0.25f};
    const int n = world->grid.cells;
    // Equal picks are drawn again and do not count, so the region needs at least two cells for
    // this to end.
    while (int(world->pairs.size()) < kPairCount)
    {
        const int a = cells[pick(random)], b = cells[pick(random)];
        if (a == b)
            continue;
        Pair pair;
        // Cell numbers run along x first: with 128 cells per side, cell 130 is x = 2, z = 1, and
        // its centre is (2.5, 0, 1.5).
        const float sa[3] = {(a % n) + 0.5f, 0.0f, (a / n) + 0.5f}, sb[3] = {(b % n) + 0.5f, 0.0f, (b / n) + 0.5f};
        world->query->findNearestPoly(sa, extents, &world->filter, &pair.startRef, pair.start);
        world->query->findNearestPoly(sb, extents, &world->filter, &pair.endRef, pair.end);
        if (pair.startRef == 0 || pair.endRef == 0)
        {
            std::fprintf(stderr, "NavPathQueryBench: a cell centre is off the mesh\n");
            return false;
        }
        world->pairs.push_back(pair);
    }
    // Both searches reach every goal.
    std::vector<NavPolyRef> path(kMaxPath), plainPath;
    PlainAStar plain(*world->mesh, *world->query);
    long total = 0;
    for (const Pair& pair : world->pairs)
    {
        int count = 0;
        if (!QuerySearch(*world->query, pair, world->filter, path.data(), &count) ||
            !plain.Search(pair, world->filter, plainPath))
        {
            std::fprintf(stderr, "NavPathQueryBench: a goal was not reached\n");
            return false;
        }
        total += count;
        // Counted for the report but not required: two paths may differ and still both reach the
        // goal.
        world->samePaths += plainPath == std::vector<NavPolyRef>(path.begin(), path.begin() + count);
    }
    world->meanPath = double(total) / kPairCount;
    s_World = std::move(world);
    return true;
}

void BM_QueryPathAndStraight(benchmark::State& state)
{
    World& w = *s_World;
    // The buffers are made once, outside the timed loop, so their allocation is not measured.
    std::vector<NavPolyRef> path(kMaxPath), refs(kMaxStraight);
    std::vector<float> points(kMaxStraight * 3);
    std::vector<unsigned char> flags(kMaxStraight);
    for (auto _ : state)
    {
        int reached = 0;
        for (const Pair& pair : w.pairs)
        {
            int count = 0;
            reached += QuerySearch(*w.query, pair, w.filter, path.data(), &count);
            benchmark::DoNotOptimize(StraightPath(*w.query, pair, path.data(), count, points.data(), flags.data(), refs.data()));
        }
        // A search that stops short does less work, so a run with a missed goal is marked as an
        // error instead of giving a time.
        if (reached != kPairCount)
            state.SkipWithError("a goal was not reached");
    }
    // One item is one pair, so the reported rate is in queries and not in passes over the whole
    // set.
    state.SetItemsProcessed(state.iterations() * kPairCount);
}
BENCHMARK(BM_QueryPathAndStraight)->Unit(benchmark::kMillisecond);

void BM_PlainAStarAndStraight(benchmark::State& state)
{
    World& w = *s_World;
    // Kept across all pairs and iterations; Search resets its state itself, and that reset is part
    // of the measured time.
    PlainAStar plain(*w.mesh, *w.query);
    std::vector<NavPolyRef> path, refs(kMaxStraight);
    std::vector<float> points(kMaxStraight * 3);
    std::vector<unsigned char> flags(kMaxStraight);
    for (auto _ : state)
    {
        int reached = 0;
        for (const Pair& pair : w.pairs)
        {
            reached += plain.Search(pair, w.filter, path);
            benchmark::DoNotOptimize(
                StraightPath(*w.query, pair, path.data(), int(path.size()), points.data(), flags.data(), refs.data()));
        }
        if (reached != kPairCount)
            state.SkipWithError("a goal was not reached");
    }
    state.SetItemsProcessed(state.iterations() * kPairCount);
}
BENCHMARK(BM_PlainAStarAndStraight)->Unit(benchmark::kMillisecond);

// The searches alone (no straight path), for the share the bookkeeping has.
void BM_QuerySearchOnly(benchmark::State& state)
{
    World& w = *s_World;
    std::vector<NavPolyRef> path(kMaxPath);
    for (auto _ : state)
        for (const Pair& pair : w.pairs)
        {
            int count = 0;
            benchmark::DoNotOptimize(QuerySearch(*w.query, pair, w.filter, path.data(), &count));
        }
    state.SetItemsProcessed(state.iterations() * kPairCount);
}
BENCHMARK(BM_QuerySearchOnly)->Unit(benchmark::kMillisecond);

// Counterpart of BM_QuerySearchOnly over the same pairs; the report divides the query's time by
// this one.
void BM_PlainAStarOnly(benchmark::State& state)
{
    World& w = *s_World;
    PlainAStar plain(*w.mesh, *w.query);
    std::vector<NavPolyRef> path;
    for (auto _ : state)
        for (const Pair& pair : w.pairs)
            benchmark::DoNotOptimize(plain.Search(pair, w.filter, path));
    state.SetItemsProcessed(state.iterations() * kPairCount);
}
BENCHMARK(BM_PlainAStarOnly)->Unit(benchmark::kMillisecond);

// Registered during static initialisation. The report reads s_World, so it needs a successful
// setUp and has to come before tearDown, which frees the world.
const bool s_Registered = bench::Register({
    .setUp = [] { return SetUp(); },
    .report = [](const RatioReporter& reporter) {
        const World& w = *s_World;
        std::printf("grid %dx%d, %d open cells (%d blocked), %d pairs, mean path %.1f polygons, %d of %d paths "
                    "identical\n",
                    w.grid.cells, w.grid.cells, w.polygons, w.blocked, kPairCount, w.meanPath, w.samePaths,
                    kPairCount);
        // The strings must match the names of the benchmark functions above, so renaming a
        // function means changing them here too.
        bench::PrintRatio(reporter, "query search + finish + straightPath / plain A* + straightPath (goal <= 1.0)",
                          "BM_QueryPathAndStraight", "BM_PlainAStarAndStraight");
        bench::PrintRatio(reporter, "query search + finish / plain A* alone (information)", "BM_QuerySearchOnly",
                          "BM_PlainAStarOnly");
    },
    .tearDown = [] { s_World.reset(); },
});
} // namespace navpathquerybench
