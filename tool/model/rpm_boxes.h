// The rpm companions of frequency parameters: boxes beside the table that show a value in hertz
// as engine speed, from the pulses per revolution in parameter 1.
#pragma once

class Form1Model;

// Recomputes the rpm boxes from the table and places them. A table value that is no number (for
// example "-" of a slot not present) hides its box.
void rpm_update(Form1Model& f);
