// The three events of Ostrel1: the end of a read, of a write, or a failed transaction.
#pragma once

class Form1Model;

void Ostrel1_ReadDone(Form1Model& f);
void Ostrel1_WriteDone(Form1Model& f);
void Ostrel1_CommError(Form1Model& f);

// Routes the events of f.Ostrel1 to the handlers above.
void ConnectLinkEvents(Form1Model& f);
