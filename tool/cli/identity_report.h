// The governor's identification as lines of text, as the window shows it and as the hidden
// identification boxes hold it.
#pragma once

#include <QStringList>

class Form1Model;

QStringList IdentityLines(const Form1Model& f);
