/*
 * Shows and edits the settings of COM1..COM9 through a PortSettingsForm that holds nine working
 * copies. Picking another port saves the controls into the copy of the port shown so far, then
 * loads the new port's values. OK saves the shown port once more and closes. showFields and
 * shownFields translate between the controls and DialogFields, and the showing_ flag stops the
 * dialog from reacting to changes it makes itself.
 */
#include "server/port_settings_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Items are added in array order, so a list index is the same as the item index DialogFields uses.
template <size_t N>
QComboBox* dropDownList(const std::array<const char*, N>& items, QWidget* parent) {
  auto* list = new QComboBox(parent);
  for (const char* item : items) list->addItem(item);
  return list;
}

}  // namespace

CPortSettingsDlg::CPortSettingsDlg(
    const std::array<torvex::ChannelConfig, torvex::kSerialPorts>& ports, QWidget* parent)
    : QDialog(parent), form_(ports) {
  setWindowTitle("COM Port Settings");
  port_ = dropDownList(torvex::kPortItems, this);
  protocol_ = dropDownList(torvex::kProtocolItems, this);
  timeout_ = new QLineEdit(this);
  // Limits typing to integers of 50..65535, which is the range parseTimeout accepts.
  timeout_->setValidator(new QIntValidator(torvex::kMinTimeoutMs, torvex::kMaxTimeoutMs, this));
  baud_ = dropDownList(torvex::kBaudItems, this);
  parity_ = dropDownList(torvex::kParityItems, this);
  dataBits_ = dropDownList(torvex::kDataBitsItems, this);
  stopBits_ = dropDownList(torvex::kStopBitsItems, this);
  rtsCts_ = new QRadioButton("RTS/CTS", this);
  dtrDsr_ = new QRadioButton("DTR/DSR", this);

  auto* timeoutRow = new QHBoxLayout;
  timeoutRow->addWidget(timeout_);
  timeoutRow->addWidget(new QLabel("(MSecs)", this));
  auto* form = new QFormLayout;
  form->addRow("Port:", port_);
  form->addRow("Protocol:", protocol_);
  form->addRow("TimeOut:", timeoutRow);
  form->addRow("Baud Rate:", baud_);
  form->addRow("Parity:", parity_);
  form->addRow("Data bits:", dataBits_);
  form->addRow("Stop Bits:", stopBits_);
  auto* flow = new QHBoxLayout;
  flow->addWidget(rtsCts_);
  flow->addWidget(dtrDsr_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Kept so the time-out check below can disable OK.
  ok_ = buttons->button(QDialogButtonBox::Ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(flow);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &CPortSettingsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Fires both for user picks and for showFields setting the port; portPicked tells the two apart
  // through showing_.
  connect(port_, &QComboBox::currentIndexChanged, this, &CPortSettingsDlg::portPicked);
  // A time-out the library would refuse cannot be confirmed.
  connect(timeout_, &QLineEdit::textChanged, this,
          [this] { ok_->setEnabled(timeout_->hasAcceptableInput()); });

  // The dialog opens on port 1, which is list item 0.
  showFields(form_.show(1));
}

torvex::DialogFields CPortSettingsDlg::shownFields() const {
  torvex::DialogFields fields;
  fields.portItem = port_->currentIndex();
  fields.protocolItem = protocol_->currentIndex();
  fields.timeoutText = timeout_->text().toStdString();
  fields.baudItem = baud_->currentIndex();
  fields.parityItem = parity_->currentIndex();
  fields.dataBitsItem = dataBits_->currentIndex();
  fields.stopBitsItem = stopBits_->currentIndex();
  fields.rtsCts = rtsCts_->isChecked();
  fields.dtrDsr = dtrDsr_->isChecked();
  return fields;
}

// showing_ stays set while the port list is set, so the change signal it may raise does not call
// switchTo again and overwrite the copy just loaded.
void CPortSettingsDlg::showFields(const torvex::DialogFields& fields) {
  showing_ = true;
  port_->setCurrentIndex(fields.portItem);
  protocol_->setCurrentIndex(fields.protocolItem);
  timeout_->setText(QString::fromStdString(fields.timeoutText));
  baud_->setCurrentIndex(fields.baudItem);
  parity_->setCurrentIndex(fields.parityItem);
  dataBits_->setCurrentIndex(fields.dataBitsItem);
  stopBits_->setCurrentIndex(fields.stopBitsItem);
  // The two buttons are one radio group; showing both off (or a stored pair of flags) needs the
  // group's exclusivity lifted while they are set.
  rtsCts_->setAutoExclusive(false);
  dtrDsr_->setAutoExclusive(false);
  rtsCts_->setChecked(fields.rtsCts);
  dtrDsr_->setChecked(fields.dtrDsr);
  // Exclusivity is restored, so a user click on one button turns the other off.
  rtsCts_->setAutoExclusive(true);
  dtrDsr_->setAutoExclusive(true);
  showing_ = false;
}

// The controls still show the previously shown port here, so switchTo can store them into that
// port's copy before returning the fields of the port just picked.
void CPortSettingsDlg::portPicked() {
  if (showing_) return;
  showFields(form_.switchTo(shownFields()));
}

void CPortSettingsDlg::accept() {
  // An unacceptable time-out leaves the dialog open and takes nothing.
  if (!timeout_->hasAcceptableInput()) return;
  // The shown port's controls go into its working copy, so a port edited last without switching is
  // kept too; the caller then reads ports().
  form_.take(shownFields());
  QDialog::accept();
}
