// Start-up, the Port menu and the end of the program.
#pragma once

#include <cstdint>

class Form1Model;

// The start-up sequence: port from "CommPort.txt", link connected, the identification request
// queued, grids laid out, Timer1 running.
void Form_Load(Form1Model& f);

// Remembers the port in "CommPort.txt", applies the fixed serial settings to Serial1 and opens
// it, points Ostrel1 at the port and checks the port's menu item. On failure shows the reason;
// Timer1 runs again in either case and `port` keeps the new value.
void ApplyCommPort(Form1Model& f, int16_t& port);

void mnuPortCom1_Click(Form1Model& f);
void mnuPortCom2_Click(Form1Model& f);
void mnuPortCom3_Click(Form1Model& f);
void mnuPortCom4_Click(Form1Model& f);

// Window closed: logging off, link disconnected.
void Form_Unload(Form1Model& f);
// File > Exit: logging off, then the program ends at once (exitProgram(), no disconnect).
void mnuFileExit_Click(Form1Model& f);
