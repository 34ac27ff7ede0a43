/*
 * Wires a model to its link controls: stores both pointers, routes the link's events to the model
 * and runs Timer1_Timer on each tick of Timer1.
 */
#include "tool/model/request_handlers.h"

#include "tool/link/link_client.h"
#include "tool/model/form1_model.h"
#include "tool/model/request_tick.h"

void InstallRequestHandlers(Form1Model& f) {
  QObject::connect(&f.Timer1, &QTimer::timeout, &f, [&f] { Timer1_Timer(f); });
}

void AttachLinkControls(Form1Model& f, Ostrel& ostrel, Serial& serial) {
  f.Ostrel1 = &ostrel;
  f.Serial1 = &serial;
  ConnectLinkEvents(f);
  InstallRequestHandlers(f);
}
