// The About box (`frmAbout`): title, version, a picture, two logos and the legal notice; OK
// closes it. It is not modal.
#pragma once

#include <QDialog>

class Form1Model;

class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  AboutWindow(const Form1Model& f, QWidget* parent = nullptr);
};

// Help > About: the owner's About box, made when none is open, and raised.
AboutWindow* mnuHelpAbout_Click(const Form1Model& f, QWidget* owner);
