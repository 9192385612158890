#include "app/desktop/MainWindow.h"

#include <QApplication>
#include <QPainter>
#include <QProgressBar>

#include "app/desktop/ModalDialogs.h"

namespace sarvello::desktop {

MainWindow::MainWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      picture_(QStringLiteral(":/sarvello/background.png")) {
    setObjectName(QStringLiteral("LvCheck"));
    setWindowTitle(QStringLiteral("LvCheck"));
    setWindowIcon(QIcon(QStringLiteral(":/sarvello/sarvello-32.png")));
    setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);
    // Every pixel comes from paintEvent: no background to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::ArrowCursor);
    move(0, 0);
}

MainWindow::~MainWindow() = default;

void MainWindow::redrawNow() {
    caption_.reset();
    repaint();
}

void MainWindow::paintEvent(QPaintEvent*) {
    // The fill and the picture reach the window in a single copy.
    QImage offscreen(size(), QImage::Format_RGB32);
    {
        QPainter painter(&offscreen);
        paintBackground(painter);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, offscreen);
    if (caption_) paintBand(painter);
}

void MainWindow::paintBackground(QPainter& painter) const {
    const QRect client = rect();
    if (picture_.isNull()) {
        painter.fillRect(client, Qt::white);
        return;
    }
    painter.fillRect(client, picture_.pixelColor(0, 0));
    // Unscaled and centred; cut off evenly when the client is smaller.
    const int x = (client.width() - picture_.width()) / 2;
    const int y = (client.height() - picture_.height()) / 2;
    painter.drawImage(x, y, picture_);
}

void MainWindow::paintBand(QPainter& painter) const {
    const QFontMetrics metrics(font());
    const int textHeight = metrics.size(Qt::TextSingleLine, QStringLiteral("Aq")).height();
    const int bottom = height() - BAND_GAP;
    const int top = bottom - textHeight - BAND_PADDING;
    painter.fillRect(QRect(0, top, width(), bottom - top), BAND_COLOUR);
    const int textWidth = metrics.horizontalAdvance(*caption_);
    const int x = textWidth < width() ? (width() - textWidth) / 2 : 0;
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(x, top + TEXT_INSET + metrics.ascent(), *caption_);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    caption_.reset();
    if (progress_) progress_->setGeometry(0, height() - PROGRESS_HEIGHT, width(), PROGRESS_HEIGHT);
    update();
}

void MainWindow::showStatus(std::string_view caption) {
    // No event loop runs while the core works: paint now.
    caption_ = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    repaint();
}

void MainWindow::beginProgress() {
    endProgress();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress6001"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setGeometry(0, height() - PROGRESS_HEIGHT, width(), PROGRESS_HEIGHT);
    progress_->show();
    progress_->repaint();
}

void MainWindow::setProgress(int position) {
    // The bar repaints itself at once when it moves, and only then: the
    // queries report every row.
    if (progress_) progress_->setValue(position);
}

void MainWindow::endProgress() {
    if (!progress_) return;
    delete progress_;
    progress_ = nullptr;
    QApplication::restoreOverrideCursor();
}

void MainWindow::showMessage(std::string_view text, MessageCaption caption, MessageIcon icon) {
    const QString title = caption == MessageCaption::Export
                              ? QString::fromUtf8(EXPORT_CAPTION.data(),
                                                  static_cast<qsizetype>(EXPORT_CAPTION.size()))
                              : applicationCaption();
    showMessageBox(this, title, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                   icon);
}

}  // namespace sarvello::desktop
