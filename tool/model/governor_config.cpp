/*
 * Loads the identified governor's configuration from the configuration database into the model and
 * its grids. LoadGovernorConfiguration lays out the grids on every call, and only the first call
 * stops there. After that it checks the setup and monitored counts from the text boxes and builds
 * the governor key from the model, hardware and software boxes. It then looks the key up with
 * configdb::LookupGovernor and on success hands the record to ApplyConfig, which fills the name
 * cells, the tuning and rpm lists and the status scaling. Every refusal goes through Refuse, which
 * sets configMissing, clears the lists, shows the message and re-enables the window with the
 * governor not loaded.
 */
#include "tool/model/governor_config.h"

#include <QDir>
#include <limits>
#include <optional>

#include "tool/model/config_database/config_db.h"
#include "tool/model/form1_model.h"
#include "tool/model/grid_layout.h"
#include "tool/model/program_folders.h"
#include "tool/model/read_all.h"
#include "tool/values/number_format.h"
#include "tool/values/value_text.h"

namespace {

// One entry per tuning grid row below its header, so entry r goes to row r + 1 of MSFlexGrid3; the
// rpm list has the same length.
constexpr int kListEntries = 20;  // tuning rows and rpm entries

// A parameter number of the tuning or rpm list: "0", no number, or one out of range give 0.
int16_t ListEntry(const std::string& text) {
  // WholeNumberIn gives an empty optional for text that is no whole number in 1..32767, and
  // value_or turns that into 0. For example "7" gives 7, while "0", "" and "40000" all give 0.
  return static_cast<int16_t>(
      WholeNumberIn(QString::fromStdString(text), 1, std::numeric_limits<int16_t>::max()).value_or(0));
}

// The tool's message for a database that cannot give the governor's record.
QString DatabaseMessage(const configdb::ConfigLookup& lookup, const QString& path, const QString& key) {
  const QString detail = QString::fromStdString(lookup.detail);
  // Each database error known here gets its own wording, and any other error falls to the default
  // with the lookup's detail. The caller handles RecordMissing before this is reached.
  switch (lookup.error) {
    case configdb::ConfigDbError::WrongPassword:
      return QStringLiteral("The configuration database %1 cannot be opened: wrong database password.").arg(path);
    case configdb::ConfigDbError::NoTable:
      return QStringLiteral("The configuration database %1 has no table ParmNames. Kelmora Database Update Required.")
          .arg(path);
    case configdb::ConfigDbError::TooFewFields:
      return QStringLiteral("The configuration database %1 is out of date (%2). Kelmora Database Update Required.")
          .arg(path, detail);
    case configdb::ConfigDbError::NotANumber:
      return QStringLiteral("Configuration Data for TLV-%1 is damaged: %2. Kelmora Database Update Required.")
          .arg(key, detail);
    default:
      return QStringLiteral("The configuration database %1 cannot be opened: %2.").arg(path, detail);
  }
}

// Whole number of a count box; empty when the text is none or negative.
std::optional<int16_t> CountFrom(const QString& text) {
  // The lower bound is 0, so a governor reporting no parameters is accepted, while "-1" or
  // non-numeric text gives nullopt and the load is refused.
  const std::optional<int64_t> count = WholeNumberIn(text, 0, std::numeric_limits<int16_t>::max());
  if (!count) return std::nullopt;
  return static_cast<int16_t>(*count);
}

void SetNameCell(Form1Model& f, int p, const QString& name) {
  const GridCell at = ParamCell(p, ParamColumn::Name);
  f.MSFlexGrid1.setTextMatrix(at.row, at.col, name);
}

// The parameter's name without its number and the blank after it.
QString NameWithoutNumber(const Form1Model& f, int number) {
  // number is 1-based, while ParamCell takes the 0-based index. The cut drops "N " for one-digit
  // numbers and "NN " for larger ones: "7 Gain" gives "Gain" and "12 Droop" gives "Droop".
  const GridCell at = ParamCell(number - 1, ParamColumn::Name);
  return f.MSFlexGrid1.TextMatrix(at.row, at.col).mid(number <= 9 ? 2 : 3);
}

void ClearLists(Form1Model& f) {
  f.tuningRowInUse.fill(false);
  f.tuningList.fill(0);
  f.rpmList.fill(0);
}

void ApplyConfig(Form1Model& f, const configdb::ConfigRecord& record) {
  // Names: every parameter the governor has; the rows of the others are left empty.
  for (int p = 0; p < Form1Model::kMaxParams; ++p) {
    const auto slot = static_cast<size_t>(p);
    const QString name = QString::fromStdString(record.paramNames[slot]);
    if (p < f.paramCount) {
      SetNameCell(f, p, name);
      // A name containing '-' marks that slot absent even though it lies within paramCount, which
      // overrides the true set by LoadGovernorConfiguration.
      if (name.contains(QLatin1Char('-'))) f.paramPresent[slot] = false;
    } else {
      SetNameCell(f, p, QString());
      f.paramPresent[slot] = false;
    }
  }
  // The slot after the last parameter is always cleared.
  f.paramPresent[Form1Model::kMaxParams] = false;

  // Status names go to rows 1..monitoredCount, below the header row. LoadGovernorConfiguration has
  // already checked that monitoredCount does not exceed kMaxMonitored.
  for (int i = 0; i < f.monitoredCount; ++i) {
    f.MSFlexGrid2.setTextMatrix(i + 1, 0, QString::fromStdString(record.statusNames[static_cast<size_t>(i)]));
  }

  for (int r = 0; r < kListEntries; ++r) {
    const auto row = static_cast<size_t>(r);
    const int16_t n = ListEntry(record.tuning[row]);
    f.tuningRowInUse[row] = n > 0;
    f.tuningList[row] = n;
    // A 0 entry blanks the row. A number up to kMaxParams shows that parameter's name, read back
    // from the cells filled in the loop above, so that loop must run first. A larger number leaves
    // the cell as it stood, but the row is still marked in use.
    if (n == 0) {
      f.MSFlexGrid3.setTextMatrix(r + 1, 0, QString());
    } else if (n <= Form1Model::kMaxParams) {
      f.MSFlexGrid3.setTextMatrix(r + 1, 0, NameWithoutNumber(f, n));
    }
    // The rpm list is only stored; no grid shows it.
    f.rpmList[row] = ListEntry(record.rpm[row]);
  }

  // All kMaxMonitored scaling rows are copied, not only the monitored ones, and units of "-" are
  // kept as empty text.
  for (int i = 0; i < Form1Model::kMaxMonitored; ++i) {
    const auto row = static_cast<size_t>(i);
    f.statusLow[row] = record.statusLow[row];
    f.statusHigh[row] = record.statusHigh[row];
    f.statusFormat[row] = record.statusFormat[row];
    const QString units = QString::fromStdString(record.statusUnits[row]);
    f.statusUnits[row] = units == QLatin1String("-") ? QString() : units;
  }
}

void ShowIdentityLabels(Form1Model& f) {
  f.Label8.caption = QStringLiteral("Hardware: ") + f.txtrd_hardware_num;
  f.Label10.caption = QStringLiteral("Software: ") + f.txtrd_version_num;
}

// The configuration cannot be used: the value handlers leave the grids alone.
void MarkMissing(Form1Model& f) {
  f.configMissing = true;
  ClearLists(f);
}

// Whatever the outcome, the window is usable again; the commands that need a governor come back
// only with its configuration.
void EnableAfterLoad(Form1Model& f, bool loaded) {
  // markChanged comes last, after the loaded state and the visibility of every control have been
  // set.
  SetGovernorLoaded(f, loaded);
  f.MSFlexGrid1.setVisible(true);
  f.MSFlexGrid2.setVisible(true);
  f.cmdStartStopMonitoring.visible = true;
  f.Label9.visible = true;
  f.Shape1.visible = true;
  f.markChanged();
}

ConfigLoadResult Refuse(Form1Model& f, ConfigLoadResult result, const QString& message) {
  // The lists are cleared and configMissing set before the message is shown. The window is
  // re-enabled only after MsgBox returns.
  MarkMissing(f);
  f.MsgBox(message);
  EnableAfterLoad(f, false);
  return result;
}

}  // namespace

QString GovernorKey(const QString& model, const QString& hardware, const QString& software) {
  auto part = [](const QString& text, const char* pattern) {
    // Non-numeric text counts as 0. The pattern zero-pads each part, so model "7710", hardware "2"
    // and software "15" give "7710" + "002" + "15" = "771000215".
    return FormatNumber(NumericValue(text).value_or(0.0), QString::fromLatin1(pattern));
  };
  return part(model, "0000") + part(hardware, "000") + part(software, "00");
}

QString ConfigDatabasePath(const Form1Model& f) {
  // A path set on the model takes precedence over the shipped file.
  if (!f.configDatabasePath.isEmpty()) return f.configDatabasePath;
  return ShippedFilePath(f.appDir, QString::fromLatin1(kConfigDatabaseFile));
}

ConfigLoadResult LoadGovernorConfiguration(Form1Model& f) {
  LayoutGrids(f);
  // The first call only lays out the grids and clears firstLayout, so the database is read from
  // the second call on.
  if (f.firstLayout) {
    f.firstLayout = false;
    f.markChanged();
    return ConfigLoadResult::LaidOut;
  }

  const std::optional<int16_t> setup = CountFrom(f.txtrd_setup_parms);
  const std::optional<int16_t> monitored = CountFrom(f.txtrd_monitored_parms);
  // Presence is cleared before validation, so a refused count leaves no parameter marked present.
  f.paramPresent.fill(false);
  // A count that is missing, negative or above the model's limit zeroes both counts before the
  // message.
  if (!setup || !monitored || *setup > Form1Model::kMaxParams || *monitored > Form1Model::kMaxMonitored) {
    f.paramCount = 0;
    f.monitoredCount = 0;
    return Refuse(f, ConfigLoadResult::CountsRefused,
                  QStringLiteral("TLV-%1 reports %2 setup parameters and %3 monitored values; "
                                 "Kelmora handles at most %4 and %5.")
                      .arg(f.txtrd_model_num, f.txtrd_setup_parms, f.txtrd_monitored_parms)
                      .arg(Form1Model::kMaxParams)
                      .arg(Form1Model::kMaxMonitored));
  }
  f.paramCount = *setup;
  f.monitoredCount = *monitored;
  // The first paramCount slots start as present; ApplyConfig may then clear some of them by name.
  for (int p = 0; p < f.paramCount; ++p) f.paramPresent[static_cast<size_t>(p)] = true;

  f.governorKey = GovernorKey(f.txtrd_model_num, f.txtrd_hardware_num, f.txtrd_version_num);
  const QString path = ConfigDatabasePath(f);
  const configdb::ConfigLookup lookup =
      configdb::LookupGovernor(path.toStdString(), configdb::kDatabasePassword, f.governorKey.toStdString());
  // A missing record also changes Label1 and shows the identity labels, unlike the other database
  // errors.
  if (lookup.error == configdb::ConfigDbError::RecordMissing) {
    f.Label1.caption = QStringLiteral("Record for TLV-") + f.txtrd_model_num + QStringLiteral(" not found");
    ShowIdentityLabels(f);
    return Refuse(f, ConfigLoadResult::NotFound,
                  QStringLiteral("Configuration Data for TLV-") + f.governorKey +
                      QStringLiteral(" Not Found. Kelmora Database Update Required."));
  }
  if (lookup.error != configdb::ConfigDbError::None) {
    return Refuse(f, ConfigLoadResult::DatabaseError, DatabaseMessage(lookup, path, f.governorKey));
  }

  ApplyConfig(f, lookup.record);
  f.Label1.caption = QStringLiteral("TLV-") + f.txtrd_model_num + QStringLiteral(" Parameter Setup");
  ShowIdentityLabels(f);
  // The flags are set before EnableAfterLoad so that its markChanged sees the loaded state.
  f.configLoaded = true;
  f.configMissing = false;
  EnableAfterLoad(f, true);
  return ConfigLoadResult::Loaded;
}
