// Where the built help files are, and a model whose program folder holds them.
#pragma once

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "tool/model/form1_model.h"
#include "tool/helpfile/chm_archive.h"

namespace helptest {

inline QString BuiltHelp(const QString& name) { return QDir(QStringLiteral(KELMORA_HELP_DIR)).filePath(name); }

inline std::shared_ptr<const ChmArchive> LoadBuilt(const QString& name) {
  ChmArchive::LoadError error = ChmArchive::LoadError::None;
  return ChmArchive::Load(BuiltHelp(name), error);
}

// A main-window model over the built help files that records messages and shown topics.
class HelpFixture : public ::testing::Test {
 protected:
  struct Shown {
    QString file;
    QString page;
  };

  void SetUp() override {
    f.appDir = QStringLiteral(KELMORA_HELP_DIR);
    f.messageBox = [this](const QString& text) { messages << text; };
    f.showHelpTopic = [this](std::shared_ptr<const ChmArchive> file, const QString& page) {
      shown.push_back({file->filePath(), page});
    };
  }

  void identify(const char* model, const char* hardware, const char* software) {
    f.txtrd_model_num = model;
    f.txtrd_hardware_num = hardware;
    f.txtrd_version_num = software;
  }

  Form1Model f;
  QStringList messages;
  std::vector<Shown> shown;
};

}  // namespace helptest
