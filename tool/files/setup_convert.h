// Conversion of a setup data file saved under an older software version of the same model and
// hardware: the header takes the identified governor's software version and counts, the values
// are copied unchanged.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "tool/files/setup_file.h"

// True when files of `model` (exact text) saved under `version` may be converted.
bool ConversionAllowed(const QString& model, const QString& version);

// The name offered for the converted file: the source name without ".txt" (or without "txt"
// when there is no dot before it), followed by "_converted.txt".
QString ConvertedFileName(const QString& sourcePath);

// Checks a source's fields against the identified governor: empty when it may be converted,
// else the message that refuses it.
QString CheckConversionSource(const QStringList& sourceFields, const SetupHeader& current);

// The converted file: model and hardware of the source, the governor's software version and
// counts, then every remaining field of the source as one line each.
QByteArray ConvertedFileBytes(const QStringList& sourceFields, const SetupHeader& current);
