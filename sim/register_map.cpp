/*
 * Maps a five-digit Modbus register number to its table and 0-based wire address by subtracting
 * the first number of the range that holds it.
 */
#include "sim/register_map.h"

#include <charconv>

namespace sim {

std::optional<RegisterRef> parseRegisterNumber(std::string_view text) {
  unsigned number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Signs, spaces and trailing text fail here.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  struct Range {
    unsigned first;
    unsigned last;
    Table table;
  };
  static constexpr Range kRanges[] = {{1, 9999, Table::coils},
                                      {10001, 19999, Table::discreteInputs},
                                      {30001, 39999, Table::inputRegisters},
                                      {40001, 49999, Table::holdingRegisters}};
  for (const Range& range : kRanges) {
    if (number >= range.first && number <= range.last) {
      // 40101 gives holding register address 100. A number in a gap, such as 20000, matches no
      // range.
      return RegisterRef{range.table, static_cast<uint16_t>(number - range.first)};
    }
  }
  return std::nullopt;
}

}  // namespace sim
