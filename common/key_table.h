#pragma once

#include <ranges>

namespace pelmo {

// The menus' keys are constexpr tables of rows: each row has a `key`, and a row that takes a
// letter in either case has its `other_case` too.
template <typename Row, typename KeyValue>
constexpr bool RowTakesKey(const Row& row, const KeyValue& key) {
  if constexpr (requires { row.other_case; }) {
    return row.key == key || row.other_case == key;
  } else {
    return row.key == key;
  }
}

// The first row of the table that takes the key, or nullptr.
template <std::ranges::range Table, typename KeyValue>
constexpr const std::ranges::range_value_t<Table>* FindKeyRow(const Table& table,
                                                              const KeyValue& key) {
  for (const auto& row : table) {
    if (RowTakesKey(row, key)) return &row;
  }
  return nullptr;
}

}  // namespace pelmo
