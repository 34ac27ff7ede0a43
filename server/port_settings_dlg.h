// The "COM Port Settings" dialog over the working copies of COM1..COM9.
#pragma once

#include <QDialog>
#include <array>

#include "server/core/port_settings_form.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Edits the kSerialPorts serial channel configurations passed to the constructor; the caller reads
// the result back through ports() after the dialog is accepted.
class CPortSettingsDlg : public QDialog {
  Q_OBJECT

 public:
  CPortSettingsDlg(const std::array<torvex::ChannelConfig, torvex::kSerialPorts>& ports,
                   QWidget* parent = nullptr);

  // The working copies; after OK they hold what the user chose.
  const std::array<torvex::ChannelConfig, torvex::kSerialPorts>& ports() const {
    // The returned reference points into form_, so it must not be kept past the dialog's lifetime.
    return form_.ports();
  }

  // The controls, for tests.
  QComboBox* portList() const { return port_; }
  QComboBox* protocolList() const { return protocol_; }
  QLineEdit* timeoutEdit() const { return timeout_; }
  QComboBox* baudList() const { return baud_; }
  QComboBox* parityList() const { return parity_; }
  QComboBox* dataBitsList() const { return dataBits_; }
  QComboBox* stopBitsList() const { return stopBits_; }
  QRadioButton* rtsCtsButton() const { return rtsCts_; }
  QRadioButton* dtrDsrButton() const { return dtrDsr_; }
  QPushButton* okButton() const { return ok_; }

  // Overrides QDialog::accept, so the OK button and any other accept call reach this override
  // first.
  void accept() override;

 private:
  torvex::DialogFields shownFields() const;
  void showFields(const torvex::DialogFields& fields);
  void portPicked();

  // Owns the working copies that ports() hands out.
  torvex::PortSettingsForm form_;
  bool showing_ = false;
  QComboBox* port_;
  QComboBox* protocol_;
  QLineEdit* timeout_;
  QComboBox* baud_;
  QComboBox* parity_;
  QComboBox* dataBits_;
  QComboBox* stopBits_;
  QRadioButton* rtsCts_;
  QRadioButton* dtrDsr_;
  QPushButton* ok_;
};
