/*
 * Builds, from one table, the function that ReadDone runs for each request code. Each installed
 * continuation calls the handler for its code. For the blocks Read All waits for, it then reports
 * the block as ended, which brings the Read All count down. HasReadContinuation answers from the
 * same table, so ReadDone runs a continuation only for codes listed there.
 */
#include "tool/model/read_continuations.h"

#include <array>

#include "control/ostrel.h"
#include "tool/link/link_requests.h"
#include "tool/model/chart_recorder.h"
#include "tool/model/form1_model.h"
#include "tool/model/identification.h"
#include "tool/model/parameter_blocks.h"
#include "tool/model/read_all.h"
#include "tool/model/status_view.h"

namespace {

// The status poll's values are on show; then the hook of whoever watches them.
void StatusValuesAnswered(Form1Model& f) {
  HandleStatusValues(f);
  // statusValuesRead is an optional hook; it runs only after the values are on show.
  if (f.statusValuesRead) f.statusValuesRead();
}

// The function code read answers into its box directly.
void FunctionCodeAnswered(Form1Model& f) {
  // Without a link control the box keeps its text.
  if (f.Ostrel1) f.txtFunctionCode.text = QString::number(f.Ostrel1->Data(0));
}

struct ReadContinuation {
  RequestCode code;
  void (*handle)(Form1Model&);
  bool readAllBlock;  // one of the blocks Read All waits for
};

constexpr std::array kReadContinuations{
    ReadContinuation{kReadSingleValue, HandleSingleValue, false},
    ReadContinuation{kReadParameterValues, HandleParameterValues, true},
    ReadContinuation{kReadStatusValues, StatusValuesAnswered, false},
    ReadContinuation{kReadChartBlock, ProcessChartSamples, false},
    ReadContinuation{kReadIdentification, HandleIdentification, false},
    ReadContinuation{kReadLegacyIdentification, HandleLegacyIdentification, false},
    ReadContinuation{kReadHardwareIdentification, HandleHardwareIdentification, false},
    ReadContinuation{kReadDefaults, HandleDefaults, true},
    ReadContinuation{kReadMinimums, HandleMinimums, true},
    ReadContinuation{kReadMaximums, HandleMaximums, true},
    ReadContinuation{kReadFunctionCode, FunctionCodeAnswered, true},
};

}  // namespace

bool HasReadContinuation(int16_t code) {
  for (const ReadContinuation& entry : kReadContinuations) {
    if (entry.code == code) return true;
  }
  return false;
}

void InstallReadContinuations(Form1Model& f) {
  for (const ReadContinuation& entry : kReadContinuations) {
    // The lambda holds a reference to f, so the model must outlive its own continuations; entry is
    // captured by value.
    f.readContinuation[static_cast<size_t>(entry.code)] = [&f, entry] {
      entry.handle(f);
      // The block counts as answered only after its handler has run, so the last block's cells are
      // filled before readAllEnded is emitted.
      if (entry.readAllBlock) NoteBlockEnded(f, true);
    };
  }
}
