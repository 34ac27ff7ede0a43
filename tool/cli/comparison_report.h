// The comparison of a setup data file with the governor as the command line prints it: an aligned
// table for people ("*" before each parameter that differs) or CSV rows for scripts.
#pragma once

#include <QStringList>
#include <vector>

#include "tool/files/setup_compare.h"

// A header line, then one line per row.
QStringList ComparisonTable(const std::vector<ParamComparison>& rows);

// The CSV header "Number,Name,Units,Governor,File,Differs", then one row per parameter ("yes" or
// "no" in the last column).
std::vector<QStringList> ComparisonCsv(const std::vector<ParamComparison>& rows);
