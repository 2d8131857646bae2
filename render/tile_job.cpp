#include "render/tile_job.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orbivane {
namespace {

// 2 MiB. The allocation and CellMemoryFree must use the same alignment.
constexpr std::size_t kCellAlignment = std::size_t{2} << 20;

// Cell buffers kept from one run to the next, up to a budget. Shared by every
// run of the process.
class CellCache {
public:
    static CellCache& Shared() {
        static CellCache cache;
        return cache;
    }
    PooledCells Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (kept_.empty()) return {};
        PooledCells cells = std::move(kept_.back());
        kept_.pop_back();
        keptBytes_ -= Bytes(cells);
        return cells;
    }
    void Give(PooledCells cells) {
        if (!cells.buffer) return;
        std::lock_guard<std::mutex> lock(mutex_);
        // A buffer over the budget dies with the by-value parameter.
        if (keptBytes_ + Bytes(cells) > kKeptCellBytes) return;  // freed here
        keptBytes_ += Bytes(cells);
        kept_.push_back(std::move(cells));
    }

private:
    static constexpr std::size_t kKeptCellBytes = std::size_t{64} << 20;
    static std::size_t Bytes(const PooledCells& cells) {
        return cells.capacity * sizeof(PixelCell) + cells.outputCapacity * sizeof(OutputCell) + cells.convertedCapacity;
    }
    std::mutex mutex_;
    std::vector<PooledCells> kept_;
    std::size_t keptBytes_ = 0;
};

// Memory for at least count records in `memory`, whose capacity is kept in
// `capacity`; false when it cannot be had.
template <class T>
bool Reserve(TileMemory<T>& memory, std::size_t& capacity, std::size_t count) {
    if (count <= capacity) return true;
    memory.reset();
    capacity = 0;
    memory = TileMemory<T>(static_cast<T*>(AllocateTileBytes(count, sizeof(T))));
    if (!memory) return false;
    capacity = count;
    return true;
}

// The same for plain bytes, which need no alignment of their own.
bool Reserve(std::unique_ptr<std::uint8_t[]>& memory, std::size_t& capacity, std::size_t count) {
    if (count <= capacity) return true;
    memory.reset();
    capacity = 0;
    memory.reset(new (std::nothrow) std::uint8_t[count]);
    if (!memory) return false;
    capacity = count;
    return true;
}

}  // namespace

void TileMemoryFree::operator()(void* memory) const { ::operator delete (memory, std::align_val_t{kCellAlignment}); }

void* AllocateTileBytes(std::size_t count, std::size_t size) {
    // At most 2^40 bytes, and room to round up to the alignment where size_t is 32 bits.
    const std::uint64_t most =
        std::min<std::uint64_t>(std::uint64_t{1} << 40, std::numeric_limits<std::size_t>::max() - kCellAlignment);
    if (count == 0 || size == 0 || count > most / size) return nullptr;
    const std::size_t bytes = (count * size + kCellAlignment - 1) / kCellAlignment * kCellAlignment;
    void* memory = ::operator new (bytes, std::align_val_t{kCellAlignment}, std::nothrow);
    if (memory == nullptr) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Advice only: without huge pages the memory serves as it is. Less than a
    // huge page is left to small pages, which only the part touched costs.
    if (count * size >= kCellAlignment) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    return memory;
}

CellPool::~CellPool() {
    for (PooledCells& cells : spare_) CellCache::Shared().Give(std::move(cells));
}

Status CellPool::Prepare(TileJob& job, std::int32_t rowMask, std::int32_t outputRowMask,
                         std::size_t convertedPixelBytes, std::int32_t outputPlanes) {
    PooledCells& cells = job.pooled;
    if (!spare_.empty()) {
        cells = std::move(spare_.back());
        spare_.pop_back();
    } else {
        cells = CellCache::Shared().Take();
    }
    if (!cells.buffer) cells.buffer.reset(new (std::nothrow) CellBuffer());
    if (!cells.buffer) return Status::MemoryFull;
    CellBuffer& buffer = *cells.buffer;
    const Rect32& t = job.plan.tileRect;
    buffer.width = t.right - t.left + 2;
    buffer.height = t.bottom - t.top + 2;
    buffer.originX = t.left - 1;
    buffer.originY = t.top - 1;
    buffer.rowMask = rowMask;
    buffer.outputRowMask = outputRowMask;
    buffer.outputPlanes = std::max(1, outputPlanes);
    buffer.setup = TileSetup{};
    job.plan.cellsWide = buffer.width;
    job.plan.cellsHigh = buffer.height;
    // The rows a mask keeps of a height: all of them (-1), or mask + 1.
    const auto kept = [](std::int32_t height, std::int32_t mask) {
        return static_cast<std::size_t>(mask < 0 ? height : std::min(height, mask + 1));
    };
    const std::size_t count = static_cast<std::size_t>(buffer.width) * kept(buffer.height, rowMask);
    const std::size_t outputs = static_cast<std::size_t>(buffer.width - 2) * kept(buffer.height - 2, outputRowMask) *
                                static_cast<std::size_t>(buffer.outputPlanes);
    const std::size_t converted =
        static_cast<std::size_t>(buffer.width - 2) * static_cast<std::size_t>(buffer.height - 2) * convertedPixelBytes;
    if (!Reserve(buffer.cells, cells.capacity, count) || !Reserve(buffer.outputs, cells.outputCapacity, outputs) ||
        !Reserve(buffer.converted, cells.convertedCapacity, converted))
        return Status::MemoryFull;
    job.cells = &buffer;
    return Status::Ok;
}

void CellPool::Release(TileJob& job) {
    job.cells = nullptr;
    // A job whose Prepare ran out of cell memory still hands its buffer back here.
    if (job.pooled.buffer) spare_.push_back(std::move(job.pooled));
}

}  // namespace orbivane
