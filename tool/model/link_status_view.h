// The link result of the last transaction on the status bar, and the communications-error help
// box that repeated link errors bring up.
#pragma once

class Form1Model;

// Shows the result of the last transaction: "<text> <code>" on the status bar, then the help box
// countdowns.
void show_status(Form1Model& f);

// Fills RichTextBox1 with the communications help and shows it.
void ShowCommErrorHelp(Form1Model& f);
