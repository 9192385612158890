#pragma once
// The program's one window: the background picture, and while the run works
// the caption band and the progress bar along the bottom. It is also the
// feedback through which the core's queries and writers reach the user.

#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/Feedback.h"

class QProgressBar;

namespace sarvello::desktop {

inline constexpr const char* WINDOW_TITLE =
    "Sarvello - \"Estrazione Comunicazione Comvex da Vimo\"";
// The client area that a 750 by 565 window with a fixed frame and a sunken
// client edge leaves.
inline constexpr int CLIENT_WIDTH = 740;
inline constexpr int CLIENT_HEIGHT = 536;
inline constexpr int PROGRESS_HEIGHT = 20;
inline constexpr int BAND_GAP = 21;      // from the band's bottom to the client's bottom
inline constexpr int BAND_PADDING = 10;  // the band's height beyond the text's
inline constexpr int TEXT_INSET = 5;     // from the band's top to the text's top
inline const QColor BAND_COLOUR(0, 0, 192);

// The program's icon in every size it comes in.
QIcon programIcon();

// The client size for the room a screen leaves inside the window's frame:
// the full size where it fits, else as large as fits with the picture's
// proportions.
QSize fittedClientSize(const QSize& room);

class MainWindow : public QWidget, public Feedback {
  public:
    MainWindow();
    ~MainWindow() override;

    // Shrinks the window, picture and all, to fit this room inside its frame
    // (the band and the bar keep their heights); at full size where it fits.
    void fitTo(const QSize& room);

    // Repaints the picture before returning; the caption band is gone after it.
    void redrawNow();

    // The progress bar while it exists (tests look at it).
    QProgressBar* progressBar() const { return progress_; }

    // Draws the caption band once: the next paint of the window, for whatever
    // reason, draws the picture over it.
    void showStatus(std::string_view caption) override;
    void beginProgress() override;
    void setProgress(int position) override;
    void endProgress() override;
    void showMessage(std::string_view text, MessageCaption caption, MessageIcon icon) override;
    void showDetailedMessage(std::string_view text, std::string_view details,
                             MessageCaption caption, MessageIcon icon) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void paintBackground(QPainter& painter) const;
    void paintBand(QPainter& painter, const QString& caption) const;
    void bandPaintedOver(const QPaintEvent& event);
    bool onlyUnderTheBar(const QRegion& region) const;

    void fitToScreen();

    QImage picture_;
    QSize fitted_{CLIENT_WIDTH, CLIENT_HEIGHT};  // the size fitTo last chose
    double scale_ = 1;                           // the picture's, in that size
    std::optional<QString> bandToPaint_;  // only during the paint showStatus asks for
    bool bandShown_ = false;              // on the screen until the next paint
    QProgressBar* progress_ = nullptr;
};

}  // namespace sarvello::desktop
