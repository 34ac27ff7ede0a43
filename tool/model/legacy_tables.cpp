/*
 * Writes the built-in Default, Minimum and Maximum texts of the two legacy models into the
 * parameter grid. FillLegacyTable walks one 21-row table and hands each row's three texts to
 * SetLimitCells for that parameter. It then blanks the same three cells of every later parameter
 * up to kMaxParams and marks the model changed. The Value cells are not touched, and nothing is
 * written while configMissing is set.
 */
#include "tool/model/legacy_tables.h"

#include <array>

#include "tool/model/form1_model.h"
#include "tool/values/value_text.h"

namespace {

// The three texts of one parameter, kept as Latin-1 literals so the tables can be constexpr; they
// become QString only when written.
struct Limits {
  const char* defaultValue;
  const char* minimum;
  const char* maximum;
};

constexpr int kLegacyParams = 21;
using LimitTable = std::array<Limits, kLegacyParams>;

// Row p holds the texts of parameter index p, which is shown as parameter p+1.
constexpr LimitTable kTable7710 = {{
    {"0", "0", "572"},      {"1000", "1000", "11000"}, {"1000", "1000", "11000"},
    {"50", "1", "100"},     {"20", "0", "100"},        {"10", "0", "100"},
    {"10", "1", "100"},     {"1", "0", "1"},           {"2", "1", "5"},
    {"10", "1", "6000"},    {"50", "1", "6000"},       {"100", "0", "100"},
    {"100", "0", "100"},    {"0", "0", "100"},         {"100", "0", "100"},
    {"0", "0", "10"},       {"0", "0", "95"},          {"100", "5", "100"},
    {"0", "0", "99"},       {"95", "0", "95"},         {"11000", "1100", "11000"},
}};

// A "-" row is written as the text "-", the same mark the block reads put in for a parameter that
// is absent.
constexpr LimitTable kTable7630 = {{
    {"-", "-", "-"},        {"25", "20", "300"},       {"25", "20", "300"},
    {"25", "1", "100"},     {"50", "0", "100"},        {"25", "0", "100"},
    {"-", "-", "-"},        {"1", "0", "1"},           {"2", "0", "16"},
    {"10", "1", "6000"},    {"50", "1", "6000"},       {"-", "-", "-"},
    {"-", "-", "-"},        {"5", "5", "90"},          {"95", "10", "95"},
    {"-", "-", "-"},        {"-", "-", "-"},           {"-", "-", "-"},
    {"0", "0", "99"},       {"95", "10", "95"},        {"300", "20", "300"},
}};

// Writes p's Default, Minimum and Maximum cells at the positions ParamCell gives for each column;
// the Value cell stays as it is.
void SetLimitCells(Form1Model& f, int p, const QString& defaultValue, const QString& minimum,
                   const QString& maximum) {
  const GridCell d = ParamCell(p, ParamColumn::Default);
  const GridCell lo = ParamCell(p, ParamColumn::Minimum);
  const GridCell hi = ParamCell(p, ParamColumn::Maximum);
  f.MSFlexGrid1.setTextMatrix(d.row, d.col, defaultValue);
  f.MSFlexGrid1.setTextMatrix(lo.row, lo.col, minimum);
  f.MSFlexGrid1.setTextMatrix(hi.row, hi.col, maximum);
}

void FillLegacyTable(Form1Model& f, const LimitTable& table) {
  if (f.configMissing) return;
  for (int p = 0; p < kLegacyParams; ++p) {
    const Limits& l = table[static_cast<size_t>(p)];
    SetLimitCells(f, p, QString::fromLatin1(l.defaultValue), QString::fromLatin1(l.minimum),
                  QString::fromLatin1(l.maximum));
  }
  // Indices from 21 upward get empty texts, so that no limit left from an earlier governor stays
  // in those rows.
  for (int p = kLegacyParams; p < Form1Model::kMaxParams; ++p) SetLimitCells(f, p, {}, {}, {});
  f.markChanged();
}

}  // namespace

void FillLegacyTable7710(Form1Model& f) { FillLegacyTable(f, kTable7710); }
void FillLegacyTable7630(Form1Model& f) { FillLegacyTable(f, kTable7630); }
