// Setup data files: six identification lines, then one line per parameter value, each line
// ended by CR LF. Saving writes the table as it stands; opening checks the identification
// against the governor now identified and every value before it changes the table.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

class Form1Model;

// The six identification items in file order: model, hardware, software, monitored-value
// count, setup-parameter count, menu-parameter count.
inline constexpr int kHeaderItems = 6;
using SetupHeader = std::array<QString, kHeaderItems>;

// Index of each item in a SetupHeader.
enum HeaderItem { kModelItem = 0, kHardwareItem, kSoftwareItem, kMonitoredItem, kSetupItem, kMenuItem };

// The identification of the governor now identified, from its hidden text boxes.
SetupHeader CurrentHeader(const Form1Model& f);

// The first six fields as a header; the caller has checked that there are six.
SetupHeader HeaderFromFields(const QStringList& fields);

// The file's bytes: every item and value followed by CR LF (single-byte characters).
QByteArray SetupFileBytes(const SetupHeader& header, const QStringList& values);

// True when the last three characters of the name are exactly "txt".
bool HasSetupFileName(const QString& path);

// Saves the identification and the Value cells of parameters 0 .. paramCount - 1. Without a
// loaded governor nothing is saved, and a present parameter whose cell holds no number refuses
// the save (the file could not be opened again).
// The previous file is replaced only once the new one is complete. Empty on success, else the
// message to show.
QString SaveSetupFile(Form1Model& f, const QString& path);

// The Value texts a setup data file would put into the table (one per parameter 0 ..
// paramCount - 1, "-" for a slot that is not present), after every check Open makes; the table
// is not touched.
struct SetupFileCheck {
  QString error;  // empty when the file can be opened; else the message to show
  QStringList texts;
};
SetupFileCheck CheckSetupFile(const Form1Model& f, const QString& path);

// Opens a setup data file into the table. Every check is made before the first cell changes:
// the name ends in "txt", the file is text, the identification equals the governor's, there is
// a value for every parameter (lines after the last one needed are ignored), and each present
// parameter's value is a whole number that
// fits its register and lies within its Minimum and Maximum (where the table shows them). A
// slot that is not present keeps "-" whatever the file holds. On success the tuning view and the
// rpm boxes follow; nothing is sent to the governor. Empty on success, else the message to show.
QString OpenSetupFile(Form1Model& f, const QString& path);
