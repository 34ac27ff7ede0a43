// modem-sim's control channel: one command line in, one answer line out.
//   answer connect|busy|noanswer|nocarrier|nodialtone|error -> "ok answer <outcome>"
//   drop   -> "ok dropped" (the call or dial in progress ends with NO CARRIER), or "err no call"
//   state  -> "ok command", "ok dialing <number>", "ok online <number>"
//   quit   -> "ok bye"
// Failures answer "err <reason>".
#pragma once

#include <string>
#include <string_view>

#include "sim/modem/modem.h"

namespace modem_sim {

struct ControlAnswer {
  std::string text;
  bool quit = false;
  bool drop = false;  // the program is to drop the call
};

ControlAnswer executeControl(std::string_view line, Modem& modem);

}  // namespace modem_sim
