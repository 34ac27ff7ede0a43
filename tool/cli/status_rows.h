// The status view as table rows for the monitor command: the names with their units, and the
// values as the view shows them without the units.
#pragma once

#include <QStringList>

class Form1Model;

// "Name (units)" of status rows 1..monitoredCount ("Name" when a row has no units).
QStringList StatusColumnNames(const Form1Model& f);

// The value texts of status rows 1..monitoredCount as the status view shows them, less the
// units that follow each.
QStringList StatusValues(const Form1Model& f);
