// The texts of the About box.
#pragma once

#include <QString>

class Form1Model;

struct AboutTexts {
  QString caption;  // "About " & application title
  QString title;    // the application title
  QString version;  // "Version " & major & "." & minor & "." & revision
};

// From the model's application title and version ("major.minor.revision"); each number is shown
// as a plain decimal number, a missing one as 0.
AboutTexts AboutBoxTexts(const Form1Model& f);
