/*
 * Saves, checks and opens setup data files. SaveSetupFile builds six header lines from
 * CurrentHeader and one trimmed value per parameter, with "-" for slots not present, and hands the
 * bytes to WriteFileReplacing. CheckSetupFile checks the name, the content, the header and each
 * present value, in that order, and returns the texts to place. OpenSetupFile writes those texts
 * into the table only after the whole check has passed. It then updates the rpm boxes and marks
 * the data changed.
 */
#include "tool/files/setup_file.h"

#include "tool/files/file_messages.h"
#include "tool/files/safe_write.h"
#include "tool/files/setup_fields.h"
#include "tool/model/edit_rules.h"
#include "tool/model/form1_model.h"
#include "tool/model/param_cells.h"
#include "tool/model/rpm_boxes.h"
#include "tool/values/param_limits.h"
#include "tool/values/value_text.h"

namespace {

// The text saved and placed for a slot that IsPresentParam reports as not present.
const QString kAbsentText = QStringLiteral("-");

QString EndsEarly(qsizetype fields, int needed) {
  return QStringLiteral("Error: the file ends early: it holds %1 of the %2 lines this governor's "
                        "setup data needs.")
      .arg(fields)
      .arg(needed);
}

// The text to place for present parameter p, or the message that refuses the file.
struct CheckedValue {
  QString text;
  QString error;
};

CheckedValue CheckValue(const Form1Model& f, int p, const QString& field) {
  const int number = p + 1;
  // The number is parsed below only after ValueTextToRegister has accepted the text for parameter
  // p.
  if (!ValueTextToRegister(f.governorKey, p, field)) {
    return {{}, QStringLiteral("Error: the value of parameter %1 in the file is not a whole "
                               "number that fits the governor: \"%2\".")
                    .arg(number)
                    .arg(field)};
  }
  const qlonglong value = field.trimmed().toLongLong();
  const ParamLimits limits = LimitsOf(f, p);
  // Each limit applies only when LimitsOf returns it. A value equal to a limit passes.
  if (limits.minimum && value < *limits.minimum) {
    return {{}, QStringLiteral("Error: the value %1 of parameter %2 in the file is below its "
                               "minimum %3.")
                    .arg(value)
                    .arg(number)
                    .arg(*limits.minimum)};
  }
  if (limits.maximum && value > *limits.maximum) {
    return {{}, QStringLiteral("Error: the value %1 of parameter %2 in the file is above its "
                               "maximum %3.")
                    .arg(value)
                    .arg(number)
                    .arg(*limits.maximum)};
  }
  // The placed text is the parsed number, so " 0120" in the file becomes "120".
  return {QString::number(value), {}};
}

}  // namespace

SetupHeader CurrentHeader(const Form1Model& f) {
  return {f.txtrd_model_num,       f.txtrd_hardware_num, f.txtrd_version_num,
          f.txtrd_monitored_parms, f.txtrd_setup_parms,  f.txtrd_menu_parms};
}

SetupHeader HeaderFromFields(const QStringList& fields) {
  SetupHeader header;
  // fields.value gives an empty string for a missing index, so a short list yields empty items.
  for (int i = 0; i < kHeaderItems; ++i) header[static_cast<size_t>(i)] = fields.value(i);
  return header;
}

QByteArray SetupFileBytes(const SetupHeader& header, const QStringList& values) {
  QByteArray bytes;
  // toLatin1 turns characters outside Latin-1 into '?'. Every line, the last included, ends in CR
  // LF.
  auto line = [&bytes](const QString& text) { bytes += text.toLatin1() + "\r\n"; };
  for (const QString& item : header) line(item);
  for (const QString& value : values) line(value);
  return bytes;
}

bool HasSetupFileName(const QString& path) { return path.endsWith(QLatin1String("txt")); }

QString SaveSetupFile(Form1Model& f, const QString& path) {
  if (!f.governorLoaded || f.paramCount <= 0) {
    return QStringLiteral("Error: no governor's setup data is loaded: Read All first. Nothing was "
                          "saved.");
  }
  QStringList values;
  for (int p = 0; p < f.paramCount; ++p) {
    if (!IsPresentParam(f, p)) {
      values.push_back(kAbsentText);
      continue;
    }
    GetParamValueText(f, p);
    if (!ValueTextToRegister(f.governorKey, p, f.currentValueText)) {
      return QStringLiteral("Error: parameter %1 shows no value to save (\"%2\"). Read the "
                            "governor first.")
          .arg(p + 1)
          .arg(f.currentValueText);
    }
    values.push_back(f.currentValueText.trimmed());
  }
  // This point is reached only when every present parameter had a number, because the loop returns
  // at the first failure, so no partial file is written.
  return WriteFileReplacing(path, SetupFileBytes(CurrentHeader(f), values));
}

SetupFileCheck CheckSetupFile(const Form1Model& f, const QString& path) {
  if (!HasSetupFileName(path)) return {QString::fromLatin1(kNotSetupDataFile), {}};
  const SetupFileRead read = ReadSetupFields(path);
  if (!read.error.isEmpty()) return {read.error, {}};

  const int needed = kHeaderItems + f.paramCount;
  // The length is tested before the headers are compared, so a file shorter than its header gets
  // the "ends early" message. With 40 parameters, needed is 46, and a 4-field file reads "holds 4
  // of the 46 lines".
  if (read.fields.size() < kHeaderItems) return {EndsEarly(read.fields.size(), needed), {}};
  if (HeaderFromFields(read.fields) != CurrentHeader(f)) {
    return {QString::fromLatin1(kDifferentProduct), {}};
  }
  // Lines after the last one this governor needs are ignored (a converted file keeps every value
  // line of its source).
  if (read.fields.size() < needed) return {EndsEarly(read.fields.size(), needed), {}};

  SetupFileCheck check;
  for (int p = 0; p < f.paramCount; ++p) {
    if (!IsPresentParam(f, p)) {
      check.texts.push_back(kAbsentText);
      continue;
    }
    // Parameter p's value is field 6 + p.
    const CheckedValue checked = CheckValue(f, p, read.fields[kHeaderItems + p]);
    if (!checked.error.isEmpty()) return {checked.error, {}};
    check.texts.push_back(checked.text);
  }
  return check;
}

QString OpenSetupFile(Form1Model& f, const QString& path) {
  const SetupFileCheck check = CheckSetupFile(f, path);
  if (!check.error.isEmpty()) return check.error;
  // Slots that are not present receive "-" again, whatever the file held.
  for (int p = 0; p < f.paramCount; ++p) SetParamValueText(f, p, check.texts[p]);
  // rpm_update runs after every cell is set, so the rpm boxes follow the final values.
  rpm_update(f);
  f.markChanged();
  return {};
}
