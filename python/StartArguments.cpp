/*
 * Turns the decimal text of an argument into a number, or throws EArgumentFault with the message
 * "keyword: reason". The digits are checked by ReadDecimal, called directly or through SeedValue.
 * Failures end in Refuse, which never returns, so the code after a check can rely on the value.
 */
#include "StartArguments.h"

#include "runtime/Decimal.h"
#include "runtime/SeedText.h"
#include "simulation/Model.h"

#include <array>

namespace zirpax::python {

namespace {

// Appended piece by piece: GCC 12 warns falsely about overlapping copies in a chain of
// string additions.
[[noreturn]] void Refuse(std::string_view keyword, std::string_view why)
{
    std::string message(keyword);
    message.append(": ");
    message.append(why);
    throw EArgumentFault(message);
}

std::string InQuotes(std::string_view text)
{
    std::string quoted = "'";
    quoted.append(text);
    quoted.append("'");
    return quoted;
}

std::string Range(int low, int high)
{
    return std::to_string(low) + ".." + std::to_string(high);
}

} // namespace

int ReadPersonsText(std::string_view keyword, std::string_view text)
{
    std::uint64_t n = 0;
    switch (ReadDecimal(text, n)) {
    case TDecimalFault::None:
        // Compared in 64 bits before the cast, so a huge number cannot wrap into the range.
        if (n >= MinPersons && n <= MaxPersons)
            return static_cast<int>(n);
        // Read but out of range: shares the refusal below the switch with TooLarge.
        break;
    case TDecimalFault::TooLarge:
        break;
    case TDecimalFault::Empty:
    case TDecimalFault::NotWhole:
        Refuse(keyword, InQuotes(text) + " is not a whole number");
    }
    Refuse(keyword, std::string(text) + " is not in " + Range(MinPersons, MaxPersons));
}

TCellPosition ReadCellText(std::string_view keyword, std::string_view x, std::string_view y)
{
    std::string cell(x);
    cell.append(",");
    cell.append(y);
    const std::array<std::string_view, 2> parts{x, y};
    std::array<std::uint64_t, 2> xy{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TDecimalFault fault = ReadDecimal(parts[i], xy[i]);
        // X is judged fully before Y, and either fault shows the whole cell, as in '-1,5'.
        if (fault == TDecimalFault::Empty || fault == TDecimalFault::NotWhole)
            Refuse(keyword, InQuotes(cell) + " is not a cell X,Y of two whole numbers");
        // A number too large for 64 bits leaves xy[i] at 0, which would pass the range test, so
        // the fault is tested too.
        if (fault == TDecimalFault::TooLarge || xy[i] >= FieldSize)
            Refuse(keyword, InQuotes(cell) + " lies outside the field: X and Y run " +
                                Range(0, FieldSize - 1));
    }
    return {static_cast<int>(xy[0]), static_cast<int>(xy[1])};
}

std::uint64_t ReadWholeText(std::string_view keyword, std::string_view text)
{
    std::string fault;
    // SeedValue fills in the fault only when it returns no value.
    const std::optional<std::uint64_t> value = SeedValue(text, fault);
    if (!value)
        Refuse(keyword, fault);
    return *value;
}

} // namespace zirpax::python
