// Jet 4 page builders: table definition pages, data pages and usage maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tool/model/config_database/jet_table_layout.h"
#include "tool/model/config_database/jet_types.h"

namespace jet::detail {

using Page = std::vector<std::uint8_t>;

// Reference to a record: page number in the upper three bytes, record number in the lowest.
inline std::uint32_t RecordRef(std::uint32_t page, std::uint8_t record) { return (page << 8) | record; }

struct DefinitionInfo {
  std::uint32_t rowCount = 0;
  std::uint32_t lastAutoNumber = 0;  // largest counter value in use
  bool systemTable = false;
  std::uint32_t usageMapRef = 0;  // RecordRef of the map of the table's data pages
  std::uint32_t freeMapRef = 0;   // RecordRef of the map of its pages with room left
};

// The table definition as one stream: the first page's bytes followed by the continuation pages'
// bytes after their 8-byte headers.
std::vector<std::uint8_t> BuildDefinition(const std::vector<Column>& columns, const TableLayout& layout,
                                          const DefinitionInfo& info);

// Number of pages the definition stream fills.
std::size_t DefinitionPageCount(std::size_t streamSize);

// Cuts the stream into pages firstPage, firstPage + 1, ... chained by their next-page fields.
std::vector<Page> SplitDefinition(const std::vector<std::uint8_t>& stream, std::uint32_t firstPage);

// Groups encoded records into data pages in order; returns the record count of each page.
std::vector<std::size_t> PackRecords(const std::vector<std::vector<std::uint8_t>>& records);

// A data page owned by the table whose definition starts at `ownerPage`, records stored from the
// end of the page backwards.
Page BuildDataPage(std::uint32_t ownerPage, const std::vector<const std::vector<std::uint8_t>*>& records);

// A usage map record of type 0 covering pages 0 .. 8 * bitmapBytes - 1.
std::vector<std::uint8_t> BuildUsageMap(const std::vector<std::uint32_t>& pages, std::size_t bitmapBytes);

}  // namespace jet::detail
