// The tool put together: the link to torvex with its two controls, the window's model with its
// handlers wired to the controls' events and to Timer1, and the window over the model.
#pragma once

#include "control/server_ostrel.h"
#include "control/server_serial.h"
#include "control/torvex_link.h"
#include "tool/app/form1.h"
#include "tool/model/form1_model.h"

class KelmoraApp {
 public:
  KelmoraApp();
  KelmoraApp(const KelmoraApp&) = delete;
  KelmoraApp& operator=(const KelmoraApp&) = delete;

  // Form_Load (the link is connected, the identification request queued, Timer1 running), then
  // the window is shown.
  void start();

  TorvexLink& link() { return link_; }
  Form1Model& model() { return model_; }
  Form1& window() { return window_; }

 private:
  TorvexLink link_;
  ServerOstrel ostrel_{link_};
  ServerSerial serial_{link_};
  Form1Model model_;
  Form1 window_{model_};
};
