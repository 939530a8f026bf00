#include "Reference.h"

namespace reference {

namespace {

constexpr std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

void Seed(TCrowd& c, std::uint64_t seed)
{
    for (int j = 0; j < 16; ++j) {
        const std::uint64_t a = Mix(seed + 2 * j * 0x9E3779B97F4A7C15u);
        const std::uint64_t b = Mix(seed + (2 * j + 1) * 0x9E3779B97F4A7C15u);
        c.Lanes[j] = static_cast<std::uint32_t>(a);
        c.Lanes[16 + j] = static_cast<std::uint32_t>(a >> 32);
        c.Lanes[32 + j] = static_cast<std::uint32_t>(b);
        c.Lanes[48 + j] = static_cast<std::uint32_t>(b >> 32);
    }
}

// `count` numbers, rounded up to rows of 16; one row is every lane's next number.
void Draw(TCrowd& c, int count)
{
    std::uint32_t* s = c.Lanes.data();
    for (int row = 0; row * 16 < count; ++row) {
        std::uint32_t* out = &c.Numbers[static_cast<std::size_t>(row) * 16];
        for (int j = 0; j < 16; ++j) {
            const std::uint32_t sum = s[j] + s[48 + j];
            out[j] = ((sum << 7) | (sum >> 25)) + s[j];
            const std::uint32_t t = s[16 + j] << 9;
            s[32 + j] ^= s[j];
            s[48 + j] ^= s[16 + j];
            s[16 + j] ^= s[32 + j];
            s[j] ^= s[48 + j];
            s[32 + j] ^= t;
            s[48 + j] = (s[48 + j] << 11) | (s[48 + j] >> 21);
        }
    }
}

// The rules as words: choices in bits 20..22, move r in bits 4r..4r+3 as
// (dX + 1) + 4 (dY + 1); indexed by 3 * border(X) + border(Y).
constexpr std::uint32_t Rule(int choices, std::array<int, 5> dx, std::array<int, 5> dy)
{
    std::uint32_t w = static_cast<std::uint32_t>(choices) << 20;
    for (int r = 0; r < choices; ++r)
        w |= static_cast<std::uint32_t>((dx[r] + 1) + 4 * (dy[r] + 1)) << (4 * r);
    return w;
}
constexpr std::uint32_t Rules[9] = {
    Rule(3, {+1, 0, 0}, {0, +1, 0}),
    Rule(4, {+1, 0, 0, 0}, {0, +1, -1, 0}),
    Rule(3, {+1, 0, 0}, {0, -1, 0}),
    Rule(4, {0, +1, -1, 0}, {+1, 0, 0, 0}),
    Rule(5, {-1, +1, 0, 0, 0}, {0, 0, -1, +1, 0}),
    Rule(4, {0, +1, -1, 0}, {-1, 0, 0, 0}),
    Rule(3, {-1, 0, 0}, {0, +1, 0}),
    Rule(4, {-1, 0, 0, 0}, {0, +1, -1, 0}),
    Rule(3, {-1, 0, 0}, {0, -1, 0}),
};

} // namespace

void Start(TCrowd& c, int persons, std::uint64_t seed)
{
    c.Persons = persons;
    c.BertaReached = false;
    Seed(c, seed);
    Draw(c, 2 * persons);
    for (int i = 0; i < persons; ++i) {
        c.X[i] = static_cast<std::int32_t>((std::uint64_t{c.Numbers[2 * i]} * Side) >> 32);
        c.Y[i] = static_cast<std::int32_t>((std::uint64_t{c.Numbers[2 * i + 1]} * Side) >> 32);
        c.State[i] = Untouched;
    }
    c.X[persons - 1] = c.Y[persons - 1] = 0;
    c.State[persons - 1] = Carrier;
    c.X[persons - 2] = c.Y[persons - 2] = Side - 1;
    c.State[persons - 2] = Denier;
}

void Step(TCrowd& c, std::uint64_t seed, std::uint64_t step, TCounts& counts)
{
    const int n = c.Persons;
    Seed(c, Mix(seed ^ Mix(step)));
    Draw(c, n);
    // Lemire's draw needs a second number only for a 0 (the bounds are 3, 4 and 5):
    // such a number is replaced by the next lane's, about once in 2^32 draws.
    std::uint32_t zero = 0;
    for (int i = 0; i < n; ++i)
        zero |= c.Numbers[i] == 0;
    if (zero)
        for (int i = 0; i < n; ++i)
            c.Numbers[i] = c.Numbers[i] != 0 ? c.Numbers[i] : 0x9E3779B9u;

    // The walk, vectorised by the compiler: the rule by a lookup, the draw as Lemire's
    // multiply-shift, the move one shift of the rule's word.
    for (int i = 0; i < n; ++i) {
        const std::int32_t x = c.X[i], y = c.Y[i];
        const int bx = (x != 0) + (x == Side - 1), by = (y != 0) + (y == Side - 1);
        const std::uint32_t rule = Rules[3 * bx + by];
        // The high half of number * choices in 32 bits, split at bit 3 (choices < 8).
        const std::uint32_t number = c.Numbers[i], choices = rule >> 20;
        const std::uint32_t r = ((number >> 3) * choices + (((number & 7) * choices) >> 3)) >> 29;
        const std::uint32_t move = (rule >> (4 * r)) & 15;
        const std::int32_t nx = x + static_cast<std::int32_t>(move & 3) - 1;
        const std::int32_t ny = y + static_cast<std::int32_t>(move >> 2) - 1;
        c.X[i] = nx;
        c.Y[i] = ny;
        c.Cell[i] = static_cast<std::uint16_t>(nx * Side + ny);
        c.Slot[i] = static_cast<std::uint16_t>(c.State[i] * Cells + nx * Side + ny);
    }

    // The tallies: one increment a person of its kind's count at its cell.
    for (auto& count : c.Count) // a loop of wide stores: no call (see CMakeLists.txt)
        count = 0;
#pragma GCC unroll 8
    for (int i = 0; i < n; ++i)
        ++c.Count[c.Slot[i]];

    // Berta's rule, then every cell by its tally, with the persons on each side.
    const int berta = c.Cell[n - 2];
    const int bertaTally = c.Count[berta] - c.Count[Cells + berta];
    c.BertaReached = c.BertaReached || bertaTally >= 0;
    const std::uint8_t negative = c.BertaReached ? Denier : Passive;
    const std::uint8_t carrier = Carrier, untouched = Untouched;
    std::uint32_t onPositive = 0, onNegative = 0;
    for (int i = 0; i < Cells; ++i) {
        const auto t = static_cast<std::int16_t>(c.Count[i] - c.Count[Cells + i]);
        const auto on = static_cast<std::uint16_t>(c.Count[i] + c.Count[Cells + i] +
                                                   c.Count[2 * Cells + i] + c.Count[3 * Cells + i]);
        c.Tally[i] = t;
        c.CellState[i] = t > 0 ? carrier : (t < 0 ? negative : untouched);
        onPositive += t > 0 ? on : 0;
        onNegative += t < 0 ? on : 0;
    }
    std::uint32_t denierExtra = 0;
    if (bertaTally == 0) {
        c.CellState[berta] = Denier;
        for (int plane = 0; plane < 4; ++plane)
            denierExtra += c.Count[plane * Cells + berta];
    }

    // The ordinary persons take their cell's state; the counts come per cell, Anton
    // and Berta taken away.
    for (int i = 0; i < n - 2; ++i)
        c.State[i] = c.CellState[c.Cell[i]];
    std::uint32_t by[4] = {};
    by[Carrier] = onPositive;
    by[negative] = onNegative;
    by[Denier] += denierExtra;
    --by[c.CellState[c.Cell[n - 1]]];
    --by[c.CellState[c.Cell[n - 2]]];
    counts.Carriers = by[Carrier];
    counts.Deniers = by[Denier];
    counts.Passive = by[Passive];
    counts.Untouched = static_cast<std::uint32_t>(n - 2) - by[Carrier] - by[Denier] - by[Passive];
}

} // namespace reference
