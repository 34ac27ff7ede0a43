/*
 * Checks how a governor's configuration is keyed and loaded into Form1Model. Each ConfigLoad test
 * works in a temporary folder set as f.appDir, and message boxes are collected into messages
 * instead of shown. The database is built either from the shipped text source or by writing one
 * hand-made table through the jet writer; Identify then sets the governor's texts before
 * LoadGovernorConfiguration runs. The result names the case taken, and the tests check the grids,
 * lists, labels, flags and control states left behind, including the built-in limits the legacy
 * tables add after a load.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "tool/config_builder/commands.h"
#include "tool/model/config_database/config_db.h"
#include "tool/model/config_database/jet_writer.h"
#include "tool/model/config_database/parmnames_layout.h"
#include "tool/model/form1_model.h"
#include "tool/model/governor_config.h"
#include "tool/model/legacy_tables.h"
#include "tool/values/value_text.h"

namespace {

TEST(GovernorKey, NineDigitsZeroPaddedPerPart) {
  EXPECT_EQ(GovernorKey("7630", "0", "0"), "763000000");
  // Parts are padded to four, three and two digits: 8400, 012, 23; "95", "1", "3" give 0095, 001,
  // 03, and text that is no number counts as zero.
  EXPECT_EQ(GovernorKey("8400", "12", "23"), "840001223");
  EXPECT_EQ(GovernorKey("95", "1", "3"), "009500103");
  EXPECT_EQ(GovernorKey("", "", ""), "000000000");
  EXPECT_EQ(GovernorKey("abc", "x", "-"), "000000000");
}

// A "ParmNames" record whose every field is valid; tests spoil the fields they are about.
std::vector<jet::Value> ValidRow(int64_t id, int64_t key) {
  // Fields in order: id, key, one "p Namep" per parameter, tuning entries, rpm entries, status
  // names, two numbers per status row, one integer per status row, then a unit text per status
  // row.
  std::vector<jet::Value> row;
  row.emplace_back(id);
  row.emplace_back(key);
  for (int p = 1; p <= configdb::kMaxParams; ++p) row.emplace_back(std::to_string(p) + " Name" + std::to_string(p));
  for (int r = 0; r < configdb::kTuningRows; ++r) row.emplace_back(std::string("0"));
  for (int r = 0; r < configdb::kRpmEntries; ++r) row.emplace_back(std::string("0"));
  for (int i = 0; i < configdb::kStatusRows; ++i) row.emplace_back(std::string("Status"));
  for (int i = 0; i < 2 * configdb::kStatusRows; ++i) row.emplace_back(0.0);
  for (int i = 0; i < configdb::kStatusRows; ++i) row.emplace_back(int64_t{0});
  for (int i = 0; i < configdb::kStatusRows; ++i) row.emplace_back(std::string("-"));
  return row;
}

class ConfigLoad : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    f.appDir = dir.path();
    // Collects each message box text so the tests can check how many were shown and what they
    // said.
    f.messageBox = [this](const QString& text) { messages << text; };
  }

  // The loader looks for this file name in f.appDir, which SetUp set to the temporary folder.
  QString DatabasePath() const { return dir.filePath(kConfigDatabaseFile); }

  // The database shipped with the tool, built from its text source.
  void BuildShippedDatabase(const char* password = configdb::kDatabasePassword) {
    const configdb::CommandResult built =
        configdb::BuildDatabase(KELMORA_PARMNAMES_CSV, DatabasePath().toStdString(), password);
    ASSERT_TRUE(built.ok) << built.error;
  }

  void WriteDatabase(const jet::TableContents& table) {
    // One database holding only the given table, under the tool's password.
    const jet::WriteResult written = jet::WriteDatabase({configdb::kDatabasePassword, 40000.0, {table}});
    ASSERT_EQ(written.error, jet::WriteError::None) << written.detail;
    WriteBytes(QByteArray(reinterpret_cast<const char*>(written.bytes.data()),
                          static_cast<qsizetype>(written.bytes.size())));
  }

  void WriteBytes(const QByteArray& bytes) {
    QFile file(DatabasePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  void Identify(const QString& model, const QString& hardware, const QString& software, const QString& setup,
                const QString& monitored) {
    f.txtrd_model_num = model;
    f.txtrd_hardware_num = hardware;
    f.txtrd_version_num = software;
    f.txtrd_setup_parms = setup;
    f.txtrd_monitored_parms = monitored;
  }

  QString Name(int p) const {
    // ParamCell maps a zero-based parameter index to its row and column in MSFlexGrid1.
    const GridCell at = ParamCell(p, ParamColumn::Name);
    return f.MSFlexGrid1.TextMatrix(at.row, at.col);
  }
  QString Cell(int p, ParamColumn column) const {
    const GridCell at = ParamCell(p, column);
    return f.MSFlexGrid1.TextMatrix(at.row, at.col);
  }

  // After any load the window is usable again; the commands that need a governor come back only
  // when its configuration was loaded.
  void ExpectControlsBack(bool loaded) const {
    EXPECT_EQ(f.governorLoaded, loaded);
    // The monitoring button is enabled only after a load but never hidden; DisableControls leaves
    // it alone, so its state here comes from the load.
    for (const ControlState* c : {&f.cmdWriteAll, &f.Command1, &f.btnViewChartToggle[0], &f.mnuFileOpen,
                                  &f.mnuFileSave, &f.mnuFileConvert, &f.mnuFilePrint, &f.mnuViewRecorder,
                                  &f.cmdStartStopMonitoring}) {
      EXPECT_EQ(c->enabled, loaded);
    }
    EXPECT_TRUE(f.cmdStartStopMonitoring.visible);
    EXPECT_TRUE(f.Label9.visible);
    EXPECT_TRUE(f.Shape1.visible);
    EXPECT_TRUE(f.MSFlexGrid1.Visible());
  }

  void DisableControls() {
    for (ControlState* c : {&f.cmdWriteAll, &f.Command1, &f.btnViewChartToggle[0], &f.mnuFileOpen,
                            &f.mnuFileSave, &f.mnuFileConvert, &f.mnuFilePrint, &f.mnuViewRecorder}) {
      c->enabled = false;
    }
  }

  QTemporaryDir dir;
  Form1Model f;
  QStringList messages;
};

TEST_F(ConfigLoad, FirstLayoutOnlyLaysTheGridsOut) {
  // With firstLayout set, the call only lays the grids out and clears the flag; no message shows
  // even though no database exists.
  f.firstLayout = true;  // no database in the folder: it must not be opened
  EXPECT_EQ(LoadGovernorConfiguration(f), ConfigLoadResult::LaidOut);
  EXPECT_FALSE(f.firstLayout);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(f.configMissing);
  EXPECT_EQ(f.MSFlexGrid1.TextMatrix(0, 7), "Value");
}

TEST_F(ConfigLoad, CurrentModelFillsTheWholeModel) {
  BuildShippedDatabase();
  Identify("8400", "12", "23", "40", "17");
  DisableControls();
  ASSERT_EQ(LoadGovernorConfiguration(f), ConfigLoadResult::Loaded);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

  EXPECT_EQ(f.governorKey, "840001223");
  EXPECT_EQ(f.paramCount, 40);
  EXPECT_EQ(f.monitoredCount, 17);
  EXPECT_TRUE(f.configLoaded);
  EXPECT_FALSE(f.configMissing);
  EXPECT_EQ(f.Label1.caption, "TLV-8400 Parameter Setup");
  EXPECT_EQ(f.Label8.caption, "Hardware: 12");
  EXPECT_EQ(f.Label10.caption, "Software: 23");

  EXPECT_EQ(Name(0), "1 Gear Teeth");
  EXPECT_EQ(Name(20), "21 Start Speed Hz");
  // Parameter index 20 opens the second block, so its name is in row 1 at column 6.
  EXPECT_EQ(f.MSFlexGrid1.TextMatrix(1, 6), "21 Start Speed Hz");
  EXPECT_TRUE(f.paramPresent[0]);
  // Names of the form "17 -" mark a parameter that is not present.
  EXPECT_FALSE(f.paramPresent[16]);  // "17 -"
  EXPECT_FALSE(f.paramPresent[31]);  // "32 -"
  EXPECT_FALSE(f.paramPresent[40]);

  // Tuning rows show the names without their number.
  EXPECT_EQ(f.tuningList[0], 4);
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(1, 0), "Gain");
  EXPECT_EQ(f.tuningList[5], 27);
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(6, 0), "Alt Dynamics Gain");
  EXPECT_EQ(f.tuningList[8], 8);
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(9, 0), "Droop %");
  // Row 10 has a parameter, row 11 has entry 0, so its list value is 0 and its cell is empty.
  EXPECT_TRUE(f.tuningRowInUse[10]);
  EXPECT_FALSE(f.tuningRowInUse[11]);
  EXPECT_EQ(f.tuningList[11], 0);
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(12, 0), "");

  const std::array<int16_t, 7> rpm = {2, 3, 14, 15, 21, 26, 0};
  for (size_t i = 0; i < rpm.size(); ++i) EXPECT_EQ(f.rpmList[i], rpm[i]) << i;

  EXPECT_EQ(f.MSFlexGrid2.TextMatrix(1, 0), "Engine Speed");
  EXPECT_EQ(f.MSFlexGrid2.TextMatrix(17, 0), "Firmware Checksum");
  EXPECT_EQ(f.statusHigh[4], 4095);
  EXPECT_EQ(f.statusHigh[5], 1.024);
  EXPECT_EQ(f.statusFormat[2], -1);
  EXPECT_EQ(f.statusFormat[11], 103);
  EXPECT_EQ(f.statusUnits[0], "rpm");
  EXPECT_EQ(f.statusUnits[8], QString::fromUtf8("°C"));
  // A unit given as "-" is stored as an empty unit.
  EXPECT_EQ(f.statusUnits[13], "");  // "-"
  ExpectControlsBack(true);
}

TEST_F(ConfigLoad, LegacyModel7630WithItsBuiltInLimits) {
  BuildShippedDatabase();
  Identify("7630", "0", "0", "21", "8");
  ASSERT_EQ(LoadGovernorConfiguration(f), ConfigLoadResult::Loaded);
  // Legacy limits are added after the load, from the table built into the tool for this model.
  FillLegacyTable7630(f);
  EXPECT_EQ(f.governorKey, "763000000");

  // 21 parameters: block 1 full, row 1 of block 2, the rest empty and not present.
  EXPECT_EQ(Name(1), "2 Idle Speed Hz");
  EXPECT_EQ(Name(20), "21 Overspeed Hz");
  // Parameter 1 is listed as "1 -" for this model, so it is not present and its default shows "-".
  EXPECT_FALSE(f.paramPresent[0]);  // "1 -"
  EXPECT_TRUE(f.paramPresent[20]);
  for (int p = 21; p < 40; ++p) {
    EXPECT_EQ(Name(p), "") << p;
    EXPECT_FALSE(f.paramPresent[static_cast<size_t>(p)]) << p;
  }
  EXPECT_EQ(f.MSFlexGrid2.TextMatrix(8, 0), "Status Word");
  EXPECT_EQ(f.MSFlexGrid2.TextMatrix(9, 0), "");

  EXPECT_EQ(Cell(0, ParamColumn::Default), "-");
  EXPECT_EQ(Cell(1, ParamColumn::Default), "25");
  EXPECT_EQ(Cell(1, ParamColumn::Minimum), "20");
  EXPECT_EQ(Cell(1, ParamColumn::Maximum), "300");
  EXPECT_EQ(Cell(8, ParamColumn::Maximum), "16");
  EXPECT_EQ(Cell(20, ParamColumn::Default), "300");
  EXPECT_EQ(f.MSFlexGrid1.TextMatrix(1, 8), "300");
  EXPECT_EQ(Cell(21, ParamColumn::Default), "");
}

TEST_F(ConfigLoad, LegacyModel7710WithItsBuiltInLimits) {
  BuildShippedDatabase();
  Identify("7710", "0", "0", "21", "8");
  ASSERT_EQ(LoadGovernorConfiguration(f), ConfigLoadResult::Loaded);
  // Maximum cells past the 21 parameters are filled with "9" to show the legacy fill clears them;
  // Cell(39, Maximum) checks this.
  for (int p = 21; p < 40; ++p) {  // stale limits of an earlier governor go
    const GridCell at = ParamCell(p, ParamColumn::Maximum);
    f.MSFlexGrid1.setTextMatrix(at.row, at.col, "9");
  }
  FillLegacyTable7710(f);
  EXPECT_EQ(f.governorKey, "771000000");
  EXPECT_EQ(Name(0), "1 Gear Teeth");
  EXPECT_EQ(f.rpmList[2], 21);
  EXPECT_EQ(Cell(0, ParamColumn::Maximum), "572");
  EXPECT_EQ(Cell(1, ParamColumn::Default), "1000");
  EXPECT_EQ(Cell(17, ParamColumn::Minimum), "5");
  EXPECT_EQ(Cell(20, ParamColumn::Minimum), "1100");
  EXPECT_EQ(Cell(39, ParamColumn::Maximum), "");
}

TEST_F(ConfigLoad, MissingGovernorIsReportedAndASecondGovernorStillLoads) {
  BuildShippedDatabase();
  Identify("9999", "0", "0", "20", "5");
  DisableControls();
  ASSERT_EQ(LoadGovernorConfiguration(f), ConfigLoadResult::NotFound);
  // The message names the padded key; the title names the model as typed.
  EXPECT_EQ(messages, QStringList{"Configuration Data for TLV-999900000 Not Found. Kelmora Database Update Required."});
  EXPECT_EQ(f.Label1.caption, "Record for TLV-9999 not found");
  EXPECT_EQ(f.Label8.caption, "Hardware: 0");
  EXPECT_EQ(f.Label10.caption, "Software: 0");
  EXPECT_TRUE(f.configMissing);
  EXPECT_FALSE(f.configLoaded);
  ExpectControlsBack(false);

  // While configMissing is set, the legacy fill leaves the grid alone.
  FillLegacyTable7710(f);  // nothing while the configuration is missing
  EXPECT_EQ(Cell(0, ParamColumn::Maximum), "");

  Identify("8400", "12", "23", "40", "17");
  ASSERT_EQ(LoadGovernorConfiguration(f), ConfigLoadResult::Loaded);
  EXPECT_FALSE(f.configMissing);
  EXPECT_TRUE(f.configLoaded);
  ExpectControlsBack(true);
}

TEST_F(ConfigLoad, FewerThanTwentyParametersLeaveTheRestEmpty) {
  BuildShippedDatabase();
  Identify("8400", "12", "23", "5", "3");
  // Row 10, column 0 holds parameter index 9's name, which the load must clear because the count
  // is only 5.
  f.MSFlexGrid1.setTextMatrix(10, 0, "stale");
  ASSERT_EQ(LoadGovernorConfiguration(f), ConfigLoadResult::Loaded);
  for (int p = 0; p < 5; ++p) EXPECT_TRUE(f.paramPresent[static_cast<size_t>(p)]) << p;
  for (int p = 5; p < 40; ++p) {
    EXPECT_EQ(Name(p), "") << p;
    EXPECT_FALSE(f.paramPresent[static_cast<size_t>(p)]) << p;
  }
  EXPECT_EQ(Name(4), "5 Stability");
  // The tuning view names parameters past the count by their (now empty) cells.
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(1, 0), "Gain");
  // Tuning row 6 names parameter 27, beyond the count, so it takes that parameter's now empty
  // cell.
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(6, 0), "");
}

TEST_F(ConfigLoad, CountsBeyondTheTablesAreRefused) {
  BuildShippedDatabase();
  // Counts above 40 or 17, text, negatives and empty text are all refused with one message, and
  // both counts drop to 0.
  const std::pair<const char*, const char*> counts[] = {{"41", "17"}, {"40", "18"}, {"abc", "3"}, {"-1", "3"}, {"20", ""}};
  for (const auto& [setup, monitored] : counts) {
    messages.clear();
    Identify("8400", "12", "23", setup, monitored);
    EXPECT_EQ(LoadGovernorConfiguration(f), ConfigLoadResult::CountsRefused) << setup << "/" << monitored;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("at most 40 and 17")) << messages[0].toStdString();
    EXPECT_EQ(f.paramCount, 0);
    EXPECT_EQ(f.monitoredCount, 0);
    EXPECT_TRUE(f.configMissing);
    ExpectControlsBack(false);
  }
}

TEST_F(ConfigLoad, UnreadableDatabasesGiveTheToolsMessage) {
  struct Case {
    const char* what;
    std::function<void(ConfigLoad&)> prepare;
    const char* messagePart;
  };
  const Case cases[] = {
      {"missing file", [](ConfigLoad&) {}, "cannot be opened"},
      {"garbage", [](ConfigLoad& t) { t.WriteBytes(QByteArray(8192, 'x')); }, "cannot be opened"},
      {"empty file", [](ConfigLoad& t) { t.WriteBytes(QByteArray()); }, "cannot be opened"},
      {"wrong password", [](ConfigLoad& t) { t.BuildShippedDatabase("other_password"); }, "wrong database password"},
      {"no table",
       [](ConfigLoad& t) {
         t.WriteDatabase({"Other", configdb::ParmNamesColumns(), {ValidRow(1, 840001223)}});
       },
       "has no table ParmNames"},
      {"too few fields",
       [](ConfigLoad& t) {
         std::vector<jet::Column> columns = configdb::ParmNamesColumns();
         // Cutting the table to 100 columns makes the loader call the database out of date.
         columns.resize(100);
         std::vector<jet::Value> row = ValidRow(1, 840001223);
         row.resize(100);
         t.WriteDatabase({"ParmNames", columns, {row}});
       },
       "out of date"},
      {"text where a number is expected",
       [](ConfigLoad& t) {
         std::vector<jet::Column> columns = configdb::ParmNamesColumns();
         // A text column where a number is expected makes the loader call the database damaged.
         columns[configdb::kStatusLowField + 2].type = jet::ColumnType::Text;
         std::vector<jet::Value> row = ValidRow(1, 840001223);
         row[configdb::kStatusLowField + 2] = std::string("abc");
         t.WriteDatabase({"ParmNames", columns, {row}});
       },
       "is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed each time so the "missing file" case finds no file left by an earlier case.
    QFile::remove(DatabasePath());
    c.prepare(*this);
    messages.clear();
    // Cleared each time so every case shows that the load sets it again.
    f.configMissing = false;
    DisableControls();
    Identify("8400", "12", "23", "40", "17");
    EXPECT_EQ(LoadGovernorConfiguration(f), ConfigLoadResult::DatabaseError);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(c.messagePart)) << messages[0].toStdString();
    EXPECT_TRUE(f.configMissing);
    EXPECT_FALSE(f.configLoaded);
    ExpectControlsBack(false);
  }
}

TEST_F(ConfigLoad, ListEntriesThatAreNoParameterNumberAreEmpty) {
  std::vector<jet::Value> row = ValidRow(1, 840001223);
  // The same six texts go into both lists: "0", "", "x" and "-3" give 0, "41" stays 41, and "2.4"
  // gives 2.
  const std::array<const char*, 6> tuning = {"0", "", "x", "-3", "41", "2.4"};
  for (size_t r = 0; r < tuning.size(); ++r) {
    row[configdb::kTuningField + r] = std::string(tuning[r]);
    row[configdb::kRpmField + r] = std::string(tuning[r]);
  }
  WriteDatabase({"ParmNames", configdb::ParmNamesColumns(), {row}});
  Identify("8400", "12", "23", "40", "17");
  f.MSFlexGrid3.setTextMatrix(5, 0, "kept");
  ASSERT_EQ(LoadGovernorConfiguration(f), ConfigLoadResult::Loaded);
  const std::array<int16_t, 6> expected = {0, 0, 0, 0, 41, 2};
  for (size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(f.tuningList[r], expected[r]) << r;
    EXPECT_EQ(f.tuningRowInUse[r], expected[r] > 0) << r;
    EXPECT_EQ(f.rpmList[r], expected[r]) << r;
  }
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(1, 0), "");
  // Entry 41 names no parameter, so the cell keeps its earlier text.
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(5, 0), "kept");  // 41: no such parameter, the cell stays
  // Entry 2 shows ValidRow's "2 Name2" without its number.
  EXPECT_EQ(f.MSFlexGrid3.TextMatrix(6, 0), "Name2");
}

}  // namespace
