#include "app/desktop/MainWindow.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "app/desktop/ModalDialogs.h"

namespace sarvello::desktop {

QIcon programIcon() {
    QIcon icon;
    for (int size : {32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/sarvello/sarvello-%1.png").arg(size));
    return icon;
}

QSize fittedClientSize(const QSize& room) {
    const QSize full(CLIENT_WIDTH, CLIENT_HEIGHT);
    if (room.width() >= full.width() && room.height() >= full.height()) return full;
    const double scale = std::min(static_cast<double>(room.width()) / full.width(),
                                  static_cast<double>(room.height()) / full.height());
    return {static_cast<int>(full.width() * scale), static_cast<int>(full.height() * scale)};
}

MainWindow::MainWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      picture_(QStringLiteral(":/sarvello/background.png")) {
    setObjectName(QStringLiteral("LvCheck"));
    setWindowTitle(QStringLiteral("LvCheck"));
    setWindowIcon(programIcon());
    setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);
    // Every pixel comes from paintEvent: no background to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::ArrowCursor);
    fitToScreen();
    move(0, 0);
}

MainWindow::~MainWindow() = default;

void MainWindow::paintEvent(QPaintEvent* event) {
    // The fill and the picture reach the window in a single copy.
    QImage offscreen(size(), QImage::Format_RGB32);
    {
        QPainter painter(&offscreen);
        paintBackground(painter);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, offscreen);
    if (bandToPaint_)
        paintBand(painter, *bandToPaint_);
    else if (bandShown_ && !onlyUnderTheBar(event->region()))
        bandPaintedOver(*event);
}

bool MainWindow::onlyUnderTheBar(const QRegion& region) const {
    // The bar is not opaque: whenever it repaints itself (greyed as a box
    // opens over the window, say), Qt paints what lies under it first. That
    // is no redraw of the window, and the band above stays.
    return progress_ && region.subtracted(progress_->geometry()).isEmpty();
}

void MainWindow::bandPaintedOver(const QPaintEvent& event) {
    bandShown_ = false;
    setAccessibleDescription(QString());
    // The band goes whole, even when only part of the window needed painting
    // (a control removed, a corner uncovered).
    if (!QRegion(rect()).subtracted(event.region()).isEmpty()) update();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Where the screen shows the window again from its stored image (a dialog
    // moved away), the band would come back with it: paint the picture instead.
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        if (bandShown_) update();
        fitToScreen();
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::paintBackground(QPainter& painter) const {
    const QRect client = rect();
    if (picture_.isNull()) {
        painter.fillRect(client, Qt::white);
        return;
    }
    painter.fillRect(client, picture_.pixelColor(0, 0));
    if (scale_ != 1) {
        // Shrunk with the window to fit the screen, centred.
        const QSizeF size = QSizeF(picture_.size()) * scale_;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF((client.width() - size.width()) / 2,
                                         (client.height() - size.height()) / 2),
                                 size),
                          picture_);
        return;
    }
    // Unscaled and centred; cut off evenly when the client is smaller.
    const int x = (client.width() - picture_.width()) / 2;
    const int y = (client.height() - picture_.height()) / 2;
    painter.drawImage(x, y, picture_);
}

void MainWindow::paintBand(QPainter& painter, const QString& caption) const {
    const QFontMetrics metrics(font());
    const int textHeight = metrics.size(Qt::TextSingleLine, QStringLiteral("Aq")).height();
    const int bottom = height() - BAND_GAP;
    const int top = bottom - textHeight - BAND_PADDING;
    painter.fillRect(QRect(0, top, width(), bottom - top), BAND_COLOUR);
    const int textWidth = metrics.horizontalAdvance(caption);
    const int x = textWidth < width() ? (width() - textWidth) / 2 : 0;
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(x, top + TEXT_INSET + metrics.ascent(), caption);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (progress_) progress_->setGeometry(0, height() - PROGRESS_HEIGHT, width(), PROGRESS_HEIGHT);
    update();
}

void MainWindow::fitTo(const QSize& room) {
    const QSize client = fittedClientSize(room);
    if (client == fitted_) return;
    fitted_ = client;
    scale_ = std::min(static_cast<double>(client.width()) / CLIENT_WIDTH,
                      static_cast<double>(client.height()) / CLIENT_HEIGHT);
    // Resizing alone would place the window by its inside, its title bar
    // off the screen: placed by its frame again, where the frame was.
    QWindow* shown = windowHandle();
    const QPoint frameAt = shown ? shown->framePosition() : pos();
    setFixedSize(client);
    if (shown)
        shown->setFramePosition(frameAt);
    else
        move(frameAt);
}

void MainWindow::fitToScreen() {
    const QScreen* shown = screen();
    if (!shown) return;
    // The frame is known only once the window manager has put it on: until
    // then one as large as most draw, a title bar of two lines of text and
    // a thin border; fitted again as the window is moved or shown anew.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) {
        const int border = 4;
        frame = QMargins(border, 2 * fontMetrics().height(), border, border);
    }
    fitTo(shown->availableGeometry().size().shrunkBy(frame));
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWindow* shown = windowHandle()) shown->installEventFilter(this);
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    fitToScreen();
}

void MainWindow::showStatus(std::string_view caption) {
    const QString text = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    // No event loop runs while the core works: paint now, the picture and the band.
    bandToPaint_ = text;
    repaint();
    bandToPaint_.reset();
    bandShown_ = isVisible();
    if (QWindow* shown = windowHandle()) shown->installEventFilter(this);
    // What the band says, for assistive technology: the window's description
    // while the band is shown, and the name of the bar it labels.
    setAccessibleDescription(bandShown_ ? text : QString());
    if (progress_) progress_->setAccessibleName(text);
}

void MainWindow::redrawNow() {
    // A dialog has just closed over the window. The window system tells of
    // the part it uncovered a moment later, and no event loop would hear it
    // until the next box, where it would wipe the band that box opens over:
    // hear it now, then paint the picture whole.
    QGuiApplication::sync();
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
    progress_->setAccessibleName(accessibleDescription());  // the band above it, if shown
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
    // No longer the bar while it goes: what it leaves is the window's to paint.
    delete std::exchange(progress_, nullptr);
    QApplication::restoreOverrideCursor();
}

void MainWindow::showMessage(std::string_view text, MessageCaption caption, MessageIcon icon) {
    showDetailedMessage(text, {}, caption, icon);
}

void MainWindow::showDetailedMessage(std::string_view text, std::string_view details,
                                     MessageCaption caption, MessageIcon icon) {
    auto qtext = [](std::string_view utf8) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    };
    const QString title =
        caption == MessageCaption::Export ? qtext(EXPORT_CAPTION) : applicationCaption();
    showMessageBox(this, title, qtext(text), icon, qtext(details));
}

}  // namespace sarvello::desktop
