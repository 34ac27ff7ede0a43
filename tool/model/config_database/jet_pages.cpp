/*
 * Produces the raw bytes of a Jet 4 table: the definition stream with its column entries and
 * names, that stream split over chained pages, encoded records grouped into data pages, and
 * usage-map bitmaps. The caller's page numbers tie these together: data pages carry the
 * definition's first page as owner, and the definition carries the RecordRefs of the usage and
 * free maps. BuildDefinition indexes layout.columns in step with columns, so both must describe
 * the same column list.
 */
#include "tool/model/config_database/jet_pages.h"

#include <algorithm>

#include "tool/model/config_database/jet_bytes.h"
#include "tool/model/config_database/jet_header.h"
#include "tool/model/config_database/jet_text.h"

namespace jet::detail {

namespace {

constexpr std::uint8_t kDataPageType = 0x01;
constexpr std::uint8_t kDefinitionPageType = 0x02;
constexpr std::size_t kPageHeader = 8;  // type, 0x01, free space, next page
constexpr std::size_t kColumnsStart = 63;
constexpr std::size_t kColumnEntrySize = 25;
constexpr std::size_t kRowCountOffset = 12;
constexpr std::uint8_t kUserTable = 0x4E;
constexpr std::uint8_t kSystemTable = 0x53;
constexpr std::uint16_t kGeneralSortOrder = 0x0409;
constexpr std::uint8_t kFlagFixed = 0x01;
constexpr std::uint8_t kFlagUpdatable = 0x02;
constexpr std::uint8_t kFlagAutoLong = 0x04;
constexpr std::uint8_t kFlagCompressedText = 0x01;
constexpr std::size_t kMaxRecordsPerPage = 255;
// The space left on a data page for the offset table and the records after the data-page header.
constexpr std::size_t kDataRoom = kPageSize - kDataPageHeader;

// Writes one 25-byte column entry with the column number at offsets 5 and 9. Text columns also get
// the general sort order and the compressed-text flag. Every column is marked updatable;
// fixed-size columns add the fixed flag and counter columns the auto-number flag.
void PutColumnEntry(std::vector<std::uint8_t>& out, std::size_t at, const Column& column,
                    const ColumnPlacement& place, std::uint16_t number) {
  PutU8(out, at, static_cast<std::uint8_t>(column.type));
  PutU16(out, at + 5, number);
  PutU16(out, at + 7, place.varIndex);
  PutU16(out, at + 9, number);
  if (column.type == ColumnType::Text) {
    PutU16(out, at + 11, kGeneralSortOrder);
    PutU8(out, at + 16, kFlagCompressedText);
  }
  std::uint8_t flags = kFlagUpdatable;
  if (place.fixed) flags |= kFlagFixed;
  if (column.autoNumber) flags |= kFlagAutoLong;
  PutU8(out, at + 15, flags);
  PutU16(out, at + 21, place.fixedOffset);
  PutU16(out, at + 23, place.length);
}

}  // namespace

std::vector<std::uint8_t> BuildDefinition(const std::vector<Column>& columns, const TableLayout& layout,
                                          const DefinitionInfo& info) {
  const auto count = static_cast<std::uint16_t>(columns.size());
  // The stream starts with the fixed header plus one 25-byte entry per column, so 3 columns take
  // 63 + 75 = 138 bytes before the names are appended.
  std::vector<std::uint8_t> out(kColumnsStart + columns.size() * kColumnEntrySize, 0);
  PutU8(out, 0, kDefinitionPageType);
  PutU8(out, 1, 0x01);
  PutU32(out, 16, info.rowCount);
  PutU32(out, 20, info.lastAutoNumber);
  // The byte is set to 1 only once a counter value has been used.
  PutU8(out, 24, info.lastAutoNumber > 0 ? 1 : 0);
  PutU8(out, 40, info.systemTable ? kSystemTable : kUserTable);
  PutU16(out, 41, count);  // most columns a record has had
  PutU16(out, 43, layout.varCount);
  PutU16(out, 45, count);
  // No indexes: logical and real index counts (47, 51) stay zero.
  PutU32(out, 55, info.usageMapRef);
  PutU32(out, 59, info.freeMapRef);

  for (std::size_t i = 0; i < columns.size(); ++i) {
    PutColumnEntry(out, kColumnsStart + i * kColumnEntrySize, columns[i], layout.columns[i],
                   static_cast<std::uint16_t>(i));
  }
  for (const Column& column : columns) {
    // Each name is a 2-byte length followed by its UCS-2 bytes; a name that is not valid UTF-8 is
    // written as empty.
    const auto name = EncodeUcs2(Utf8ToUtf16(column.name).value_or(u""));
    AppendU16(out, static_cast<std::uint16_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
  }
  AppendU16(out, 0xFFFF);  // end of the (empty) list of long-value column maps
  // The total stream length goes at offset 8 last, because only now is it known.
  PutU32(out, 8, static_cast<std::uint32_t>(out.size()));
  return out;
}

std::size_t DefinitionPageCount(std::size_t streamSize) {
  // The first page holds 4096 stream bytes and each later page 4088 after its 8-byte header; 5000
  // bytes give 1 + ceil(904 / 4088) = 2 pages.
  if (streamSize <= kPageSize) return 1;
  const std::size_t room = kPageSize - kPageHeader;
  return 1 + (streamSize - kPageSize + room - 1) / room;
}

std::vector<Page> SplitDefinition(const std::vector<std::uint8_t>& stream, std::uint32_t firstPage) {
  const std::size_t pageCount = DefinitionPageCount(stream.size());
  std::vector<Page> pages;
  std::size_t taken = 0;
  for (std::size_t n = 0; n < pageCount; ++n) {
    Page page(kPageSize, 0);
    std::size_t at = 0;
    // Continuation pages get their own type byte and header, while the first page's header bytes
    // come from the stream itself.
    if (n > 0) {
      page[0] = kDefinitionPageType;
      page[1] = 0x01;
      at = kPageHeader;
    }
    const std::size_t chunk = std::min(kPageSize - at, stream.size() - taken);
    std::copy(stream.begin() + static_cast<std::ptrdiff_t>(taken),
              stream.begin() + static_cast<std::ptrdiff_t>(taken + chunk), page.begin() + static_cast<std::ptrdiff_t>(at));
    taken += chunk;
    // The free-space field holds the unused tail, and the next-page field chains to firstPage + n
    // + 1, with 0 on the last page.
    PutU16(page, 2, static_cast<std::uint16_t>(kPageSize - at - chunk));
    PutU32(page, 4, n + 1 < pageCount ? firstPage + static_cast<std::uint32_t>(n + 1) : 0);
    pages.push_back(std::move(page));
  }
  return pages;
}

std::vector<std::size_t> PackRecords(const std::vector<std::vector<std::uint8_t>>& records) {
  std::vector<std::size_t> perPage;
  // Each record costs its own bytes plus a 2-byte offset entry; a new page opens when the next
  // record would overflow the room or 255 records are already on the page.
  std::size_t used = kDataRoom;  // forces a first page
  std::size_t onPage = 0;
  for (const auto& record : records) {
    const std::size_t need = record.size() + 2;
    if (perPage.empty() || used + need > kDataRoom || onPage == kMaxRecordsPerPage) {
      perPage.push_back(0);
      used = 0;
      onPage = 0;
    }
    used += need;
    ++onPage;
    ++perPage.back();
  }
  return perPage;
}

Page BuildDataPage(std::uint32_t ownerPage, const std::vector<const std::vector<std::uint8_t>*>& records) {
  Page page(kPageSize, 0);
  PutU8(page, 0, kDataPageType);
  PutU8(page, 1, 0x01);
  PutU32(page, 4, ownerPage);
  PutU16(page, kRowCountOffset, static_cast<std::uint16_t>(records.size()));
  // Records are placed in order from the end of the page downward, and each record's start goes
  // into the offset table after the header. The free space is the gap between the end of that
  // table and the lowest record.
  std::size_t start = kPageSize;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& record = *records[i];
    start -= record.size();
    std::copy(record.begin(), record.end(), page.begin() + static_cast<std::ptrdiff_t>(start));
    PutU16(page, kDataPageHeader + 2 * i, static_cast<std::uint16_t>(start));
  }
  const std::size_t tableEnd = kDataPageHeader + 2 * records.size();
  PutU16(page, 2, static_cast<std::uint16_t>(start - tableEnd));
  return page;
}

std::vector<std::uint8_t> BuildUsageMap(const std::vector<std::uint32_t>& pages, std::size_t bitmapBytes) {
  std::vector<std::uint8_t> map(5 + bitmapBytes, 0);  // type 0, first page 0, bitmap
  for (std::uint32_t page : pages) {
    // Page p sets bit p % 8 of bitmap byte p / 8 after the 5-byte map header, so page 10 sets bit
    // 2 of byte 6; a page beyond the bitmap throws from at().
    map.at(5 + page / 8) = static_cast<std::uint8_t>(map.at(5 + page / 8) | (1u << (page % 8)));
  }
  return map;
}

}  // namespace jet::detail
