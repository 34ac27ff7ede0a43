// The governor's configuration from the configuration database: names, tuning view, rpm list and
// status view scaling, looked up by the nine-digit governor key.
#pragma once

#include <QString>

class Form1Model;

inline constexpr const char* kConfigDatabaseFile = "KELMORA_CONFIG_ver2.mdb";

// Nine digits: model as four, hardware as three, software as two (zero-padded; a number wider
// than its part is kept whole). Texts that are no number count as 0.
QString GovernorKey(const QString& model, const QString& hardware, const QString& software);

// The database file: f.configDatabasePath when set, else the program folder's
// "KELMORA_CONFIG_ver2.mdb".
QString ConfigDatabasePath(const Form1Model& f);

enum class ConfigLoadResult {
  LaidOut,        // first layout only; the database was not opened
  Loaded,         // the governor's record filled the model
  NotFound,       // no record for the key: configMissing set
  CountsRefused,  // the governor reports more parameters or status rows than the tool holds
  DatabaseError,  // the database could not be read; the message said why
};

// Lays out the grids; unless firstLayout is set, looks the governor up and fills the model and
// the grids' names. Buttons and menus come back on whatever the outcome.
ConfigLoadResult LoadGovernorConfiguration(Form1Model& f);
