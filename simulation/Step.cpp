#include "Step.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace zirpax::fused {

// The loops below are plain enough for the compiler to vectorise; these copies for
// wider vectors are picked when the program starts, so the package still runs on any
// x86-64.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZIRPAX_VECTOR_CLONES __attribute__((target_clones("default", "avx2", "arch=x86-64-v4")))
#else
#define ZIRPAX_VECTOR_CLONES
#endif

// The cell-state rule as three letters picked by the tally's sign, so the compiler
// can decide many cells side by side.
ZIRPAX_VECTOR_CLONES void ClassifyByTally(TScratch& scratch, bool bertaReached)
{
    const char carrier = tally::CellState(+1, bertaReached, false);
    const char negative = tally::CellState(-1, bertaReached, false);
    const char empty = tally::CellState(0, bertaReached, false);
    for (std::size_t i = 0; i < scratch.Tallies.size(); ++i) {
        const std::int16_t t = scratch.Tallies[i];
        scratch.States[i] = t > 0 ? carrier : (t < 0 ? negative : empty);
    }
}

// A cell is 8 bytes: the state letter, padding, then the tally. Written as one 64-bit
// word, several cells go out side by side; member by member, the padding between the
// fields would keep the compiler to one cell at a time.
constexpr int TallyShift = 8 * offsetof(TCell, Tally);
static_assert(sizeof(TCell) == sizeof(std::uint64_t) && offsetof(TCell, State) == 0);
static_assert(std::is_trivially_copyable_v<TCell>);

ZIRPAX_VECTOR_CLONES void WriteField(const TScratch& scratch, TField& field)
{
    std::size_t i = 0;
    for (auto& column : field)
        for (TCell& cell : column) {
            const std::uint64_t w =
                static_cast<std::uint8_t>(scratch.States[i]) |
                std::uint64_t{static_cast<std::uint32_t>(std::int32_t{scratch.Tallies[i]})}
                    << TallyShift;
            std::memcpy(static_cast<void*>(&cell), &w, sizeof w);
            ++i;
        }
}

} // namespace zirpax::fused
