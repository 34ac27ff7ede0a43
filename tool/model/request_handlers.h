// Puts the governor exchange together on a window's model: the link's events and Timer1's tick.
// What each answer does is the model's own from its start (tool/model/read_continuations.h).
#pragma once

class Form1Model;
class Ostrel;
class Serial;

// Runs Timer1_Timer on every tick of Timer1.
void InstallRequestHandlers(Form1Model& f);

// The whole governor exchange on a model: its two link controls, their events routed to the
// model, and the tick above, as the window and the command line both run it.
void AttachLinkControls(Form1Model& f, Ostrel& ostrel, Serial& serial);
