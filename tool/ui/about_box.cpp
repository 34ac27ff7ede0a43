/*
 * Builds the About texts by splitting the version at dots and reading up to three parts as
 * unsigned numbers.
 */
#include "tool/ui/about_box.h"

#include <QStringList>

#include "tool/model/form1_model.h"

namespace {

constexpr int kVersionParts = 3;  // major, minor, revision

}  // namespace

AboutTexts AboutBoxTexts(const Form1Model& f) {
  const QStringList given = f.appVersion.split(QLatin1Char('.'));
  QStringList parts;
  for (int i = 0; i < kVersionParts; ++i) {
    // For example, "2.x.7" shows as 2.0.7, and "1.5" shows as 1.5.0.
    parts << QString::number(i < given.size() ? given[i].trimmed().toUInt() : 0u);
  }
  return {QStringLiteral("About ") + f.appTitle, f.appTitle,
          QStringLiteral("Version ") + parts.join(QLatin1Char('.'))};
}
