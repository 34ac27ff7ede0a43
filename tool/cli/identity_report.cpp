/*
 * Builds the governor's identification as "Label: value" lines from fields of the model, in the
 * fixed order of the table below. Each field whose text is empty is left out, so an empty model
 * gives an empty list.
 */
#include "tool/cli/identity_report.h"

#include "tool/model/form1_model.h"

QStringList IdentityLines(const Form1Model& f) {
  struct Item {
    const char* label;
    // A reference into f: the items are only read before the function returns, while f is still
    // alive.
    const QString& value;
  };
  const Item items[] = {
      {"Governor", f.Label1.caption},
      {"Key", f.governorKey},
      {"Model", f.txtrd_model_num},
      {"Hardware", f.txtrd_hardware_num},
      {"Software", f.txtrd_version_num},
      {"Monitored values", f.txtrd_monitored_parms},
      {"Setup parameters", f.txtrd_setup_parms},
      {"Menu parameters", f.txtrd_menu_parms},
      {"Configuration items", f.txtrd_config_parms},
      {"Function code", f.txtFunctionCode.text},
  };
  QStringList lines;
  for (const Item& item : items) {
    // Example: a model number "7000" gives the line "Model: 7000", and an empty key gives no Key
    // line at all.
    if (!item.value.isEmpty()) lines << QStringLiteral("%1: %2").arg(QLatin1String(item.label), item.value);
  }
  return lines;
}
