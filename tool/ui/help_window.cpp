/*
 * Shows pages of a ChmArchive. HelpBrowser answers every chm: resource request from the archive,
 * and HelpWindow pairs it with a contents tree built from the archive's sitemap. showTopic hands
 * the shared archive to both the window and the browser, refills the tree only when the archive
 * object changes, and then navigates. Each navigation fires sourceChanged, which selects the
 * matching tree entry and retitles the window. ShowHelpWindow keeps one window per owner by
 * finding it by object name.
 */
#include "tool/ui/help_window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QSplitter>
#include <QTreeWidget>
#include <vector>

#include "tool/helpfile/help_contents.h"

namespace {

// Each contents item keeps its page address in this role; an item without a page has none, and
// toUrl then gives an invalid URL.
constexpr int kUrlRole = Qt::UserRole;
constexpr int kContentsWidth = 220;
constexpr int kPageWidth = 620;
constexpr int kWindowHeight = 520;

QString MissingPageHtml(const QString& page) {
  return QStringLiteral("<html><body><h3>Page not found</h3><p>This help file has no page %1.</p></body></html>")
      .arg(page.toHtmlEscaped());
}

bool SamePage(const QUrl& a, const QUrl& b) {
  return ChmArchive::NormalPath(a.path()) == ChmArchive::NormalPath(b.path());
}

}  // namespace

QUrl HelpBrowser::PageUrl(const QString& page) {
  QString path = page.trimmed();
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
  QUrl url;
  url.setScheme(QStringLiteral("chm"));
  // The part after the first '#' becomes the fragment, so "html\a.htm#top" gives path /html/a.htm
  // and fragment top.
  const qsizetype hash = path.indexOf(QLatin1Char('#'));
  url.setPath(hash < 0 ? path : path.left(hash));
  if (hash >= 0) url.setFragment(path.mid(hash + 1));
  return url;
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  // Addresses of any other scheme, and a browser without an archive, get an empty QVariant.
  if (!archive_ || name.scheme() != QLatin1String("chm")) return {};
  const std::optional<QByteArray> bytes = archive_->entry(name.path());
  switch (type) {
    case QTextDocument::HtmlResource:
      // A missing HTML page still yields a document, the notice page, so following a link to a
      // page the file lacks shows that notice.
      return bytes ? QVariant(*bytes) : QVariant(MissingPageHtml(name.path()));
    case QTextDocument::ImageResource:
      return bytes ? QVariant(QImage::fromData(*bytes)) : QVariant();
    case QTextDocument::StyleSheetResource:
      return bytes ? QVariant(QString::fromUtf8(*bytes)) : QVariant();
    default:
      return bytes ? QVariant(*bytes) : QVariant();
  }
}

// Qt::Window gives a separate top-level window that is still deleted together with its parent.
HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  auto* splitter = new QSplitter(this);
  contents_ = new QTreeWidget(splitter);
  contents_->setObjectName(QStringLiteral("HelpContents"));
  contents_->setHeaderHidden(true);
  browser_ = new HelpBrowser(splitter);
  browser_->setObjectName(QStringLiteral("HelpPage"));
  // Automatic link following is off, so every click passes through the anchorClicked handler
  // below.
  browser_->setOpenLinks(false);
  splitter->setSizes({kContentsWidth, kPageWidth});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  resize(kContentsWidth + kPageWidth, kWindowHeight);

  connect(contents_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    const QUrl url = item->data(0, kUrlRole).toUrl();
    if (url.isValid()) browser_->setSource(url);
  });
  // Links inside the help file are followed; links out of it are not.
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    // Relative links resolve against the current page, so "b.htm" from chm:/html/a.htm becomes
    // chm:/html/b.htm; a target of any other scheme is dropped.
    const QUrl target = browser_->source().resolved(link);
    if (target.scheme() == QLatin1String("chm")) browser_->setSource(target);
  });
  connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& page) {
    selectContentsOf(page);
    const QString file = archive_ ? QFileInfo(archive_->filePath()).fileName() : QString();
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? file : title + QStringLiteral(" - ") + file);
  });
}

void HelpWindow::showTopic(std::shared_ptr<const ChmArchive> archive, const QString& page) {
  // Pointers are compared, not paths, so a different archive object refills the tree even when it
  // holds the same file.
  const bool otherFile = archive_ != archive;
  archive_ = std::move(archive);
  // The browser must hold the new archive before navigating, so that the page and its resources
  // come from it.
  browser_->setArchive(archive_);
  if (otherFile) fillContents();
  const QUrl url = HelpBrowser::PageUrl(page);
  // An unchanged address is reloaded rather than set again, so the page is re-read from the
  // archive just given.
  if (browser_->source() == url) {
    browser_->reload();
  } else {
    browser_->setSource(url);
  }
}

void HelpWindow::fillContents() {
  contents_->clear();
  if (!archive_) return;
  const std::optional<QByteArray> sitemap = archive_->entry(archive_->contentsPath());
  if (!sitemap) return;
  std::vector<QTreeWidgetItem*> parents;  // the last item of each depth
  for (const HelpContentsEntry& entry : ParseHelpContents(*sitemap)) {
    // Depth is capped at one below the current nesting, so a depth-3 entry after a depth-0 item
    // hangs under that item. Trimming `parents` makes each later item attach to the nearest
    // shallower item.
    const size_t depth = std::min(static_cast<size_t>(entry.depth), parents.size());
    parents.resize(depth);
    auto* item = parents.empty() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.back());
    item->setText(0, entry.name);
    if (!entry.local.isEmpty()) item->setData(0, kUrlRole, HelpBrowser::PageUrl(entry.local));
    parents.push_back(item);
  }
  contents_->expandAll();
}

void HelpWindow::selectContentsOf(const QUrl& page) {
  // Blocking the tree's signals keeps this selection made in code from reaching any tree signal
  // handler.
  const QSignalBlocker quiet(contents_);
  for (QTreeWidgetItemIterator it(contents_); *it != nullptr; ++it) {
    const QUrl url = (*it)->data(0, kUrlRole).toUrl();
    // Paths are compared after ChmArchive::NormalPath and fragments are ignored, so
    // chm:/html/a.htm#top selects the entry for a.htm; the first match wins.
    if (url.isValid() && SamePage(url, page)) {
      contents_->setCurrentItem(*it);
      return;
    }
  }
  // A page that is not in the contents clears the selection.
  contents_->clearSelection();
}

HelpWindow* ShowHelpWindow(QWidget* owner, std::shared_ptr<const ChmArchive> archive, const QString& page) {
  // Only a direct child named HelpWindow is reused; with no owner, each call makes a new window.
  auto* window = owner != nullptr ? owner->findChild<HelpWindow*>(QStringLiteral("HelpWindow"),
                                                                  Qt::FindDirectChildrenOnly)
                                  : nullptr;
  if (window == nullptr) window = new HelpWindow(owner);
  window->showTopic(std::move(archive), page);
  // Shown, raised and activated, so an open window lying behind others comes to the front.
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}
