// Looking governors up in databases written by our writer: found, missing, and every way the file
// or its table can be wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <set>

#include "test_support.h"
#include "tool/config_builder/csv.h"
#include "tool/config_builder/parmnames_csv.h"
#include "tool/model/config_database/config_db.h"
#include "tool/model/config_database/parmnames_layout.h"

namespace {

using configdb::ConfigDbError;
using configdb::LookupGovernor;
using configdb_test::TempDir;

// Every lookup and every default Build below use this one password, so a mismatch only happens
// where a test sets one up.
constexpr const char* kPassword = configdb::kDatabasePassword;

// The repository's records, as the builder reads them.
jet::TableContents RepositoryTable() {
  // Parses the repository CSV with the builder's own parser. A failed parse is reported, but the
  // table is still returned, so the calling test goes on and reports its own failures too.
  const auto table = configdb::ParmNamesFromCsv(configdb_test::ReadFile(REPO_CSV));
  EXPECT_TRUE(table.ok) << table.error;
  return table.table;
}

std::vector<configdb::CsvRecord> RepositoryRecords() {
  auto parsed = configdb::ParseCsv(configdb_test::ReadFile(REPO_CSV));
  EXPECT_TRUE(parsed.ok);
  // The first parsed record is the CSV header line. Dropping it leaves only governor records, four
  // of them, as the first test checks.
  parsed.records.erase(parsed.records.begin());  // header
  return parsed.records;
}

class ConfigDbTest : public ::testing::Test {
 protected:
  // Writes a database holding `table` with the given password and returns its path.
  std::string Build(const jet::TableContents& table, const std::string& password = kPassword) {
    // Only the password and the single table vary between databases; every other database property
    // is fixed.
    jet::DatabaseContents contents;
    contents.password = password;
    contents.creationDate = 46367.5;
    contents.tables.push_back(table);
    // count_ numbers each file (db1.mdb, db2.mdb, and so on), so a test that builds several
    // databases never overwrites one it still uses.
    const std::string path = dir_.File("db" + std::to_string(++count_) + ".mdb");
    configdb_test::WriteDatabaseFile(path, contents);
    return path;
  }

  // Holds every database a test builds and is removed with them when the fixture is destroyed.
  TempDir dir_;
  int count_ = 0;
};

TEST_F(ConfigDbTest, EveryRepositoryRecordIsFoundWithAllItsFields) {
  const std::string path = Build(RepositoryTable());
  const auto records = RepositoryRecords();
  ASSERT_EQ(records.size(), 4u);
  for (const auto& fields : records) {
    // Labels each failure with the record's second field, which is also the key looked up.
    SCOPED_TRACE(fields[1]);
    const auto found = LookupGovernor(path, kPassword, fields[1]);
    ASSERT_EQ(found.error, ConfigDbError::None) << found.detail;
    const auto& r = found.record;
    // The record holds numbers where the CSV holds text. The key is therefore turned back into a
    // string, and status bounds and formats are parsed with strtod and atoi before comparing. Text
    // fields must match exactly.
    EXPECT_EQ(std::to_string(r.tlvid), fields[configdb::kKeyField]);
    for (int i = 0; i < configdb::kMaxParams; ++i) EXPECT_EQ(r.paramNames[i], fields[configdb::kParamNameField + i]);
    for (int i = 0; i < configdb::kTuningRows; ++i) EXPECT_EQ(r.tuning[i], fields[configdb::kTuningField + i]);
    for (int i = 0; i < configdb::kRpmEntries; ++i) EXPECT_EQ(r.rpm[i], fields[configdb::kRpmField + i]);
    for (int i = 0; i < configdb::kStatusRows; ++i) {
      EXPECT_EQ(r.statusNames[i], fields[configdb::kStatusNameField + i]);
      EXPECT_EQ(r.statusLow[i], std::strtod(fields[configdb::kStatusLowField + i].c_str(), nullptr));
      EXPECT_EQ(r.statusHigh[i], std::strtod(fields[configdb::kStatusHighField + i].c_str(), nullptr));
      EXPECT_EQ(r.statusFormat[i], std::atoi(fields[configdb::kStatusFormatField + i].c_str()));
      EXPECT_EQ(r.statusUnits[i], fields[configdb::kStatusUnitsField + i]);
    }
  }
}

TEST_F(ConfigDbTest, KeyIsComparedAsANumber) {
  // Model 95, hardware 1, software 3: the key "009500103" is tlvid 9500103.
  auto table = RepositoryTable();
  // Copies the last repository row under tlvid 9500103, whose nine-digit spelling with leading
  // zeros, "009500103", must still match the stored integer.
  auto row = table.rows.back();
  row[configdb::kKeyField] = std::int64_t{9500103};
  table.rows.push_back(row);
  const std::string path = Build(table);
  for (const char* key : {"009500103", "9500103"}) {
    const auto found = LookupGovernor(path, kPassword, key);
    EXPECT_EQ(found.error, ConfigDbError::None) << key;
    EXPECT_EQ(found.record.tlvid, 9500103);
  }
}

TEST_F(ConfigDbTest, MissingKeysAreReportedAsMissing) {
  const std::string path = Build(RepositoryTable());
  // None of these may match a record: a key that is absent, a key with a trailing letter, the
  // empty string, a stored key negated or with a leading blank, and a stored key followed by zeros
  // until it exceeds the 64-bit range.
  for (const char* key : {"999999999", "84000122x", "", "-840001223", " 840001223", "8400012230000000000000"}) {
    const auto lookup = LookupGovernor(path, kPassword, key);
    EXPECT_EQ(lookup.error, ConfigDbError::RecordMissing) << "\"" << key << "\"";
  }
}

TEST_F(ConfigDbTest, FirstMatchingRecordWins) {
  auto table = RepositoryTable();
  // Duplicates the last row, which holds key 840001223, changing only its first parameter name.
  // The lookup must still return the earlier row's "1 Gear Teeth".
  auto second = table.rows.back();
  second[configdb::kParamNameField] = std::string("1 Later Copy");
  table.rows.push_back(second);
  const auto found = LookupGovernor(Build(table), kPassword, "840001223");
  ASSERT_EQ(found.error, ConfigDbError::None);
  EXPECT_EQ(found.record.paramNames[0], "1 Gear Teeth");
}

TEST_F(ConfigDbTest, AnotherPasswordIsRefused) {
  const auto table = RepositoryTable();
  struct Case {
    std::string stored, given;
  };
  // Stored and given passwords must match exactly. Each case is refused: a different stored
  // password, none stored while one is given, a different given password, and none given.
  for (const Case& c : {Case{"other", kPassword}, Case{"", kPassword}, Case{kPassword, "SQW_PPFGQLFU"},
                        Case{kPassword, ""}}) {
    const auto lookup = LookupGovernor(Build(table, c.stored), c.given, "840001223");
    EXPECT_EQ(lookup.error, ConfigDbError::WrongPassword) << "stored \"" << c.stored << "\", given \"" << c.given << "\"";
  }
  // With no password stored, an empty given password opens the file.
  EXPECT_EQ(LookupGovernor(Build(table, ""), "", "840001223").error, ConfigDbError::None);
}

TEST_F(ConfigDbTest, BrokenFilesCannotBeOpened) {
  const std::string good = configdb_test::ReadFile(Build(RepositoryTable()));
  // The prefixes below are cut at whole 4096-byte pages, so the file itself must be a whole number
  // of pages.
  ASSERT_EQ(good.size() % 4096, 0u);
  // A fixed seed makes the noise the same bytes on every run.
  std::mt19937 random(7);
  std::string noise(good.size(), '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string wipedDefinition = good;
  std::fill(wipedDefinition.begin() + 4 * 4096, wipedDefinition.begin() + 5 * 4096, '\0');  // ParmNames' definition

  std::vector<std::pair<std::string, std::string>> cases{
      {"empty", ""}, {"noise", noise}, {"header only, cut", good.substr(0, 100)},
      {"cut inside page 1", good.substr(0, 4096 + 17)}, {"one byte short", good.substr(0, good.size() - 1)},
      {"definition wiped", wipedDefinition}};
  // Adds every whole-page prefix shorter than the file. A five-page file, for example, gives cuts
  // of one to four pages.
  for (std::size_t pages = 1; pages < good.size() / 4096; ++pages) {
    cases.emplace_back("first " + std::to_string(pages) + " pages", good.substr(0, pages * 4096));
  }
  for (const auto& [name, bytes] : cases) {
    // Each case rewrites the same path. WriteFile truncates, so no bytes of an earlier, longer
    // case remain.
    const std::string path = dir_.File("broken.mdb");
    configdb_test::WriteFile(path, bytes);
    const auto lookup = LookupGovernor(path, kPassword, "840001223");
    EXPECT_EQ(lookup.error, ConfigDbError::CannotOpen) << name << ": " << lookup.detail;
  }
  // A file that does not exist and a directory are refused the same way.
  EXPECT_EQ(LookupGovernor(dir_.File("absent.mdb"), kPassword, "840001223").error, ConfigDbError::CannotOpen);
  EXPECT_EQ(LookupGovernor(dir_.path(), kPassword, "840001223").error, ConfigDbError::CannotOpen);
}

// What libmdb prints about a damaged file goes into the failure's detail, not onto the terminal.
TEST_F(ConfigDbTest, LibmdbMessagesGoIntoTheDetail) {
  std::string wiped = configdb_test::ReadFile(Build(RepositoryTable()));
  std::fill(wiped.begin() + 4 * 4096, wiped.begin() + 5 * 4096, '\0');  // ParmNames' definition
  const std::string path = dir_.File("wiped.mdb");
  configdb_test::WriteFile(path, wiped);
  // Captures standard error around the lookup only, so any message the library prints about the
  // wiped page would show up here instead of in the detail.
  testing::internal::CaptureStderr();
  const auto lookup = LookupGovernor(path, kPassword, "840001223");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(lookup.error, ConfigDbError::CannotOpen);
  // The detail must carry the library's own message about the wiped page, marked as coming from
  // libmdb.
  EXPECT_NE(lookup.detail.find("(libmdb: mdb_read_table: Page 4"), std::string::npos) << lookup.detail;
}

// Named pipes, devices and files far larger than any configuration database are refused without
// waiting on them or reading them into memory.
TEST_F(ConfigDbTest, SpecialAndHugeFilesAreRefusedUnread) {
  const std::string fifo = dir_.File("fifo.mdb");
  // Opening a named pipe for reading with no writer would block, so the lookup has to reject it by
  // its type before reading.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = dir_.File("zero.mdb");
  // Through the symbolic link, the lookup must see the device behind it while still reporting the
  // link's own path.
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  const std::string huge = dir_.File("huge.mdb");
  configdb_test::WriteFile(huge, "");
  // truncate extends the empty file without writing data, so the size check has to refuse it, not
  // a read.
  ASSERT_EQ(truncate(huge.c_str(), 1LL << 30), 0);  // 1 GiB, sparse
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "it is a named pipe, not a regular file"},
      {zero, "it is a device, not a regular file"},
      {"/dev/zero", "it is a device, not a regular file"},
      {huge, "it is larger than 64 MiB"},
  };
  for (const auto& [path, reason] : cases) {
    const auto lookup = LookupGovernor(path, kPassword, "840001223");
    EXPECT_EQ(lookup.error, ConfigDbError::CannotOpen) << path;
    // The detail is checked word for word: the path as given, then the reason.
    EXPECT_EQ(lookup.detail, "cannot read " + path + ": " + reason);
  }
}

TEST_F(ConfigDbTest, UnusableUsageMapsAreDamage) {
  // Page 1 holds the usage maps as records: 0 free pages, 1 and 2 the catalog's, 3 and 4 the
  // table's. libmdb would follow an empty map into a null pointer.
  const std::string good = configdb_test::ReadFile(Build(RepositoryTable()));
  // Gives the position, in page 1, of a record's two-byte start offset. For record 3 that is 4096
  // + 14 + 6 = 4116.
  const auto offsetAt = [](std::size_t record) { return 4096 + 14 + 2 * record; };
  // Returns a copy of the file in which the record no longer has its own start; the cases below
  // call such a map empty.
  const auto emptied = [&](std::size_t record) {
    std::string bytes = good;
    bytes.replace(offsetAt(record), 2, good.substr(offsetAt(record - 1), 2));  // starts where the previous one does
    return bytes;
  };
  std::string unknownType = good;
  // Reads the table map's start as a little-endian 16-bit offset into page 1. For example, bytes
  // 0x20 then 0x0F give 0x0F20.
  const auto tableMapStart = static_cast<unsigned char>(good[offsetAt(3)]) | static_cast<unsigned char>(good[offsetAt(3) + 1]) << 8;
  // Writes 7 into the map's first byte, the value the case name calls an unknown map type.
  unknownType[4096 + static_cast<std::size_t>(tableMapStart)] = 7;

  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"catalog map empty", emptied(1)}, {"table map empty", emptied(3)}, {"table map of unknown type", unknownType}}) {
    const std::string path = dir_.File("maps.mdb");
    configdb_test::WriteFile(path, bytes);
    EXPECT_EQ(LookupGovernor(path, kPassword, "840001223").error, ConfigDbError::CannotOpen) << name;
  }
}

TEST_F(ConfigDbTest, TableIsFoundByNameIgnoringCase) {
  auto table = RepositoryTable();
  // A name that differs only in case must be found, but a name that merely begins with ParmNames
  // must not.
  table.name = "PARMNAMES";
  EXPECT_EQ(LookupGovernor(Build(table), kPassword, "840001223").error, ConfigDbError::None);
  table.name = "ParmNamesOld";
  const auto lookup = LookupGovernor(Build(table), kPassword, "840001223");
  EXPECT_EQ(lookup.error, ConfigDbError::NoTable);
}

TEST_F(ConfigDbTest, TableNeeds167Fields) {
  auto table = RepositoryTable();
  // Drops the last column and each row's last value, leaving one field fewer than the lookup
  // reads.
  table.columns.pop_back();
  for (auto& row : table.rows) row.pop_back();
  EXPECT_EQ(LookupGovernor(Build(table), kPassword, "840001223").error, ConfigDbError::TooFewFields);

  auto wider = RepositoryTable();  // more fields than read are fine
  wider.columns.push_back({"Comment", jet::ColumnType::Text, false});
  const jet::Value comment = std::string("checked");
  for (auto& row : wider.rows) row.push_back(comment);
  EXPECT_EQ(LookupGovernor(Build(wider), kPassword, "840001223").error, ConfigDbError::None);
}

// One field of the current model's record stored with another type or value.
struct FieldCase {
  const char* name;
  // Index into the table's columns and into each row's values.
  int field;
  jet::ColumnType type;
  jet::Value value;
  // True when the lookup must succeed. False when it must fail with NotANumber and name the field.
  bool accepted;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class NumberFieldTest : public ConfigDbTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(NumberFieldTest, NumbersAreCheckedWhereTheModelNeedsThem) {
  const FieldCase& c = GetParam();
  auto table = RepositoryTable();
  const auto at = static_cast<std::size_t>(c.field);
  table.columns[at].type = c.type;
  for (auto& row : table.rows) {
    // A Text column cannot keep the other rows' numbers, so each row first gets "0", and only the
    // 840001223 record then receives the case's value. std::get throws unless the key field holds
    // an integer.
    if (c.type == jet::ColumnType::Text) row[at] = std::string("0");
    if (std::get<std::int64_t>(row[configdb::kKeyField]) == 840001223) row[at] = c.value;
  }
  const auto lookup = LookupGovernor(Build(table), kPassword, "840001223");
  if (c.accepted) {
    EXPECT_EQ(lookup.error, ConfigDbError::None) << lookup.detail;
  } else {
    EXPECT_EQ(lookup.error, ConfigDbError::NotANumber);
    // The detail must name the altered field by its index.
    EXPECT_NE(lookup.detail.find("field " + std::to_string(c.field)), std::string::npos) << lookup.detail;
  }
  // The other governors' records hold plain numbers and still load.
  EXPECT_EQ(LookupGovernor(Build(table), kPassword, "520000012").error, ConfigDbError::None);
}

// The accepted cases show that blanks around a number in text and a whole number stored as a
// double are both read. Letters, empty text, a null and a format of 40000 are refused.
INSTANTIATE_TEST_SUITE_P(
    Fields, NumberFieldTest,
    ::testing::Values(FieldCase{"LowText", configdb::kStatusLowField, jet::ColumnType::Text, std::string("abc"), false},
                      FieldCase{"LowNumericText", configdb::kStatusLowField, jet::ColumnType::Text, std::string(" 2.5 "), true},
                      FieldCase{"HighNull", configdb::kStatusHighField + 16, jet::ColumnType::Double, jet::Value{}, false},
                      FieldCase{"FormatText", configdb::kStatusFormatField, jet::ColumnType::Text, std::string("x1"), false},
                      FieldCase{"FormatTooBig", configdb::kStatusFormatField + 3, jet::ColumnType::Text, std::string("40000"), false},
                      FieldCase{"FormatAsDouble", configdb::kStatusFormatField, jet::ColumnType::Double, 101.0, true},
                      FieldCase{"FormatEmptyText", configdb::kStatusFormatField + 16, jet::ColumnType::Text, std::string(""), false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConfigDbTest, NumberStoredAsTextIsConverted) {
  auto table = RepositoryTable();
  const auto at = static_cast<std::size_t>(configdb::kStatusHighField);
  table.columns[at].type = jet::ColumnType::Text;
  // Every row gets the same text, so whichever record is looked up holds "1.5e3", which must read
  // as 1500.
  for (auto& row : table.rows) row[at] = std::string("1.5e3");
  const auto found = LookupGovernor(Build(table), kPassword, "771000000");
  ASSERT_EQ(found.error, ConfigDbError::None) << found.detail;
  EXPECT_EQ(found.record.statusHigh[0], 1500.0);
}

TEST_F(ConfigDbTest, NullTextsReadAsEmpty) {
  auto table = RepositoryTable();
  // Row 0 holds the 763000000 record. A null in a text field must come back as an empty string,
  // not as an error.
  table.rows[0][configdb::kStatusUnitsField] = jet::Value{};
  table.rows[0][configdb::kParamNameField + 39] = jet::Value{};
  const auto found = LookupGovernor(Build(table), kPassword, "763000000");
  ASSERT_EQ(found.error, ConfigDbError::None) << found.detail;
  EXPECT_EQ(found.record.statusUnits[0], "");
  EXPECT_EQ(found.record.paramNames[39], "");
}

TEST(ConfigDbErrors, EveryErrorHasItsOwnText) {
  std::set<std::string> texts;
  for (auto e : {ConfigDbError::None, ConfigDbError::CannotOpen, ConfigDbError::WrongPassword, ConfigDbError::NoTable,
                 ConfigDbError::TooFewFields, ConfigDbError::RecordMissing, ConfigDbError::NotANumber}) {
    // insert sets .second to false for a text already seen, so two errors sharing one text fail
    // here.
    EXPECT_TRUE(texts.insert(configdb::ErrorText(e)).second);
  }
}

}  // namespace
