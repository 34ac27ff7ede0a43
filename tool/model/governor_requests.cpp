/*
 * Turns numbered request codes into transactions on the link. Parameter writes go through
 * WriteParameter and the function-code write goes through StartWrite. Reads are mapped by
 * ReadRequestFor to a first register and a count, and some counts come from the model's paramCount
 * or monitoredCount. StartRequest records the code and argument only after a transaction started,
 * so a failed start leaves RequestState and RequestArg untouched.
 */
#include "tool/model/governor_requests.h"

#include "tool/link/link_requests.h"
#include "tool/model/form1_model.h"
#include "tool/model/write_all.h"
#include "tool/values/value_text.h"

using namespace governor_registers;

namespace {

bool WriteFunctionCode(Form1Model& f) {
  // When the function-code text gives no register value, nothing is written and false is returned.
  const auto value = ValueTextToRegister(QString(), -1, f.txtFunctionCode.text);
  return value && StartWrite(f, FunctionCodeRegister(f), *value);
}

bool StartRead(Form1Model& f, const ReadRequest& read) {
  // A zero count, for example paramCount 0, starts no read.
  return read.count > 0 && StartRead(f, read.address, read.count, read.clearResultCode);
}

}  // namespace

bool ReadRequestFor(const Form1Model& f, int32_t code, int16_t arg, ReadRequest& read) {
  switch (code) {
    // arg is a 0-based offset from 40001, so arg 3 reads register 40004. StartRequest bounds it
    // before this is reached.
    case kReadSingleValue: read = {kParameterValues + arg, 1}; return true;
    case kReadParameterValues: read = {kParameterValues, f.paramCount}; return true;
    case kReadStatusValues: read = {kMonitoredValues, f.monitoredCount, false}; return true;
    case kReadChartBlock: read = {kChartBlock, kChartBlockCount, false}; return true;
    case kReadIdentification: read = {kIdentification, kIdentificationCount}; return true;
    case kReadLegacyIdentification:
      read = {kLegacyIdentification, kLegacyIdentificationCount};
      return true;
    case kReadHardwareIdentification:
      read = {kHardwareIdentification, kHardwareIdentificationCount, false};
      return true;
    case kReadDefaults: read = {kDefaults, f.paramCount}; return true;
    case kReadMinimums: read = {kMinimums, f.paramCount}; return true;
    case kReadMaximums: read = {kMaximums, f.paramCount}; return true;
    case kReadFunctionCode: read = {FunctionCodeRegister(f), 1}; return true;
    default: return false;
  }
}

int32_t FunctionCodeRegister(const Form1Model& f) {
  const QString joined = f.txtrd_model_num + f.txtrd_version_num + f.txtrd_hardware_num;
  // The texts are joined as strings in model, software, hardware order: "7630", "0" and "0" give
  // "763000".
  const bool legacy = joined == QLatin1String("763000") || joined == QLatin1String("771000");
  return legacy ? kLegacyFunctionCode : kFunctionCode;
}

bool StartRequest(Form1Model& f, int32_t code, int16_t arg) {
  bool started = false;
  ReadRequest read;
  if (code == kWriteParameter) {
    f.editedParamIndex = arg;
    started = WriteParameter(f);
  } else if (code == kWriteFunctionCode) {
    started = WriteFunctionCode(f);
  } else if (code == kReadSingleValue && (arg < 0 || arg >= f.paramCount)) {
    started = false;
  } else if (ReadRequestFor(f, code, arg, read)) {
    started = StartRead(f, read);
  }
  if (!started) return false;
  f.RequestState = static_cast<int16_t>(code);
  // Only the parameter write and the single read keep their argument; every other request records
  // 0.
  f.RequestArg = code == kWriteParameter || code == kReadSingleValue ? arg : 0;
  return true;
}
