// SPDX-License-Identifier: GPL-3.0-or-later
// A drag source for the real-window drop test: a small window at the top left of the screen
// that, on a left press, drags the addresses given on its command line (a local path is turned
// into a file address) as another program's file manager would. It prints "ready" once its
// window is on screen, then "taken" or "refused" when the drop is over, and ends a few seconds
// later: the target asks this program for the data after the drop.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

constexpr int kServeAfterDropMs = 5000;

class Source : public QWidget {
 public:
  explicit Source(QList<QUrl> urls)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), urls_(std::move(urls)) {
    setGeometry(0, 0, 100, 100);
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::blue));
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    QTimer::singleShot(200, this, [] {
      std::puts("ready");
      std::fflush(stdout);
    });
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) {
      return;
    }
    auto* drag = new QDrag(this);
    auto* carried = new QMimeData;
    carried->setUrls(urls_);
    drag->setMimeData(carried);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    // The target reads the data from this program after the drop, so it stays a while longer.
    std::puts(action == Qt::IgnoreAction ? "refused" : "taken");
    std::fflush(stdout);
    QTimer::singleShot(kServeAfterDropMs, [] { QCoreApplication::quit(); });
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QList<QUrl> urls;
  for (const QString& argument : app.arguments().mid(1)) {
    urls << (QFileInfo(argument).isAbsolute() ? QUrl::fromLocalFile(argument) : QUrl(argument));
  }
  Source source(urls);
  source.show();
  return app.exec();
}
