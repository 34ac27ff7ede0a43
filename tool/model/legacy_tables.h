// Built-in Default, Minimum and Maximum texts of the two legacy models, which do not report them.
#pragma once

class Form1Model;

// Parameters 1..21 get the model's texts, 22..40 empty texts. Nothing happens while the
// configuration is missing.
void FillLegacyTable7710(Form1Model& f);
void FillLegacyTable7630(Form1Model& f);
