// The help viewer and the About box on screen (offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include "help_test_support.h"
#include "tool/ui/about_box.h"
#include "tool/ui/about_window.h"
#include "tool/ui/help_topics.h"
#include "tool/ui/help_window.h"

namespace helptest {
namespace {

// The plain text of the page on show, used to check which page the browser holds.
QString ShownText(const HelpWindow& window) { return window.browser()->toPlainText(); }

TEST(HelpWindow, ShowsThePageWithTheContentsAndFollowsLinksInsideTheFile) {
  QWidget owner;
  const auto archive = LoadBuilt("KELMORA_HELP.chm");
  ASSERT_TRUE(archive);
  HelpWindow* window = ShowHelpWindow(&owner, archive, "html\\ChartRecorder.htm");
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(ShownText(*window).contains("Chart Recorder Signal Filtering"));
  // The title joins the page's name in the contents with the file name.
  EXPECT_EQ(window->windowTitle(), "The chart recorder - KELMORA_HELP.chm");
  ASSERT_NE(window->contents()->currentItem(), nullptr);
  EXPECT_EQ(window->contents()->currentItem()->text(0), "The chart recorder");
  EXPECT_GE(window->contents()->topLevelItemCount(), 1);

  // Emitting the browser's anchorClicked acts as a user click. A relative link resolves inside the
  // same file and moves the contents selection to that page.
  emit window->browser()->anchorClicked(QUrl("SpeedLog.htm"));
  EXPECT_TRUE(ShownText(*window).contains("Drive Full"));
  EXPECT_EQ(window->contents()->currentItem()->text(0), "Speed data files");

  emit window->browser()->anchorClicked(QUrl("http://example.invalid/"));
  EXPECT_TRUE(ShownText(*window).contains("Drive Full"));  // links out of the file are not followed

  // An unknown page in the file shows a not-found page instead of leaving the old one on screen.
  emit window->browser()->anchorClicked(QUrl("NoSuchPage.htm"));
  EXPECT_TRUE(ShownText(*window).contains("Page not found"));

  // A click in the contents opens that page; the same window serves the next topic.
  QTreeWidgetItem* top = window->contents()->topLevelItem(0);
  emit window->contents()->itemClicked(top, 0);
  EXPECT_TRUE(ShownText(*window).contains("service tool for TLV speed governors"));
  const auto governor = LoadBuilt("TLV-763000000.chm");
  ASSERT_TRUE(governor);
  // ShowHelpWindow reuses the open window for another file and rebuilds its contents tree from
  // that file.
  EXPECT_EQ(ShowHelpWindow(&owner, governor, "html\\Parameters.htm"), window);
  EXPECT_TRUE(ShownText(*window).contains("Speed Select"));
  EXPECT_EQ(window->contents()->topLevelItem(0)->text(0), "TLV-7630 governor");
}

TEST_F(HelpFixture, MenuReachesTheWindowThroughTheModel) {
  QWidget owner;
  // Routes the model's topic callback to a real window parented to owner, so findChild can reach
  // it below.
  f.showHelpTopic = [&owner](std::shared_ptr<const ChmArchive> file, const QString& page) {
    ShowHelpWindow(&owner, std::move(file), page);
  };
  identify("8400", "12", "23");
  mnuHelpDefinitions_Click(f);
  auto* window = owner.findChild<HelpWindow*>();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(ShownText(*window).contains("Gear Teeth"));
  EXPECT_TRUE(messages.isEmpty());
}

TEST(AboutBox, TitleAndVersionFromTheProgram) {
  Form1Model f;
  const AboutTexts texts = AboutBoxTexts(f);
  EXPECT_EQ(texts.caption, "About Kelmora");
  EXPECT_EQ(texts.title, "Kelmora");
  EXPECT_EQ(texts.version, "Version " + f.appVersion);
  f.appTitle = "Setup";
  f.appVersion = "2.07.13";
  // Leading zeros of each part are dropped and missing parts read as 0: 2.07.13 gives 2.7.13 and 3
  // gives 3.0.0.
  EXPECT_EQ(AboutBoxTexts(f).version, "Version 2.7.13");
  f.appVersion = "3";
  EXPECT_EQ(AboutBoxTexts(f).version, "Version 3.0.0");
  EXPECT_EQ(AboutBoxTexts(f).caption, "About Setup");
}

TEST(AboutBox, ShowsNotModalOnceAndOkClosesIt) {
  Form1Model f;
  QWidget owner;
  QPointer<AboutWindow> box = mnuHelpAbout_Click(f, &owner);
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isModal());
  EXPECT_EQ(box->windowTitle(), "About Kelmora");
  EXPECT_EQ(box->findChild<QLabel*>("lblTitle")->text(), "Kelmora");
  EXPECT_EQ(box->findChild<QLabel*>("lblVersion")->text(), AboutBoxTexts(f).version);
  // A second click returns the box already open instead of making another.
  EXPECT_EQ(mnuHelpAbout_Click(f, &owner), box.data());

  box->findChild<QPushButton*>("cmdOK")->click();
  // The box is gone only once the deferred deletion is delivered, so the QPointer is checked after
  // sending those posted events.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(box.isNull());
}

}  // namespace
}  // namespace helptest
