// Message texts of the setup data file commands.
#pragma once

// kNotSetupDataFile is shown when the chosen name fails HasSetupFileName, and kConvertedOk after a
// converted file has been written. These texts reach the user as they stand.
inline constexpr const char* kNotSetupDataFile = "Error: Not a Setup Data File";
inline constexpr const char* kDifferentProduct =
    "Error: File contents are for a different TLV-7000 product.";
inline constexpr const char* kDifferentControl =
    "Error: the choosen file is for a different control. Cannot convert.";
inline constexpr const char* kAlreadyUpToDate =
    "Error: the choosen file is up to date. No need to convert.";
inline constexpr const char* kVersionNotConvertible =
    "Error: Converting from the choosen software version is not allowed.";
inline constexpr const char* kConvertedOk = "Succesfully converted";

// Dialog titles.
inline constexpr const char* kSaveTitle = "Save Parameter File";
// Titles for the file dialogs. Convert uses one title for choosing the source and another for
// saving the result.
inline constexpr const char* kOpenTitle = "Open Parameter File";
inline constexpr const char* kCompareTitle = "Compare with Parameter File";
inline constexpr const char* kConvertOpenTitle = "Open parameter file to convert";
inline constexpr const char* kConvertSaveTitle = "Save converted parameter file";
