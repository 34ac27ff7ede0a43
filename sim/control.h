// The simulator's control channel: one command line in, one answer line out.
//   get <register> [count]         -> "ok v1 v2 ..."
//   set <register> <value>...      -> "ok"   (no limit checks; live registers stay pinned)
//   model current|basic|7710|7630  -> "ok model <name>"  (another governor plugged in)
//   refuse <register> <count>      -> "ok refuse ..." (those holding registers answer exception 2
//                                     until the next `model`)
//   fault none|silent|late|badcrc|exception <code>|wrongslave|lagging -> "ok fault ..."
//   traffic                        -> "ok requests <heard> held <replies not yet sent>"
//   quit                           -> "ok bye"
// Failures answer "err <reason>".
#pragma once

#include <string>
#include <string_view>

#include "sim/fault.h"
#include "sim/governor.h"
#include "sim/line_traffic.h"

namespace sim {

struct ControlAnswer {
  std::string text;
  bool quit = false;
};

class Control {
 public:
  // `traffic` is the line's, where there is one.
  Control(Governor& governor, Fault& fault, const LineTraffic* traffic = nullptr)
      : governor_(governor), fault_(fault), traffic_(traffic) {}
  ControlAnswer execute(std::string_view line, Clock::time_point now);

 private:
  Governor& governor_;
  Fault& fault_;
  const LineTraffic* traffic_;
};

}  // namespace sim
