/*
 * Decides whether an older setup data file may be converted and builds the converted file.
 * kConvertible lists, for each model text, the two software versions whose files convert.
 * CheckConversionSource refuses a file whose model or hardware differ, a file whose header already
 * equals the governor's, and a file whose version is not listed. ConvertedFileBytes then puts the
 * governor's header over the source's values.
 */
#include "tool/files/setup_convert.h"

#include <array>

#include "tool/files/file_messages.h"

namespace {

struct ConvertibleModel {
  const char* model;
  std::array<int, 2> versions;
};

constexpr ConvertibleModel kConvertible[] = {
    {"7610", {31, 32}}, {"7620", {32, 33}}, {"7630", {31, 32}}, {"7640", {31, 32}},
    {"7650", {31, 32}}, {"7710", {31, 32}}, {"7720", {31, 32}}, {"7730", {31, 32}},
    {"7740", {31, 32}}, {"7750", {31, 32}},
};

}  // namespace

bool ConversionAllowed(const QString& model, const QString& version) {
  bool numeric = false;
  // The version is compared as a trimmed number, so " 33" matches for model "7620". A version that
  // is not a number never converts.
  const int number = version.trimmed().toInt(&numeric);
  if (!numeric) return false;
  for (const ConvertibleModel& entry : kConvertible) {
    if (model != QLatin1String(entry.model)) continue;
    for (const int allowed : entry.versions) {
      if (number == allowed) return true;
    }
  }
  return false;
}

QString ConvertedFileName(const QString& sourcePath) {
  // "C:/d/setup.txt" loses ".txt" and becomes "C:/d/setup_converted.txt". Any other name loses its
  // last three characters.
  const qsizetype cut = sourcePath.endsWith(QLatin1String(".txt")) ? 4 : 3;
  return sourcePath.left(sourcePath.size() - cut) + QStringLiteral("_converted.txt");
}

QString CheckConversionSource(const QStringList& sourceFields, const SetupHeader& current) {
  if (sourceFields.size() < kHeaderItems) {
    return QStringLiteral("Error: the choosen file ends before its %1 identification lines.")
        .arg(kHeaderItems);
  }
  const SetupHeader source = HeaderFromFields(sourceFields);
  if (source[kModelItem] != current[kModelItem] ||
      source[kHardwareItem] != current[kHardwareItem]) {
    return QString::fromLatin1(kDifferentControl);
  }
  // All six items are compared, so a source that differs only in a count still goes on to the
  // version check.
  if (source == current) return QString::fromLatin1(kAlreadyUpToDate);
  if (!ConversionAllowed(source[kModelItem], source[kSoftwareItem])) {
    return QString::fromLatin1(kVersionNotConvertible);
  }
  return {};
}

QByteArray ConvertedFileBytes(const QStringList& sourceFields, const SetupHeader& current) {
  SetupHeader header = current;
  header[kModelItem] = sourceFields.value(kModelItem);
  header[kHardwareItem] = sourceFields.value(kHardwareItem);
  // mid keeps every field after the header, including any beyond the governor's parameter count.
  return SetupFileBytes(header, sourceFields.mid(kHeaderItems));
}
