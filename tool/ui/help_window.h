// The help viewer: the pages of a compiled help file in a text browser beside the file's table
// of contents. Links, pictures and style sheets are taken from the same file; a link to a page
// the file does not hold shows a short notice in place of the page.
#pragma once

#include <QTextBrowser>
#include <QWidget>
#include <memory>

#include "tool/helpfile/chm_archive.h"

class QTreeWidget;
class QTreeWidgetItem;

// The page area: resolves every resource against the help file.
class HelpBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  using QTextBrowser::QTextBrowser;
  void setArchive(std::shared_ptr<const ChmArchive> archive) { archive_ = std::move(archive); }
  QVariant loadResource(int type, const QUrl& name) override;

  // The address of a page of the help file ("html\Parameters.htm" -> chm:/html/Parameters.htm).
  static QUrl PageUrl(const QString& page);

 private:
  std::shared_ptr<const ChmArchive> archive_;
};

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // Shows `page` of the help file (whose table of contents fills the tree when it is another
  // file than the one on show).
  void showTopic(std::shared_ptr<const ChmArchive> archive, const QString& page);

  const ChmArchive* archive() const { return archive_.get(); }
  HelpBrowser* browser() const { return browser_; }
  QTreeWidget* contents() const { return contents_; }

 private:
  void fillContents();
  void selectContentsOf(const QUrl& page);

  std::shared_ptr<const ChmArchive> archive_;
  QTreeWidget* contents_ = nullptr;
  HelpBrowser* browser_ = nullptr;
};

// The owner's help window (made on first use, then reused), raised with `page` on show.
HelpWindow* ShowHelpWindow(QWidget* owner, std::shared_ptr<const ChmArchive> archive, const QString& page);
