// The help-page generator over a small configuration table: fields as the table's CSV may quote
// them (commas, doubled quotes, line breaks) reach the pages whole, and a damaged table ends in
// an error that names its line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace helptest {
namespace {

class HelpPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("notes"));
    write("notes/governors.txt", "100|Test governor|A governor for the page tests.\n");
    write("notes/parameters.txt", "Droop, %|How far the speed falls with the load.\n");
    write("notes/status.txt", "Speed|The engine speed.\n");
    write("notes/style.css", "body {}\n");
  }

  void write(const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // Runs the generator over `table` for key 100; its exit code, its messages in `errors`.
  int generate(const QByteArray& table, QString& errors) {
    write("parmnames.csv", table);
    QProcess generator;
    generator.start(QStringLiteral(GOVERNOR_HELP_PAGES),
                    {dir.filePath("parmnames.csv"), dir.filePath("notes"), dir.filePath("out"), "100"});
    if (!generator.waitForFinished(30000)) return -1;
    errors = QString::fromUtf8(generator.readAllStandardError());
    return generator.exitStatus() == QProcess::NormalExit ? generator.exitCode() : -1;
  }

  QString page(const QString& name) {
    QFile file(dir.filePath("out/html/" + name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QTemporaryDir dir;
};

TEST_F(HelpPages, QuotedFieldsReachThePagesWhole) {
  struct Case {
    const char* name;
    QByteArray parm1;     // the field as it stands in the table
    QString parameters;   // what Parameters.htm then shows
  };
  const Case cases[] = {
      {"comma", "\"1 Droop, %\"", "<td>Droop, %</td><td>How far the speed falls with the load.</td>"},
      {"line break", "\"1 Gain\nHigh\"", "<td>Gain\nHigh</td>"},
      {"line break CR LF", "\"1 Gain\r\nHigh\"", "<td>Gain\r\nHigh</td>"},
      {"doubled quote", "\"1 Rated \"\"A\"\" speed\"", "<td>Rated &quot;A&quot; speed</td>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray table = "Name,tlvid,Parm1,Parm2,StatusName1,StatusUnits1,Tune1\n"
                             "Test,100," + c.parm1 + ",2 Ramp s,Speed,rpm,2\n"
                             "Other,200,1 Other,-,-,-,1\n";
    QString errors;
    ASSERT_EQ(generate(table, errors), 0) << errors.toStdString();
    EXPECT_TRUE(page("Parameters.htm").contains(c.parameters)) << page("Parameters.htm").toStdString();
    // The fields after the quoted one are still the record's own.
    EXPECT_TRUE(page("Parameters.htm").contains("<td>Ramp s</td>"));
    EXPECT_TRUE(page("StatusValues.htm").contains("<td>Speed</td><td>rpm</td>"));
    EXPECT_TRUE(page("Tuning.htm").contains("<a href=\"Parameters.htm#p2\">Ramp s</a>"));
  }
}

TEST_F(HelpPages, DamagedOrMissingTableEndsInAnErrorThatSaysWhy) {
  struct Case {
    const char* name;
    QByteArray table;
    QString message;
  };
  const Case cases[] = {
      {"unclosed quote", "Name,tlvid,Parm1\nTest,100,\"1 Gain\n", "line 2: a quoted field is not closed"},
      {"text after a quote", "Name,tlvid,Parm1\nTest,100,\"1 Gain\"x\n", "line 2: text after a closing quote"},
      {"no such key", "Name,tlvid,Parm1\nTest,101,1 Gain\n", "no configuration for key 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString errors;
    EXPECT_EQ(generate(c.table, errors), 1);
    EXPECT_TRUE(errors.contains(c.message)) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("out/html/Parameters.htm")));
  }
}

}  // namespace
}  // namespace helptest
