// What the model does with the three events of Ostrel1: the end of a read, of a write, or a
// failed transaction. The model receives them as the link's client (tool/link/link_client.h).
#pragma once

class Form1Model;

void Ostrel1_ReadDone(Form1Model& f);
void Ostrel1_WriteDone(Form1Model& f);
void Ostrel1_CommError(Form1Model& f);
