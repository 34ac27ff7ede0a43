// A setup data file set beside the governor's values: for every present parameter its number,
// name, units, the value the table holds (as read from the governor) and the value the file
// would put there. Neither the table nor the governor is touched.
#pragma once

#include <QString>
#include <vector>

class Form1Model;

struct ParamComparison {
  int number = 0;  // parameter number 1..40
  QString name;    // the name without its number and units ("Idle Speed")
  QString units;   // "Hz", "%", "s", ... when the name ends in them; else empty
  QString governor;
  QString file;
  bool differs = false;
};

struct SetupComparison {
  QString error;  // empty when the file could be compared; else the message Open would show
  std::vector<ParamComparison> rows;

  int differing() const;
};

// Compares `path` with the table after every check File > Open makes.
SetupComparison CompareSetupFile(const Form1Model& f, const QString& path);

// Splits a parameter table name ("3 Rated Speed Hz") into the name and its units.
void SplitParamName(const QString& cell, int number, QString& name, QString& units);

// "3 of 40 parameters differ from the file." / "All 40 parameters are the same as in the file."
QString ComparisonSummary(const SetupComparison& comparison);
