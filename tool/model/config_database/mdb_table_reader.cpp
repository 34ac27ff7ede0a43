#include "tool/model/config_database/mdb_table_reader.h"

#include <mdbtools.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/file_read.h"
#include "tool/model/config_database/jet_header.h"
#include "tool/model/config_database/stderr_capture.h"

namespace configdb {

namespace {

struct HandleCloser {
  void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
struct TableFreer {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using HandlePtr = std::unique_ptr<MdbHandle, HandleCloser>;
using TablePtr = std::unique_ptr<MdbTableDef, TableFreer>;

// The configuration database is a few dozen kilobytes; Access itself stops at 2 GiB. Anything
// beyond this is not a configuration database and is not read into memory.
constexpr std::size_t kMaxDatabaseBytes = 64u << 20;

TableRead Fail(ConfigDbError error, std::string detail) { return {error, std::move(detail), {}}; }

// Checks that the bytes look like a whole Jet 3 / Jet 4 file and carry the expected password.
TableRead CheckFile(const std::string& path, const std::string& bytes, const std::string& password) {
  const auto header = jet::ReadHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!header) return Fail(ConfigDbError::CannotOpen, path + " is no Access database");
  const std::size_t pageSize = header->version == jet::JetVersion::Jet4 ? jet::kPageSize : jet::kJet3PageSize;
  if (bytes.size() % pageSize != 0 || bytes.size() < 3 * pageSize) {
    return Fail(ConfigDbError::CannotOpen, path + " is truncated");
  }
  if (header->password != password) return Fail(ConfigDbError::WrongPassword, path + ": wrong database password");
  return {};
}

// The table's definition with its columns; null when it is damaged, wider than libmdb decodes (it
// keeps a record's fields in a fixed array of MDB_MAX_COLS), or its usage map is unusable.
TablePtr OpenTable(MdbCatalogEntry* entry) {
  TablePtr table(mdb_read_table(entry));
  if (!table || !mdb_read_columns(table.get())) return nullptr;
  if (table->num_cols > MDB_MAX_COLS || table->columns->len != table->num_cols) return nullptr;
  // libmdb walks the usage map without checking it: an empty one would be a null pointer.
  const bool mapUsable = table->usage_map && table->map_sz >= 5 && table->usage_map[0] <= 1;
  return mapUsable ? std::move(table) : nullptr;
}

// True when the catalog "MSysObjects" (definition on page 2) is sound and yields every record its
// definition counts. Checked before libmdb reads the catalog itself, so that a damaged or cut
// file is reported as such and not as a database without the table.
bool CatalogIntact(MdbHandle* mdb) {
  MdbCatalogEntry catalog{};
  catalog.mdb = mdb;
  catalog.object_type = MDB_TABLE;
  catalog.table_pg = 2;
  std::snprintf(catalog.object_name, sizeof catalog.object_name, "%s", "MSysObjects");
  TablePtr table = OpenTable(&catalog);
  if (!table) return false;
  unsigned rows = 0;
  mdb_rewind_table(table.get());
  while (mdb_fetch_row(table.get())) ++rows;
  return rows >= table->num_rows;
}

MdbCatalogEntry* FindTable(MdbHandle* mdb, const std::string& name) {
  for (unsigned i = 0; i < mdb->num_catalog; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    if (entry->object_type == MDB_TABLE && g_ascii_strcasecmp(entry->object_name, name.c_str()) == 0) return entry;
  }
  return nullptr;
}

// The value of one column of the record libmdb has just fetched. Numbers are taken from the
// record's bytes, so no text formatting (or locale) stands between the file and the value.
jet::Value FieldValue(MdbHandle* mdb, const MdbColumn* col, const char* boundText) {
  const int start = col->cur_value_start;
  const int length = col->cur_value_len;
  const auto inPage = [&](int size) { return length > 0 && start >= 0 && start + size <= mdb->fmt->pg_size; };
  unsigned char* page = mdb->pg_buf;
  switch (col->col_type) {
    case MDB_BYTE:
      return inPage(1) ? jet::Value{std::int64_t{page[start]}} : jet::Value{};
    case MDB_INT:
      return inPage(2) ? jet::Value{std::int64_t{static_cast<std::int16_t>(mdb_get_int16(page, start))}} : jet::Value{};
    case MDB_LONGINT:
      return inPage(4) ? jet::Value{std::int64_t{static_cast<std::int32_t>(mdb_get_int32(page, start))}} : jet::Value{};
    case MDB_FLOAT:
      return inPage(4) ? jet::Value{double{mdb_get_single(page, start)}} : jet::Value{};
    case MDB_DOUBLE:
      return inPage(8) ? jet::Value{mdb_get_double(page, start)} : jet::Value{};
    case MDB_BOOL:
      return jet::Value{std::int64_t{std::strcmp(boundText, "1") == 0 ? 1 : 0}};
    case MDB_OLE:
    case MDB_BINARY:
      return jet::Value{};
    default:
      return jet::Value{std::string(boundText)};
  }
}

// Reads the table from the checked bytes of a database file.
TableRead ReadCheckedTable(const std::string& databasePath, std::string& bytes, const std::string& tableName) {
  HandlePtr mdb(mdb_open_buffer(bytes.data(), bytes.size(), MDB_NOFLAGS));
  if (!mdb) return Fail(ConfigDbError::CannotOpen, databasePath + " cannot be opened");
  if (!CatalogIntact(mdb.get()) || !mdb_read_catalog(mdb.get(), MDB_TABLE)) {
    return Fail(ConfigDbError::CannotOpen, databasePath + ": the table catalog is unreadable");
  }
  MdbCatalogEntry* entry = FindTable(mdb.get(), tableName);
  if (!entry) return Fail(ConfigDbError::NoTable, databasePath + " has no table \"" + tableName + "\"");
  TablePtr table = OpenTable(entry);
  if (!table) return Fail(ConfigDbError::CannotOpen, databasePath + ": table \"" + tableName + "\" is damaged");

  TableRead result;
  const std::size_t bindSize = std::max<std::size_t>(MDB_BIND_SIZE, mdb->bind_size);
  std::vector<std::vector<char>> bound(table->num_cols, std::vector<char>(bindSize, '\0'));
  for (unsigned i = 0; i < table->num_cols; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    result.table.columns.push_back({col->name, static_cast<jet::ColumnType>(col->col_type), col->is_long_auto != 0});
    mdb_bind_column(table.get(), static_cast<int>(i + 1), bound[i].data(), nullptr);
  }
  mdb_rewind_table(table.get());
  while (mdb_fetch_row(table.get())) {
    std::vector<jet::Value> row;
    for (unsigned i = 0; i < table->num_cols; ++i) {
      const auto* col = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i));
      bound[i].back() = '\0';
      row.push_back(FieldValue(mdb.get(), col, bound[i].data()));
    }
    result.table.rows.push_back(std::move(row));
  }
  // Records that the definition counts but no data page yields: pages lost or damaged.
  if (result.table.rows.size() < table->num_rows) {
    return Fail(ConfigDbError::CannotOpen, databasePath + ": table \"" + tableName + "\" is damaged (" +
                                               std::to_string(result.table.rows.size()) + " of " +
                                               std::to_string(table->num_rows) + " records readable)");
  }
  return result;
}

}  // namespace

TableRead ReadTable(const std::string& databasePath, const std::string& password, const std::string& tableName) {
  platform::FileRead file = platform::readRegularFile(databasePath, kMaxDatabaseBytes);
  if (!file.ok()) return Fail(ConfigDbError::CannotOpen, "cannot read " + databasePath + ": " + file.problem);
  if (TableRead check = CheckFile(databasePath, file.bytes, password); check.error != ConfigDbError::None) {
    return check;
  }
  // libmdb prints what it finds damaged; that goes into the failure's detail, not to the terminal.
  StderrCapture chatter;
  TableRead result = ReadCheckedTable(databasePath, file.bytes, tableName);
  const std::string said = chatter.finish();
  if (result.error != ConfigDbError::None && !said.empty()) result.detail += " (libmdb: " + said + ")";
  return result;
}

}  // namespace configdb
