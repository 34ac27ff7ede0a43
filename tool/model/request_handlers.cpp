#include "tool/model/request_handlers.h"

#include "tool/link/link_events.h"
#include "tool/link/link_requests.h"
#include "tool/model/form1_model.h"
#include "tool/model/identification.h"
#include "tool/model/parameter_blocks.h"
#include "tool/model/read_all.h"
#include "tool/model/request_tick.h"
#include "tool/model/status_view.h"

namespace {

// The handler of a block read, which also counts towards the end of Read All.
std::function<void()> BlockAnswer(Form1Model& f, std::function<void()> handler) {
  return [&f, handler = std::move(handler)] {
    if (handler) handler();
    NoteBlockEnded(f, true);
  };
}

}  // namespace

void InstallRequestHandlers(Form1Model& f) {
  auto& on = f.readContinuation;
  on[kReadSingleValue] = [&f] { HandleSingleValue(f); };
  on[kReadParameterValues] = BlockAnswer(f, [&f] { HandleParameterValues(f); });
  on[kReadStatusValues] = [&f] { HandleStatusValues(f); };
  on[kReadIdentification] = [&f] { HandleIdentification(f); };
  on[kReadLegacyIdentification] = [&f] { HandleLegacyIdentification(f); };
  on[kReadHardwareIdentification] = [&f] { HandleHardwareIdentification(f); };
  on[kReadDefaults] = BlockAnswer(f, [&f] { HandleDefaults(f); });
  on[kReadMinimums] = BlockAnswer(f, [&f] { HandleMinimums(f); });
  on[kReadMaximums] = BlockAnswer(f, [&f] { HandleMaximums(f); });
  on[kReadFunctionCode] = BlockAnswer(f, on[kReadFunctionCode]);
  QObject::connect(&f.Timer1, &QTimer::timeout, &f, [&f] { Timer1_Timer(f); });
}

void AttachLinkControls(Form1Model& f, Ostrel& ostrel, Serial& serial) {
  f.Ostrel1 = &ostrel;
  f.Serial1 = &serial;
  ConnectLinkEvents(f);
  InstallRequestHandlers(f);
}
