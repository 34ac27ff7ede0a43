// Puts the governor exchange together on a window's model: what ReadDone does for each request
// code, and Timer1's tick.
#pragma once

class Form1Model;

// Fills readContinuation for the request codes 2, 3, 4 and 6 to 11, counts the function-code
// answer (13) as a block of Read All, and runs Timer1_Timer on every tick of Timer1.
void InstallRequestHandlers(Form1Model& f);
