#include "Step.h"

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

namespace {

// A cell is 8 bytes: the state letter, padding, then the tally. Handled as one 64-bit
// word, a whole cell moves in one piece and the compiler can put several side by side;
// member by member, the padding between the fields keeps it to one cell at a time.
std::uint64_t Word(const TCell& cell)
{
    std::uint64_t w;
    std::memcpy(&w, &cell, sizeof w);
    return w;
}

constexpr int TallyShift = 8 * offsetof(TCell, Tally);
static_assert(sizeof(TCell) == sizeof(std::uint64_t) && offsetof(TCell, State) == 0);
static_assert(std::is_trivially_copyable_v<TCell>);

} // namespace

ZIRPAX_VECTOR_CLONES void EmptyField(TField& field)
{
    constexpr TCell empty{StateUntouched, 0};
    const std::uint64_t w = Word(empty);
    TCell* cells = field.front().data();
    for (std::size_t i = 0; i < FieldSize * FieldSize; ++i)
        std::memcpy(static_cast<void*>(&cells[i]), &w, sizeof w);
}

ZIRPAX_VECTOR_CLONES void ClassifyCells(TField& field, bool bertaReached)
{
    const auto carrier = static_cast<std::uint8_t>(tally::CellState(+1, bertaReached, false));
    const auto negative = static_cast<std::uint8_t>(tally::CellState(-1, bertaReached, false));
    const auto empty = static_cast<std::uint8_t>(tally::CellState(0, bertaReached, false));
    TCell* cells = field.front().data();
    for (std::size_t i = 0; i < FieldSize * FieldSize; ++i) {
        std::uint64_t w = Word(cells[i]);
        const auto t = static_cast<std::int32_t>(w >> TallyShift);
        const std::uint8_t state = t > 0 ? carrier : (t < 0 ? negative : empty);
        w = (w & ~std::uint64_t{0xFF}) | state;
        std::memcpy(static_cast<void*>(&cells[i]), &w, sizeof w);
    }
}

} // namespace zirpax::fused
