/*
 * Builds a whole Jet 4 file in memory: the header page, the usage maps on page 1, then for the
 * catalog and each user table its definition pages followed by its data pages. WriteDatabase
 * checks the password, the table names and the columns, encodes each table's rows and packs them
 * onto pages, then numbers the pages with AssignPages. The catalog's rows name the definition
 * pages of the user tables, so they are encoded before and after numbering. Every failure returns
 * an error and a detail with no bytes.
 */
#include "tool/model/config_database/jet_writer.h"

#include <algorithm>
#include <set>

#include "tool/model/config_database/jet_header.h"
#include "tool/model/config_database/jet_pages.h"
#include "tool/model/config_database/jet_table_layout.h"

namespace jet {

namespace {

using detail::Page;

constexpr std::uint32_t kUsageMapPage = 1;
constexpr std::uint32_t kCatalogPage = 2;  // readers find the catalog's definition here
// Bitmaps never shrink below this size; a 20-page file needs (20 + 7) / 8 = 3 bytes but still gets
// 64.
constexpr std::size_t kMinBitmapBytes = 64;
constexpr std::int64_t kTableObjectType = 1;
// The cast keeps the 32-bit pattern while the value turns negative, so it stays in the signed
// range of the Long Integer Flags column.
constexpr std::int64_t kSystemObjectFlags = static_cast<std::int32_t>(0x80000002u);
constexpr char kCatalogName[] = "MSysObjects";

// One table on its way into the file.
struct PlannedTable {
  std::string name;
  std::vector<Column> columns;
  bool system = false;
  detail::TableLayout layout;
  std::vector<std::vector<std::uint8_t>> records;
  // Record counts per data page from PackRecords; its size is the table's number of data pages.
  std::vector<std::size_t> recordsPerPage;
  std::uint32_t lastAutoNumber = 0;
  std::uint32_t definitionPage = 0;
  std::size_t definitionPages = 0;
  std::uint32_t firstDataPage = 0;
};

std::vector<Column> CatalogColumns() {
  return {{"Id", ColumnType::LongInteger, false},
          {"Name", ColumnType::Text, false},
          {"Type", ColumnType::Integer, false},
          {"Flags", ColumnType::LongInteger, false},
          {"LvProp", ColumnType::Ole, false}};
}

std::string LowerAscii(std::string s) {
  // Only A to Z are folded, so names that differ in other letters count as distinct.
  std::transform(s.begin(), s.end(), s.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return s;
}

WriteResult Fail(WriteError error, std::string detail) { return {error, std::move(detail), {}}; }

// Encodes the rows of a table; records the largest counter value on the way.
WriteResult EncodeRows(PlannedTable& table, const std::vector<std::vector<Value>>& rows) {
  table.layout = detail::PlanTable(table.columns);
  table.records.clear();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    detail::RecordBytes record = detail::EncodeRecord(table.columns, table.layout, rows[r]);
    if (record.error != WriteError::None) {
      return Fail(record.error, "table \"" + table.name + "\", record " + std::to_string(r + 1) + ": " + record.detail);
    }
    table.records.push_back(std::move(record.bytes));
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const auto* counter = std::get_if<std::int64_t>(&rows[r][c]);
      // This runs only after EncodeRecord accepted the row. Only positive whole numbers in counter
      // columns raise the counter; nulls and zero leave it unchanged.
      if (table.columns[c].autoNumber && counter && *counter > 0) {
        table.lastAutoNumber = std::max(table.lastAutoNumber, static_cast<std::uint32_t>(*counter));
      }
    }
  }
  table.recordsPerPage = detail::PackRecords(table.records);
  return {};
}

std::vector<std::vector<Value>> CatalogRows(const std::vector<PlannedTable>& userTables) {
  std::vector<std::vector<Value>> rows;
  // The catalog's own row names page 2. Each user table's row names its definitionPage, which is
  // still 0 until AssignPages has run.
  rows.push_back({std::int64_t{kCatalogPage}, std::string(kCatalogName), kTableObjectType, kSystemObjectFlags, {}});
  for (const PlannedTable& table : userTables) {
    rows.push_back({std::int64_t{table.definitionPage}, table.name, kTableObjectType, std::int64_t{0}, {}});
  }
  return rows;
}

// Gives every table its definition and data pages, catalog first (its definition on page 2).
std::uint32_t AssignPages(PlannedTable& catalog, std::vector<PlannedTable>& userTables) {
  std::uint32_t next = kCatalogPage;
  auto place = [&next](PlannedTable& table) {
    // Built here with default info only to count pages; TablePages builds it again with the real
    // info, and both must give the same page count for this numbering to hold.
    const auto stream = detail::BuildDefinition(table.columns, table.layout, {});
    table.definitionPage = next;
    table.definitionPages = detail::DefinitionPageCount(stream.size());
    next += static_cast<std::uint32_t>(table.definitionPages);
    // A catalog with one definition page and one data page takes pages 2 and 3, so the first user
    // table starts at page 4.
    table.firstDataPage = next;
    next += static_cast<std::uint32_t>(table.recordsPerPage.size());
  };
  place(catalog);
  for (PlannedTable& table : userTables) place(table);
  return next;
}

std::vector<std::uint32_t> DataPages(const PlannedTable& table) {
  std::vector<std::uint32_t> pages;
  for (std::size_t i = 0; i < table.recordsPerPage.size(); ++i) {
    pages.push_back(table.firstDataPage + static_cast<std::uint32_t>(i));
  }
  return pages;
}

// Definition and data pages of one table, in file order.
std::vector<Page> TablePages(const PlannedTable& table, std::uint8_t mapRecord) {
  detail::DefinitionInfo info;
  info.rowCount = static_cast<std::uint32_t>(table.records.size());
  info.lastAutoNumber = table.lastAutoNumber;
  info.systemTable = table.system;
  info.usageMapRef = detail::RecordRef(kUsageMapPage, mapRecord);
  // Each table owns two consecutive records on page 1: the catalog 1 and 2, the first user table 3
  // and 4, and so on.
  info.freeMapRef = detail::RecordRef(kUsageMapPage, static_cast<std::uint8_t>(mapRecord + 1));
  std::vector<Page> pages =
      detail::SplitDefinition(detail::BuildDefinition(table.columns, table.layout, info), table.definitionPage);
  std::size_t next = 0;
  for (std::size_t count : table.recordsPerPage) {
    std::vector<const std::vector<std::uint8_t>*> onPage;
    // Records are taken in order, so the counts in recordsPerPage must add up to the number of
    // records.
    for (std::size_t i = 0; i < count; ++i) onPage.push_back(&table.records[next + i]);
    next += count;
    // Each data page names the table's definition page as its owner.
    pages.push_back(detail::BuildDataPage(table.definitionPage, onPage));
  }
  return pages;
}

}  // namespace

WriteResult WriteDatabase(const DatabaseContents& contents) {
  auto header = BuildHeaderPage(contents.password, contents.creationDate);
  if (!header) return Fail(WriteError::BadPassword, "the password must be UTF-8 of at most 20 characters");

  // The catalog's name is in the set from the start, so no user table can take it in any letter
  // case.
  std::set<std::string> names{LowerAscii(kCatalogName)};
  std::vector<PlannedTable> userTables;
  for (const TableContents& table : contents.tables) {
    if (!detail::IsValidName(table.name) || !names.insert(LowerAscii(table.name)).second) {
      return Fail(WriteError::BadTableName, "\"" + table.name + "\" is no valid or unique table name");
    }
    std::string why;
    if (!detail::CheckColumns(table.columns, why)) return Fail(WriteError::BadColumns, "table \"" + table.name + "\": " + why);
    PlannedTable planned;
    planned.name = table.name;
    planned.columns = table.columns;
    if (WriteResult r = EncodeRows(planned, table.rows); r.error != WriteError::None) return r;
    userTables.push_back(std::move(planned));
  }

  // The catalog's records have the same size whatever page numbers they name, so its pages can be
  // planned before the numbers are known.
  PlannedTable catalog;
  catalog.name = kCatalogName;
  catalog.columns = CatalogColumns();
  catalog.system = true;
  if (WriteResult r = EncodeRows(catalog, CatalogRows(userTables)); r.error != WriteError::None) return r;
  const std::uint32_t pageCount = AssignPages(catalog, userTables);
  // Second pass with the real page numbers. Catalog records keep their size, so the page plan made
  // by the first pass still holds.
  if (WriteResult r = EncodeRows(catalog, CatalogRows(userTables)); r.error != WriteError::None) return r;

  // Page 1 holds the usage maps: record 0 the database's free pages (none), then per table the
  // map of its data pages and the map of its pages with room (none; every page counts as full).
  const std::size_t bitmapBytes = std::max<std::size_t>(kMinBitmapBytes, (pageCount + 7) / 8);
  std::vector<std::vector<std::uint8_t>> maps{detail::BuildUsageMap({}, bitmapBytes)};
  std::vector<PlannedTable*> all{&catalog};
  for (PlannedTable& table : userTables) all.push_back(&table);
  for (const PlannedTable* table : all) {
    maps.push_back(detail::BuildUsageMap(DataPages(*table), bitmapBytes));
    maps.push_back(detail::BuildUsageMap({}, bitmapBytes));
  }
  // All maps must fit as records on the single page 1; larger files make the bitmaps too big and
  // fail here.
  if (detail::PackRecords(maps).size() != 1) {
    return Fail(WriteError::TooLarge, "the usage maps of " + std::to_string(pageCount) + " pages do not fit one page");
  }
  std::vector<const std::vector<std::uint8_t>*> mapRecords;
  for (const auto& map : maps) mapRecords.push_back(&map);

  WriteResult result;
  result.bytes = std::move(*header);
  const Page mapPage = detail::BuildDataPage(0, mapRecords);
  result.bytes.insert(result.bytes.end(), mapPage.begin(), mapPage.end());
  for (std::size_t t = 0; t < all.size(); ++t) {
    // The index 1 + 2 * t follows the order in which the maps were appended above, after record 0.
    for (const Page& page : TablePages(*all[t], static_cast<std::uint8_t>(1 + 2 * t))) {
      result.bytes.insert(result.bytes.end(), page.begin(), page.end());
    }
  }
  return result;
}

}  // namespace jet
