// The serial-settings link control: the tool puts the line settings, then Open() opens the channel
// with them (an open-channel request to torvex). Codes are those of the open-channel message.
#pragma once

#include <QObject>
#include <cstdint>

class Serial : public QObject {
  Q_OBJECT

 public:
  explicit Serial(QObject* parent = nullptr) : QObject(parent) {}

  int16_t BaudCode = 5;       // 0..13: 300 .. 256000 baud; 5 = 9600
  int16_t ParityCode = 2;     // 0 odd, 1 even, other none
  int16_t ProtocolCode = 2;   // 1 ASCII, any other value RTU (the tool sets 2)
  bool RtsCtsFlow = false;
  bool DtrDsrFlow = false;
  int16_t StopBitsCode = 0;   // 0 one, 1 one and a half, other two
  int16_t Port = 1;
  int16_t TimeoutMs = 1000;
  int16_t DataBits = 8;
  int16_t RtsOnDelayMs = 0;
  int16_t RtsOffDelayMs = 0;

  // Opens the channel with the settings above; the outcome arrives as opened() or openFailed().
  virtual void Open() = 0;

 signals:
  void opened();
  void openFailed(int code);
};
