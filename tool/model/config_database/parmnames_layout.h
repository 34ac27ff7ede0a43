// The table "ParmNames" of the configuration database: 167 fields read by position.
#pragma once

#include <vector>

#include "tool/model/config_database/jet_types.h"

namespace configdb {

inline constexpr const char* kTableName = "ParmNames";
inline constexpr int kFieldCount = 167;

inline constexpr int kMaxParams = 40;
inline constexpr int kTuningRows = 20;
inline constexpr int kRpmEntries = 20;
inline constexpr int kStatusRows = 17;

// First field of each group; groups follow one another without gaps.
inline constexpr int kIdField = 0;                                      // record identity
inline constexpr int kKeyField = 1;                                     // `tlvid`, the governor key
inline constexpr int kParamNameField = 2;                               // 40 texts
inline constexpr int kTuningField = kParamNameField + kMaxParams;       // 42: 20 texts
inline constexpr int kRpmField = kTuningField + kTuningRows;            // 62: 20 texts
inline constexpr int kStatusNameField = kRpmField + kRpmEntries;        // 82: 17 texts
inline constexpr int kStatusLowField = kStatusNameField + kStatusRows;  // 99: 17 numbers
inline constexpr int kStatusHighField = kStatusLowField + kStatusRows;  // 116: 17 numbers
inline constexpr int kStatusFormatField = kStatusHighField + kStatusRows;  // 133: 17 integers
inline constexpr int kStatusUnitsField = kStatusFormatField + kStatusRows;  // 150: 17 texts
static_assert(kStatusUnitsField + kStatusRows == kFieldCount);

// The columns as the builder creates them: "ID" (counter), "tlvid" (Long Integer), "Parm1".."Parm40",
// "Tune1".."Tune20", "Rpm1".."Rpm20", "StatusName1".."StatusName17" (Text), "StatusLow1".. and
// "StatusHigh1".. (Double), "StatusFormat1".. (Integer), "StatusUnits1".. (Text).
std::vector<jet::Column> ParmNamesColumns();

}  // namespace configdb
