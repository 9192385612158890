// The main window as a person sees it: the picture, the caption band, the
// progress bar and the message boxes, read from grabbed images.

#include <gtest/gtest.h>
#include <QAccessible>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <functional>

#include "QtTestSupport.h"
#include "app/desktop/MainWindow.h"

namespace sarvello::testing {
namespace {

using desktop::MainWindow;

// The band's background. Tests compare against it exactly, so a screen that delivered a slightly
// different blue would fail them.
const QColor BLUE(0, 0, 192);
// Expected around the picture where the client area is larger than it. ArtworkTest ties this value
// to the picture's top-left pixel, so replacing the artwork may mean changing it here.
const QColor FILL(254, 254, 254);

// Yields a null image if the resource is not linked in, which ArtworkTest checks before looking at
// pixels.
QImage picture() {
    return QImage(QStringLiteral(":/sarvello/background.png"));
}

// Gives each test its own window, already shown. Geometry used throughout, at 740 by 536: the bar
// takes rows 516 to 535, row 515 stays picture, and the band ends at row 514.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes first because Qt needs its application object before a widget can be built.
        qtApplication();
        window = std::make_unique<MainWindow>();
        window->show();
        // Pixels can be read from the screen once the window is exposed. A failed ASSERT here
        // makes googletest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The window painted anew.
    QImage grab() const { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // What the window last put on the screen: the band is there only until
    // the next paint.
    static QImage onScreen(const QWidget& shown) {
        // Reads pixels back from the screen and sends no paint to the widget, unlike grab(). The
        // conversion matters because QImage's == treats images of different formats as unequal,
        // and results from both routes are compared.
        return shown.screen()
            ->grabWindow(shown.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage onScreen() const { return onScreen(*window); }
    // The band's height follows the font, so expected rows are computed from this instead of being
    // fixed numbers.
    int textHeight() const { return QFontMetrics(window->font()).height(); }

    std::unique_ptr<MainWindow> window;
};

// The rows of column x that have colour c.
std::vector<int> rowsOf(const QImage& image, int x, const QColor& c) {
    // Filled from the top down, so front() is the highest matching row and back() the lowest. It
    // stays empty when the colour is absent from the column.
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == c) rows.push_back(y);
    return rows;
}

// The leftmost and rightmost columns in rows [top, bottom) where the band
// shows something other than its blue.
std::pair<int, int> inkIn(const QImage& image, int top, int bottom) {
    // Starting values no pixel can produce: a band with nothing but blue returns {width, -1},
    // which the empty caption test relies on. One differing pixel at x = 5 gives {5, 5}.
    int left = image.width(), right = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != BLUE) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST(ArtworkTest, PictureAndIconHaveTheirSizesAndTheFillColour) {
    qtApplication();
    const QImage background = picture();
    ASSERT_FALSE(background.isNull());
    // One column wider and two rows higher than the 740 by 536 client area, so even the full-size
    // window cuts a little off the picture.
    EXPECT_EQ(background.size(), QSize(741, 538));
    EXPECT_TRUE(background.isGrayscale());
    EXPECT_EQ(background.pixelColor(0, 0), FILL);
    const QImage icon(QStringLiteral(":/sarvello/sarvello-32.png"));
    EXPECT_EQ(icon.size(), QSize(32, 32));
}

TEST_F(MainWindowTest, TheWindowIconComesInEverySize) {
    // Sharp in task switchers and on dense screens, not a 32-pixel one scaled up.
    EXPECT_EQ(window->windowIcon().availableSizes(),
              (QList<QSize>{{32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
}

TEST_F(MainWindowTest, HasItsTitleAndAFixedSize) {
    // Set by the test itself, so the comparison below covers the constant and its decoding from
    // UTF-8, not a title given by the constructor.
    window->setWindowTitle(QString::fromUtf8(desktop::WINDOW_TITLE));
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Sarvello - \"Estrazione Comunicazione Comvex da Vimo\""));
    EXPECT_EQ(window->size(), QSize(740, 536));
    // Equal limits are what make the size fixed: neither the user nor a layout can then change it.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
}

// Compares each pixel of the client area with the value worked out from the original, for a window
// larger than the picture, about equal to it and smaller.
TEST_F(MainWindowTest, PictureIsCentredUnscaledOnItsTopLeftColour) {
    const QImage original = picture().convertToFormat(QImage::Format_RGB32);
    const struct { QSize client; } cases[] = {{{900, 700}}, {{740, 536}}, {{600, 400}}};
    for (const auto& c : cases) {
        window->setFixedSize(c.client);
        const QImage shot = grab();
        ASSERT_EQ(shot.size(), c.client);
        // Integer division rounds towards zero. At 740 by 536 this gives x0 = -1 / 2 = 0 and y0 =
        // -2 / 2 = -1: the last column is lost, and one row at the top and one at the bottom.
        const int x0 = (c.client.width() - original.width()) / 2;
        const int y0 = (c.client.height() - original.height()) / 2;
        // Mismatches are counted so that a shifted picture gives one failure per size and not
        // hundreds of thousands.
        int wrong = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QPoint inPicture(x - x0, y - y0);
                // In the 900 by 700 case the picture covers columns 79 to 819 and rows 81 to 618;
                // outside that the fill colour is expected.
                const QColor expected =
                    original.rect().contains(inPicture) ? original.pixelColor(inPicture) : FILL;
                if (shot.pixelColor(x, y) != expected) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.client.width() << "x" << c.client.height();
    }
    // Cut evenly: to within a pixel as much on the left as on the right.
    window->setFixedSize(600, 400);
    // With 741 columns in 600, -141 / 2 is -70, so 70 are cut on the left and 741 - 600 - 70 = 71
    // on the right.
    const int cutLeft = -((600 - original.width()) / 2);
    const int cutRight = original.width() - 600 - cutLeft;
    EXPECT_LE(std::abs(cutLeft - cutRight), 1);
}

// Needs no window, since the function maps one size to another. For 1000 by 400, 740 * 400 / 536
// is 552.2, so the width becomes 552; for 370 by 900 the height is 536 * 370 / 740 = 268.
TEST(FittedClientSizeTest, FullWhereItFitsElseTheLargestWithThePicturesProportions) {
    const struct {
        QSize room, client;
    } cases[] = {
        {{1280, 900}, {740, 536}},  // at 1x nothing changes
        {{740, 536}, {740, 536}},
        {{639, 439}, {606, 439}},   // 1280 by 900 at twice the scale, less a frame
        {{1000, 400}, {552, 400}},  // too low: the height decides
        {{370, 900}, {370, 268}},   // too narrow: the width decides
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::fittedClientSize(c.room), c.client)
            << c.room.width() << "x" << c.room.height();
}

TEST_F(MainWindowTest, AScreenTooSmallShrinksTheWindowWithItsPictureAndKeepsBandAndBarWhole) {
    const QImage original = picture().convertToFormat(QImage::Format_RGB32);
    // At the full width of 639 the height would have to be about 463, more than the 439 available,
    // so the height decides: 740 * 439 / 536 gives 606.
    window->fitTo(QSize(639, 439));
    ASSERT_EQ(window->size(), QSize(606, 439));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // The picture scaled with the window: its middle where the window's is.
    const QImage shot = grab();
    const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    const QColor expected = original.pixelColor(original.width() / 2, original.height() / 2);
    // Scaling blends neighbouring pixels, so the middle is compared with a tolerance: the three
    // channel differences together may reach 24.
    EXPECT_LE(std::abs(middle.red() - expected.red()) + std::abs(middle.green() - expected.green()) +
                  std::abs(middle.blue() - expected.blue()),
              24);
    // The band and the bar as at full size, along the new bottom.
    window->beginProgress();
    window->showStatus("Estrazione orari transito treni");
    // The bar keeps its 20 rows and is not scaled with the picture; it only moves up and narrows.
    EXPECT_EQ(window->progressBar()->geometry(), QRect(0, 439 - 20, 606, 20));
    const QImage status = onScreen();
    const int bottom = 439 - 21;
    EXPECT_EQ(rowsOf(status, 0, BLUE).front(), bottom - textHeight() - 10);
    EXPECT_EQ(rowsOf(status, 0, BLUE).back(), bottom - 1);
    window->endProgress();
    // Room enough again: the full size and the picture unscaled.
    window->fitTo(QSize(1280, 900));
    EXPECT_EQ(window->size(), QSize(740, 536));
    const QImage full = grab();
    const int x0 = (740 - original.width()) / 2, y0 = (536 - original.height()) / 2;
    // Here x0 is 0 and y0 is -1, so the window's pixel (370, 268) must be the picture's (370,
    // 269). Exact equality shows that the scaling is gone.
    EXPECT_EQ(full.pixelColor(370, 268), original.pixelColor(370 - x0, 268 - y0));
}

TEST_F(MainWindowTest, StatusDrawsTheBlueBandWithItsTextCentred) {
    // Taken before the caption is shown, because grab() paints the window and would not contain
    // the band.
    const QImage plain = grab();
    window->showStatus("Generazione LV_PROTO.TXT");
    const QImage shot = onScreen();
    const int h = window->height(), w = window->width();
    const int bottom = h - 21, top = bottom - textHeight() - 10;

    // Full width, text height plus 10 high, ending 21 pixels above the bottom.
    for (int x : {0, 1, w / 4, w - 2, w - 1}) {
        // The columns lie at the edges and at a quarter of the width, clear of the centred text; a
        // glyph crossing one would take blue rows out of the count.
        const auto rows = rowsOf(shot, x, BLUE);
        // front() and back() below are undefined on an empty vector, so a missing band has to stop
        // the test here.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), top) << x;
        EXPECT_EQ(rows.back(), bottom - 1) << x;
        // First row, last row and count together show that the blue has no gaps.
        EXPECT_EQ(static_cast<int>(rows.size()), textHeight() + 10) << x;
    }
    // The row between the band and the bar's place is still the picture.
    for (int x = 0; x < w; ++x) ASSERT_EQ(shot.pixelColor(x, bottom), plain.pixelColor(x, bottom));

    const auto [left, right] = inkIn(shot, top, bottom);
    const int width =
        QFontMetrics(window->font()).horizontalAdvance(QStringLiteral("Generazione LV_PROTO.TXT"));
    // The advance width includes the blank margins beside the glyphs, while inkIn sees drawn
    // pixels, hence a few pixels of tolerance.
    EXPECT_NEAR(left, (w - width) / 2, 2);
    EXPECT_NEAR(right, (w - width) / 2 + width, 3);
    EXPECT_NEAR(left, w - 1 - right, 3) << "centred";
    // The text is white, 5 pixels below the band's top.
    bool white = false;
    for (int y = top; y < top + 5; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(shot.pixelColor(x, y), BLUE) << x << "," << y;
    // One fully white pixel is enough: smoothed glyph edges are mixtures of white and blue.
    for (int y = top + 5; y < bottom; ++y)
        for (int x = left; x <= right; ++x) white = white || shot.pixelColor(x, y) == Qt::white;
    EXPECT_TRUE(white);
}

TEST_F(MainWindowTest, CaptionsTooWideStartAtTheLeftEdgeAndEmptyOnesDrawOnlyTheBand) {
    // Far wider than the window in any readable font. Plain centring would give a negative start
    // and cut off the beginning of the caption.
    window->showStatus(std::string(300, 'W'));
    const int bottom = window->height() - 21, top = bottom - textHeight() - 10;
    auto [left, right] = inkIn(onScreen(), top, bottom);
    EXPECT_LE(left, 2);
    EXPECT_EQ(right, window->width() - 1) << "cut off at the right edge";

    window->showStatus("");
    std::tie(left, right) = inkIn(onScreen(), top, bottom);
    // The right end keeps inkIn's starting value because no pixel differed from the blue.
    EXPECT_EQ(right, -1) << "nothing but blue";
}

TEST_F(MainWindowTest, ANewCaptionOrARedrawLeavesNoTraceOfTheOldOne) {
    const QImage plain = grab();
    window->showStatus("Estrazione intestazione treni");
    // Much narrower than the caption before it, so remains of the old text would show on both
    // sides.
    window->showStatus("x");
    const QImage second = onScreen();

    // A window that has shown just the second caption serves as the reference; comparing whole
    // images also catches traces outside the band.
    MainWindow fresh;
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    fresh.showStatus("x");
    EXPECT_EQ(second, onScreen(fresh));

    window->redrawNow();
    // Read straight after redrawNow(), with no events processed in between, so the picture must
    // already be back on the screen.
    EXPECT_EQ(onScreen(), plain);
}

TEST_F(MainWindowTest, StatusReachesTheScreenWithoutAnEventLoop) {
    window->showStatus("Estrazione orari transito treni");
    // No wait or event processing stands between the call and this grab. The export works without
    // returning to the event loop, so a merely scheduled paint would not be seen here.
    const QImage shot = onScreen();
    const int bottom = window->height() - 21;
    // This pixel and the next are opposite corners of the band, bottom left and top right.
    EXPECT_EQ(shot.pixelColor(0, bottom - 1), BLUE);
    EXPECT_EQ(shot.pixelColor(window->width() - 1, bottom - textHeight() - 10), BLUE);
}

TEST_F(MainWindowTest, TheNextPaintForWhateverReasonDrawsThePictureOverTheBand) {
    const QImage plain = onScreen();
    // The band's last row, 514 at full size.
    const int bandRow = window->height() - 22;
    const struct {
        const char* what;
        bool withBar;
        std::function<void(MainWindow&)> paint;
    } cases[] = {
        {"a repaint of the whole window", false, [](MainWindow& w) { w.repaint(); }},
        {"a repaint of one corner, far from the band", false,
         [](MainWindow& w) { w.repaint(QRect(0, 0, 10, 10)); }},
        {"an update, painted once events run", false,
         [](MainWindow& w) { w.update(QRect(0, 0, 1, 1)); }},
        {"the progress bar removed, as before the parameters dialog", true,
         [](MainWindow& w) { w.endProgress(); }},
        {"a corner shown again, as when a dialog moves away", false,
         [](MainWindow& w) {
             // Sent straight to the native window, this imitates the window system reporting an
             // uncovered corner. windowHandle() exists because the window has been shown.
             QExposeEvent uncovered(QRegion(0, 0, 10, 10));
             QCoreApplication::sendEvent(w.windowHandle(), &uncovered);
         }},
    };
    for (const auto& c : cases) {
        if (c.withBar) window->beginProgress();
        window->showStatus("Estrazione orari transito treni");
        // Without this check a band that was never drawn would pass as one painted over.
        ASSERT_EQ(onScreen().pixelColor(0, bandRow), BLUE) << c.what;
        c.paint(*window);
        // qWaitFor processes events until the images match or its time runs out. The update() case
        // needs that, as its paint is only queued.
        EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen() == plain; })) << c.what;
        // The description must go with the band, or a screen reader would go on announcing a
        // caption no longer visible.
        EXPECT_TRUE(window->accessibleDescription().isEmpty()) << c.what;
    }
}

// The counterpart of the test before: paints of the bar alone and the opening of a box must leave
// the band alone.
TEST_F(MainWindowTest, TheBandStaysUnderABoxThatOpensOverTheWindow) {
    const int bandRow = window->height() - 22;
    // The band's colour where it was drawn, while each thing happens.
    const struct {
        const char* what;
        std::function<QColor(MainWindow&)> bandDuring;
    } cases[] = {
        {"a failed query's box, which greys the bar",
         [bandRow](MainWindow& w) {
             // Starts as an invalid colour, which differs from BLUE, so the case fails if the
             // script never runs.
             QColor seen;
             ModalScript script;
             // Registered before showMessage, which blocks until the box closes. The handler
             // therefore has to do its looking and close the box itself.
             script.then([&](QDialog& box) {
                 // The main window loses activation when the box gains it, and that greys the bar.
                 // Waiting and then processing events lets the resulting paints happen before the
                 // screen is read.
                 EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
                 QCoreApplication::processEvents();
                 seen = onScreen(w).pixelColor(0, bandRow);
                 box.accept();
             });
             w.showMessage("Errore campo (#9) Non è un LONG", MessageCaption::Application,
                           MessageIcon::Error);
             return seen;
         }},
        {"the bar repainting itself",
         [bandRow](MainWindow& w) {
             w.progressBar()->update();
             // update() only queues the bar's paint; this carries it out before the band is read.
             QCoreApplication::processEvents();
             return onScreen(w).pixelColor(0, bandRow);
         }},
    };
    for (const auto& c : cases) {
        window->beginProgress();
        window->setProgress(40);
        window->showStatus("Estrazione intestazione treni");
        EXPECT_EQ(c.bandDuring(*window), BLUE) << c.what;
        // The caption is still told as long as the band is visible, also after the box has closed.
        EXPECT_EQ(window->accessibleDescription(), QStringLiteral("Estrazione intestazione treni"))
            << c.what;
        // Removes bar and band so that the next case starts from the plain window.
        window->endProgress();
    }
}

TEST_F(MainWindowTest, AssistiveTechnologyIsToldTheCaptionThatTheBandShows) {
    window->beginProgress();
    window->showStatus("Estrazione intestazione treni");
    EXPECT_EQ(window->accessibleDescription(), QStringLiteral("Estrazione intestazione treni"));
    // The bar is named after the caption that labels it.
    EXPECT_EQ(window->progressBar()->accessibleName(),
              QStringLiteral("Estrazione intestazione treni"));
    window->showStatus("Estrazione cambi numero treno");
    EXPECT_EQ(window->accessibleDescription(), QStringLiteral("Estrazione cambi numero treno"));
    EXPECT_EQ(window->progressBar()->accessibleName(),
              QStringLiteral("Estrazione cambi numero treno"));
    window->endProgress();

    // A bar made while a band is shown takes its name from it.
    window->showStatus("Generazione LV_PROTO.TXT");
    // The reverse order of the calls above: the name has to be picked up when the bar is created,
    // as no later showStatus would supply it.
    window->beginProgress();
    EXPECT_EQ(window->progressBar()->accessibleName(), QStringLiteral("Generazione LV_PROTO.TXT"));
    window->endProgress();
}

TEST_F(MainWindowTest, ProgressBarCoversTheBottom20PixelsFromBeginToEnd) {
    const QImage plain = grab();
    EXPECT_EQ(window->progressBar(), nullptr);
    window->beginProgress();
    // progressBar() is null outside begin and end, so this pointer is used only up to
    // endProgress().
    QProgressBar* bar = window->progressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, window->height() - 20, window->width(), 20));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    window->setProgress(40);
    EXPECT_EQ(bar->value(), 40);

    // In the image: the bottom 20 rows are the bar's, the rest is the picture.
    window->showStatus("Generazione LV_CALEN.TXT");
    const QImage shot = onScreen();
    const int h = window->height();
    int changed = 0;
    for (int y = h - 20; y < h; ++y)
        for (int x = 0; x < window->width(); ++x) changed += shot.pixel(x, y) != plain.pixel(x, y);
    // More than half of the bar's 740 * 20 pixels must differ from the picture that was there.
    EXPECT_GT(changed, window->width() * 10);
    for (int x = 0; x < window->width(); ++x) {
        // Row 515 separates band and bar and must still show the picture, while row 514 above it
        // is already blue.
        ASSERT_EQ(shot.pixel(x, h - 21), plain.pixel(x, h - 21)) << x;
        ASSERT_EQ(shot.pixelColor(x, h - 22), BLUE) << x;
    }
    // Further along, more of the bar is filled.
    window->setProgress(90);
    // Grabbed without processing events, so setProgress has to have painted the new state itself.
    const QImage later = onScreen();
    int moved = 0;
    for (int x = 0; x < window->width(); ++x)
        moved += later.pixel(x, h - 10) != shot.pixel(x, h - 10);
    // Going from 40 to 90 fills about half the width more, some 370 pixels. A third, 246, leaves
    // room for the style's own margins.
    EXPECT_GT(moved, window->width() / 3);

    window->endProgress();
    EXPECT_EQ(window->progressBar(), nullptr);
    // Null means that no override is left on Qt's cursor stack; one left over would keep the busy
    // cursor after the work.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    window->redrawNow();
    EXPECT_EQ(onScreen(), plain);
}

TEST_F(MainWindowTest, MessagesAreModalBoxesWithOneOkAndTheirCaptionAndIcon) {
    const struct {
        MessageCaption caption;
        MessageIcon icon;
        QString title;
        QMessageBox::Icon shown;
    } cases[] = {
        {MessageCaption::Application, MessageIcon::Error, "Sarvello", QMessageBox::Critical},
        {MessageCaption::Application, MessageIcon::Warning, "Sarvello", QMessageBox::Warning},
        {MessageCaption::Export, MessageIcon::Information, "Esportazione comunicazione Comvex",
         QMessageBox::Information},
        {MessageCaption::Export, MessageIcon::Error, "Esportazione comunicazione Comvex",
         QMessageBox::Critical},
    };
    for (const auto& c : cases) {
        SeenMessage seen;
        bool modal = false;
        {
            ModalScript script;
            script.then([&](QDialog& box) {
                // Recorded before acknowledge runs, since a box that has been closed is no longer
                // the active modal widget.
                modal = box.isModal() && QApplication::activeModalWidget() == &box;
                acknowledge(seen)(box);
            });
            // The blank line and the accented letter must arrive intact, which covers the
            // conversion from UTF-8 as well.
            window->showMessage("Errore di scrittura\n\nsul file è vuoto", c.caption, c.icon);
        }
        EXPECT_TRUE(modal);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.text, QStringLiteral("Errore di scrittura\n\nsul file è vuoto"));
        EXPECT_EQ(seen.icon, c.shown);
        EXPECT_EQ(seen.buttons, 1);
    }
}

TEST_F(MainWindowTest, TheDetailsOfAMessageAreReachedScrolledAndReadFromTheKeyboard) {
    QString details;
    // Enough lines to overflow the details area; without a scroll range the checks on scrolling
    // could not pass.
    for (int line = 1; line <= 40; ++line)
        details += QStringLiteral("treno-stazione-assente: riga %1\n").arg(line);
    // Drops the final line break so that the string equals the text read back from the box.
    details.chop(1);
    // Where each key leaves the text's scroll bar, from the top.
    const struct {
        const char* what;
        std::function<void(QWidget*)> keys;
        bool atEnd;
    } cases[] = {
        {"Page Down", [](QWidget* w) { QTest::keyClick(w, Qt::Key_PageDown); }, false},
        {"the arrows", [](QWidget* w) {
             for (int i = 0; i < 30; ++i) QTest::keyClick(w, Qt::Key_Down);
         }, false},
        {"Ctrl+End", [](QWidget* w) { QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier); },
         true},
    };
    for (const auto& c : cases) {
        // These starting values fail the checks below if the handler stops early or never runs.
        bool reached = false;
        int scrolled = 0, last = -1, lineHeight = 0;
        QString read, name;
        {
            ModalScript script;
            script.then([&](QDialog& dialog) {
                auto& box = static_cast<QMessageBox&>(dialog);
                // Keyboard focus belongs to the active window, so keys sent earlier could miss the
                // box.
                ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
                // QMessageBox keeps its details hidden behind a button with the action role;
                // clicking it makes the text visible and able to take focus.
                for (QAbstractButton* button : box.buttons())
                    if (box.buttonRole(button) == QMessageBox::ActionRole) button->click();
                auto* text = box.findChild<QTextEdit*>();
                ASSERT_NE(text, nullptr);
                ASSERT_TRUE(text->isVisible());
                // From OK, Tab reaches the text, whichever way round the box orders them.
                box.button(QMessageBox::Ok)->setFocus(Qt::OtherFocusReason);
                // Stops as soon as the text has focus and gives up after three presses, so an
                // unreachable text ends in a failed check and not in an endless loop.
                for (int tab = 0; tab < 3 && QApplication::focusWidget() != text; ++tab)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                reached = QApplication::focusWidget() == text;
                c.keys(text);
                // Copied into locals while the box is open, because its widgets are not available
                // once it has closed.
                scrolled = text->verticalScrollBar()->value();
                last = text->verticalScrollBar()->maximum();
                lineHeight = text->fontMetrics().height();
                name = text->accessibleName();
                // Read through the accessibility interface, as a screen reader would, and not from
                // the widget's own text.
                if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(text))
                    if (QAccessibleTextInterface* t = a->textInterface())
                        read = t->text(0, t->characterCount());
                box.button(QMessageBox::Ok)->click();
            });
            window->showDetailedMessage("Esportazione terminata", details.toStdString(),
                                        MessageCaption::Application, MessageIcon::Information);
        }
        EXPECT_TRUE(reached) << c.what;
        EXPECT_GT(scrolled, 0) << c.what;
        if (c.atEnd) {
            // QTextEdit scrolls in pixels, so the end may be missed by less than one line: with a
            // maximum of 400 and a line height of 15, 386 passes and 385 does not.
            EXPECT_GT(scrolled, last - lineHeight) << c.what << ": the last line in view";
        }
        EXPECT_EQ(name, QStringLiteral("Dettagli")) << c.what;
        EXPECT_EQ(read, details) << c.what;
    }
}

TEST_F(MainWindowTest, AMessageDuringTheWorkShowsTheArrowThenTheBusyCursorAgain) {
    window->beginProgress();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Set to the busy shape so that the check for the arrow fails if the handler does not run.
    Qt::CursorShape duringBox = Qt::WaitCursor;
    {
        ModalScript script;
        script.then([&](QDialog& box) {
            duringBox = QApplication::overrideCursor()->shape();
            box.accept();
        });
        window->showMessage("Errore", MessageCaption::Export, MessageIcon::Error);
    }
    EXPECT_EQ(duringBox, Qt::ArrowCursor);
    // The arrow must be taken off again and not replaced by a second busy cursor: the null check
    // at the end would reveal an extra entry on the stack.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    window->endProgress();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // False lets the event continue to the widget, so counting does not stop the bar from
        // being painted.
        return false;
    }
};

TEST_F(MainWindowTest, TheBarIsPaintedAtOnceWhenItMovesAndOnlyThen) {
    window->beginProgress();
    PaintCounter counter;
    // Installed after beginProgress, so paints made while the bar was being created are not
    // counted.
    window->progressBar()->installEventFilter(&counter);
    window->setProgress(7);
    EXPECT_EQ(counter.paints, 1) << "painted without an event loop";
    // An unchanged value must cost no paint, or a long query would spend its time redrawing the
    // same bar.
    for (int row = 0; row < 50; ++row) window->setProgress(7);  // a query reports every row
    EXPECT_EQ(counter.paints, 1);
    window->setProgress(30);
    // One more paint for the move from 7 to 30, with none carried over from the repeated calls.
    EXPECT_EQ(counter.paints, 2);
    window->endProgress();
}

}  // namespace
}  // namespace sarvello::testing
