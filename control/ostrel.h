// The transaction link control the tool drives: properties set before a transaction, ReadData or
// a put of Data(0) to start it, and one of the events ReadDone, WriteDone or CommError at its end.
// The transport is left to subclasses (ServerOstrel talks to torvex; tests use fakes).
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

class Ostrel : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxValues = 128;

  explicit Ostrel(QObject* parent = nullptr) : QObject(parent) {}

  // Properties (16-bit unless stated), as the tool sets them before each transaction.
  void setPort(int16_t port) { port_ = port; }
  int16_t port() const { return port_; }
  void setNode(int16_t node) { node_ = node; }
  int16_t node() const { return node_; }
  void setPointAddress(int32_t address) { pointAddress_ = address; }
  int32_t pointAddress() const { return pointAddress_; }
  void setDataLength(int16_t length) { dataLength_ = length; }
  int16_t dataLength() const { return dataLength_; }
  void setResultCode(int16_t code) { resultCode_ = code; }
  int16_t resultCode() const { return resultCode_; }
  void setErrorCode(int16_t code) { errorCode_ = code; }
  int16_t errorCode() const { return errorCode_; }
  void setContinuous(bool on) { continuous_ = on; }
  bool continuous() const { return continuous_; }
  void setEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  // Why the port did not open, when the last transaction failed for that (ErrorCode 305);
  // empty otherwise.
  void setOpenFailure(const QString& reason) { openFailure_ = reason; }
  const QString& openFailure() const { return openFailure_; }

  // True while a transaction is outstanding.
  virtual bool busy() const = 0;

  // Starts a read of DataLength registers from PointAddress. False when it could not be started.
  virtual bool ReadData() = 0;
  // i-th value of the last read (0 outside the values read).
  int16_t Data(int i) const { return (i >= 0 && i < kMaxValues) ? data_[i] : 0; }
  // Put of Data(0): starts a one-register write of `value` at PointAddress.
  virtual void setData0(int16_t value) = 0;

  virtual void Connect(bool wait) = 0;
  virtual void Disconnect() = 0;

 signals:
  void ReadDone();
  void WriteDone();
  void CommError();

 protected:
  std::array<int16_t, kMaxValues> data_{};

 private:
  int16_t port_ = 1;
  int16_t node_ = 1;
  int32_t pointAddress_ = 40001;
  int16_t dataLength_ = 1;
  int16_t resultCode_ = 0;
  int16_t errorCode_ = 0;
  bool continuous_ = false;
  bool enabled_ = true;
  QString openFailure_;
};
