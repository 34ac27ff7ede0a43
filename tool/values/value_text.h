// Where a parameter's cells are in the parameter table, and how a register value becomes the
// shown value text and back.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Parameter slots of the table: indices 0..39, shown as numbers 1..40.
inline constexpr int kParamSlots = 40;

// Cells of one parameter: columns 0..4 of block 1 (parameters 0..19) or 6..10 of block 2.
enum class ParamColumn { Name = 0, Value = 1, Default = 2, Minimum = 3, Maximum = 4 };

struct GridCell {
  int row = -1;
  int col = -1;
  bool valid() const { return row >= 0 && col >= 0; }
};

// Cell of parameter index p (0..39) in MSFlexGrid1; an invalid cell for any other p.
GridCell ParamCell(int p, ParamColumn column);

// Tuning row of a Value cell of MSFlexGrid3 (column 1, rows 1..40), -1 otherwise.
int TuningRowFromCell(int row, int col);

// The governor whose parameters 2 and 3 (indices 1 and 2) are shown 1000 below their register.
inline constexpr const char* kOffsetGovernorKey = "763000000";
inline constexpr int kValueOffset = 1000;
bool UsesValueOffset(const QString& governorKey, int p);

// The shown text of a register value: "-" for a slot not present, else the signed decimal
// value (less the offset where it applies; computed wide, so a value below -32768 is shown as
// it is rather than wrapped).
QString RegisterToValueText(const QString& governorKey, int p, bool present, int16_t reg);

// The register value of a shown text (an optionally signed decimal integer, blanks around it
// allowed; the offset added back where it applies). Empty when the text is no number or the
// result does not fit a signed 16-bit register.
std::optional<int16_t> ValueTextToRegister(const QString& governorKey, int p, const QString& text);
