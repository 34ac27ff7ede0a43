// Puts the governor exchange together on a window's model: what ReadDone does for each request
// code, and Timer1's tick.
#pragma once

class Form1Model;
class Ostrel;
class Serial;

// Fills readContinuation for the request codes 2, 3, 4 and 6 to 11, counts the function-code
// answer (13) as a block of Read All, and runs Timer1_Timer on every tick of Timer1.
void InstallRequestHandlers(Form1Model& f);

// The whole governor exchange on a model: its two link controls, their events and the request
// handlers above, as the window and the command line both run it.
void AttachLinkControls(Form1Model& f, Ostrel& ostrel, Serial& serial);
