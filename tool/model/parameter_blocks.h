// The answers to the parameter block reads: values (request code 3), one value (2), defaults (9),
// minimums (10) and maximums (11). Each leaves the grids alone while configMissing is set.
#pragma once

class Form1Model;

// Every parameter's Value cell from the registers read at 40001, then the rpm boxes.
void HandleParameterValues(Form1Model& f);
// The Value cell of parameter RequestArg from the one register read, then the rpm boxes.
void HandleSingleValue(Form1Model& f);
// The Default, Minimum or Maximum cells from their block, as raw decimal text.
void HandleDefaults(Form1Model& f);
void HandleMinimums(Form1Model& f);
void HandleMaximums(Form1Model& f);
