/*
 * Draws two pictures: a grey station scene and a small coloured icon. The scene is laid out in
 * metres and projected to pixels by one fixed camera. Nothing tests depth, so the order of
 * painting decides what hides what. Each part sets the pen and brush it needs, because it inherits
 * those the part before it left. The finished canvas is reduced to one byte of grey per pixel
 * before the grain is added, which works on those bytes. The icon is drawn apart, flat on a grid
 * of 32 units.
 */
#include "ArtworkPainter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdint>

namespace sarvello::artwork {
namespace {

// A pinhole camera standing on the platform at eye height, looking down the
// line: x to the right, y up, z away from the eye, in metres.
struct Camera {
    // The point where lines along z meet, and the pixels that one metre takes at a distance of one
    // metre. At z = 14 a metre is 700 / 14 = 50 pixels, so (3, -1.7, 14) lands at (550, 335). The
    // distance must stay above zero, which is why no shape here starts nearer than 2 m.
    double cx = 400, cy = 250, f = 700;
    QPointF operator()(double x, double y, double z) const {
        return {cx + f * x / z, cy - f * y / z};
    }
};

// Shared by all parts of the scene; eye.cy is also the horizon, where sky and ground meet.
const Camera eye;

QColor grey(int v, int alpha = 255) {
    return QColor(v, v, v, alpha);
}

// A face of constant x (a wall along the line), of constant y (the ground)
// and of constant z (a face turned to the eye).
QPolygonF wallAlong(double x, double y0, double y1, double z0, double z1) {
    // The corners go round the face, near edge first and far edge back; in another order the sides
    // would cross and the polygon would fill as two triangles.
    return QPolygonF({eye(x, y0, z0), eye(x, y1, z0), eye(x, y1, z1), eye(x, y0, z1)});
}
QPolygonF ground(double y, double x0, double x1, double z0, double z1) {
    return QPolygonF({eye(x0, y, z0), eye(x1, y, z0), eye(x1, y, z1), eye(x0, y, z1)});
}
QRectF facing(double z, double x0, double x1, double y0, double y1) {
    // The upper edge y1 goes with the first corner, because y grows upwards in the scene and
    // downwards in the picture. With x0 < x1 and y0 < y1 the rectangle has a positive size.
    return QRectF(eye(x0, y1, z), eye(x1, y0, z));
}

constexpr double RAIL = -2.25;     // rail level below the eye
constexpr double PLATFORM = -1.7;  // the platform's surface
constexpr double EDGE = 3.0;       // the platform's edge
constexpr double TRACK = 4.6;      // the centre of the train's track
// The train is centred on its track, (3.15 + 6.05) / 2 = 4.6, and its side stands 0.15 beyond the
// platform's edge.
constexpr double TRAIN_LEFT = 3.15, TRAIN_RIGHT = 6.05;
constexpr double TRAIN_BOTTOM = -1.4, TRAIN_TOP = 1.5;
// The length of 156 m holds exactly six cars of 26 m, the step used in paintTrainSide; changing
// one of these alone would leave a car cut short.
constexpr double TRAIN_FRONT = 14.0, TRAIN_END = 170.0;
constexpr double WIRE = 3.05;  // the contact wire's height

void paintSky(QPainter& p) {
    QLinearGradient sky(0, 0, 0, eye.cy);
    sky.setColorAt(0.0, grey(254));
    // The same white down to 0.12 of the height, 30 pixels, gives a flat strip at the top;
    // addGrain leaves it untouched, as it skips values from 250 up.
    sky.setColorAt(0.12, grey(254));
    sky.setColorAt(1.0, grey(196));
    // One pixel more than the horizon, so that no gap can open where the ground begins.
    p.fillRect(QRectF(0, 0, PICTURE_WIDTH, eye.cy + 1), sky);
    // Soft clouds, lighter than the sky around them.
    const struct {
        double x, y, rx, ry;
    } clouds[] = {{150, 150, 120, 22}, {260, 132, 80, 16},  {610, 120, 140, 20},
                  {700, 168, 90, 14},  {420, 178, 110, 12}, {40, 196, 90, 10}};
    for (const auto& c : clouds) {
        QRadialGradient g(QPointF(c.x, c.y), c.rx);
        g.setColorAt(0, grey(252, 170));
        g.setColorAt(1, grey(252, 0));
        p.save();
        // The three steps squash the picture about the cloud's own centre: a point is moved to the
        // origin, scaled in height and moved back. Circle and gradient flatten together, so the
        // fading reaches zero right at the rim. The first cloud is scaled by 22 / 120, which turns
        // a radius of 120 into a half-height of 22.
        p.translate(c.x, c.y);
        p.scale(1.0, c.ry / c.rx);
        p.translate(-c.x, -c.y);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(c.x, c.y), c.rx, c.rx);
        p.restore();
    }
}

void paintLandscape(QPainter& p) {
    QPolygonF hills, trees;
    for (int x = 0; x <= PICTURE_WIDTH; x += 3) {
        // Three waves of unrelated lengths hide the repetition. Their swings of 9, 5 and 2 add up
        // to 16, the constant term, so the hills stand from 0 to 32 pixels high and never dip
        // below the horizon.
        const double h =
            16 + 9 * std::sin(x / 61.0) + 5 * std::sin(x / 23.0 + 1.0) + 2 * std::sin(x / 7.0);
        hills << QPointF(x, eye.cy - h);
        // The absolute value turns the short wave into rounded crowns that meet in sharp dips. The
        // trees stand 2 to 11 pixels high and are painted over the foot of the hills.
        const double t = 5 + 3 * std::fabs(std::sin(x / 6.0)) + 3 * std::sin(x / 29.0 + 2.0);
        trees << QPointF(x, eye.cy - t);
    }
    // Both outlines are closed two pixels below the horizon; the track bed, filled from the
    // horizon down, then covers that rim.
    hills << QPointF(PICTURE_WIDTH, eye.cy + 2) << QPointF(0, eye.cy + 2);
    trees << QPointF(PICTURE_WIDTH, eye.cy + 2) << QPointF(0, eye.cy + 2);
    p.setPen(Qt::NoPen);
    p.setBrush(grey(176));
    p.drawPolygon(hills);
    p.setBrush(grey(122));
    p.drawPolygon(trees);

    // The track bed beyond the platform edge, darker towards the eye.
    QLinearGradient bed(0, eye.cy, 0, PICTURE_HEIGHT);
    bed.setColorAt(0, grey(128));
    bed.setColorAt(1, grey(72));
    p.fillRect(QRectF(0, eye.cy, PICTURE_WIDTH, PICTURE_HEIGHT - eye.cy), bed);
}

void paintTrack(QPainter& p, double centre) {
    p.setPen(Qt::NoPen);
    for (double z = 4.0; z < 220; z += 0.65) {
        const QPolygonF sleeper = ground(RAIL - 0.02, centre - 1.3, centre + 1.3, z, z + 0.26);
        // Sleepers shrink with the square of the distance. This ends the loop near 26 m, where the
        // next one would be under 0.6 pixels high and the rows would blur into the bed.
        if (sleeper.boundingRect().height() < 0.6) break;
        p.setBrush(grey(58));
        p.drawPolygon(sleeper);
    }
    for (double rail : {centre - 0.72, centre + 0.72}) {
        p.setBrush(grey(92));
        // The left face of the rail is the one in view, since both tracks lie to the right of the
        // eye. The bright top follows, so that it covers the upper rim of the darker side.
        p.drawPolygon(wallAlong(rail - 0.035, RAIL - 0.15, RAIL, 3.5, 3000));
        p.setBrush(grey(214));
        p.drawPolygon(ground(RAIL, rail - 0.035, rail + 0.035, 3.5, 3000));
    }
}

void paintStationBuilding(QPainter& p) {
    // The wall stands on the platform's left border, which paintPlatform also puts at -9. Its near
    // end falls outside the picture: at 12 m, x is 400 - 525 = -125.
    const double x = -9.0, z0 = 12.0, z1 = 75.0, top = 3.6;
    p.setPen(Qt::NoPen);
    // Both ends are taken at eye height, which projects to the horizon, so the shading runs level
    // along the wall from near to far.
    QLinearGradient plaster(eye(x, 0, z0), eye(x, 0, z1));
    plaster.setColorAt(0, grey(168));
    plaster.setColorAt(1, grey(196));
    p.setBrush(plaster);
    p.drawPolygon(wallAlong(x, PLATFORM, top, z0, z1));
    // Cornice and plinth.
    p.setBrush(grey(132));
    p.drawPolygon(wallAlong(x, top - 0.25, top, z0, z1));
    p.setBrush(grey(140));
    p.drawPolygon(wallAlong(x, PLATFORM, PLATFORM + 0.5, z0, z1));
    // The roof seen from below its eave: a dark band.
    p.setBrush(grey(88));
    p.drawPolygon(QPolygonF({eye(x, top, z0), eye(x + 0.8, top + 0.3, z0),
                             eye(x + 0.8, top + 0.3, z1), eye(x, top, z1)}));
    // Tall arched windows and doors.
    for (double z = z0 + 2.0; z + 1.4 < z1; z += 4.0) {
        // The openings are counted from 0 and each third one is a door, starting with the second:
        // at z = 18, (18 - 12) / 4 = 1.5 is cut to 1. The half left over by the 2 m offset keeps
        // the count away from rounding at whole numbers.
        const bool door = static_cast<int>((z - z0) / 4.0) % 3 == 1;
        const double y0 = door ? PLATFORM : PLATFORM + 1.0;
        p.setBrush(grey(door ? 52 : 64));
        QPolygonF opening = wallAlong(x, y0, 1.6, z, z + 1.4);
        QPainterPath path;
        path.addPolygon(opening);
        // The arch rises from the upper corners of the opening to a point 0.6 above its middle.
        // Each half bends towards the corner straight above its foot, so the curve leaves the wall
        // upright and arrives level.
        const QPointF a = eye(x, 1.6, z), b = eye(x, 1.6, z + 1.4);
        const QPointF archTop = eye(x, 2.2, z + 0.7);
        path.moveTo(a);
        path.quadTo(QPointF(a.x(), archTop.y()), archTop);
        path.quadTo(QPointF(b.x(), archTop.y()), b);
        path.closeSubpath();
        // The rectangle and the arch share an edge; simplified merges them into one outline, so
        // that no seam shows between them when the edges are smoothed.
        p.drawPath(path.simplified());
        // A light frame around the opening.
        p.setBrush(grey(212));
        p.drawPolygon(wallAlong(x, 1.6, 1.7, z - 0.1, z + 1.5));
    }
}

void paintPlatform(QPainter& p) {
    QLinearGradient concrete(0, eye.cy, 0, PICTURE_HEIGHT);
    concrete.setColorAt(0, grey(168));
    concrete.setColorAt(0.5, grey(136));
    concrete.setColorAt(1, grey(96));
    p.setPen(Qt::NoPen);
    p.setBrush(concrete);
    // The far end at 3000 m lies 700 * 1.7 / 3000 = 0.4 pixels below the horizon, so the surface
    // appears to reach it.
    p.drawPolygon(ground(PLATFORM, -9.0, EDGE, 2.0, 3000));
    // Paving joints across the platform, fading with distance.
    for (double z = 2.0; z < 120; z += 1.5) {
        const QPointF a = eye(-9.0, PLATFORM, z), b = eye(EDGE, PLATFORM, z);
        if (a.y() - eye.cy < 3) break;
        // The opacity follows the height below the horizon, 1190 / z pixels: at 2 m it is capped
        // at 110, at 50 m it is 23.8 * 1.2, cut to 28.
        p.setPen(QPen(grey(84, static_cast<int>(std::min(110.0, (a.y() - eye.cy) * 1.2))), 1));
        p.drawLine(a, b);
    }
    p.setPen(Qt::NoPen);
    // The tactile strip and the white edge line.
    p.setBrush(grey(206));
    p.drawPolygon(ground(PLATFORM, 2.15, 2.5, 2.0, 3000));
    p.setBrush(grey(238));
    p.drawPolygon(ground(PLATFORM, 2.82, EDGE, 2.0, 3000));
}

void paintMasts(QPainter& p) {
    p.setPen(Qt::NoPen);
    for (double z = 24.0; z < 400; z += 55.0) {
        p.setBrush(grey(70));
        p.drawRect(facing(z, 7.3, 7.55, RAIL, 4.9));
        // The brackets thin out with distance but stay at least one pixel wide: 2.5 at 24 m, 1
        // from the second mast on.
        p.setPen(QPen(grey(70), std::max(1.0, 60.0 / z)));
        p.drawLine(eye(7.4, 4.5, z), eye(TRACK - 0.4, 4.5, z));
        p.drawLine(eye(7.4, 3.4, z), eye(TRACK - 0.4, 4.5, z));
        // The pen is taken away again, or the next mast's rectangle would get an outline.
        p.setPen(Qt::NoPen);
    }
}

void paintTrainSide(QPainter& p) {
    p.setPen(Qt::NoPen);
    // Underframe and bogies.
    p.setBrush(grey(38));
    // Reaches below the platform's surface on purpose of the layering: paintPlatform runs later
    // and covers the lower part.
    p.drawPolygon(wallAlong(TRAIN_LEFT + 0.15, RAIL + 0.05, TRAIN_BOTTOM, TRAIN_FRONT, TRAIN_END));
    // The body, silver, lit from above.
    QLinearGradient body(0, eye(TRAIN_LEFT, TRAIN_TOP, 20).y(), 0,
                         eye(TRAIN_LEFT, TRAIN_BOTTOM, 20).y());
    body.setColorAt(0, grey(226));
    body.setColorAt(1, grey(176));
    p.setBrush(body);
    p.drawPolygon(wallAlong(TRAIN_LEFT, TRAIN_BOTTOM, TRAIN_TOP, TRAIN_FRONT, TRAIN_END));
    // The roof's curve above the side.
    p.setBrush(grey(150));
    p.drawPolygon(QPolygonF({eye(TRAIN_LEFT, TRAIN_TOP, TRAIN_FRONT + 0.3),
                             eye(TRAIN_LEFT + 0.35, TRAIN_TOP + 0.28, TRAIN_FRONT + 0.6),
                             eye(TRAIN_LEFT + 0.35, TRAIN_TOP + 0.28, TRAIN_END),
                             eye(TRAIN_LEFT, TRAIN_TOP, TRAIN_END)}));
    // The livery band.
    p.setBrush(grey(84));
    p.drawPolygon(wallAlong(TRAIN_LEFT - 0.01, -0.85, -0.62, TRAIN_FRONT, TRAIN_END));

    // Doors and windows are given in metres from the start of each car and must not overlap. The
    // first door takes 4.2 to 5.6, between windows that end at 3.8 and begin at 6.2; the last
    // window ends at 24.6, inside the 26 m.
    const double carLength = 26.0;
    for (double car = TRAIN_FRONT; car < TRAIN_END; car += carLength) {
        for (double door : {4.2, 19.0}) {
            p.setBrush(grey(128));
            p.drawPolygon(wallAlong(TRAIN_LEFT - 0.01, TRAIN_BOTTOM + 0.05, 1.15, car + door,
                                    car + door + 1.4));
            // Two panes in a leaf 1.4 wide, with 0.12 left at either side and 0.16 between them.
            // They are painted after the door, which would otherwise cover them.
            p.setBrush(grey(46));
            p.drawPolygon(
                wallAlong(TRAIN_LEFT - 0.02, -0.1, 0.95, car + door + 0.12, car + door + 0.62));
            p.drawPolygon(
                wallAlong(TRAIN_LEFT - 0.02, -0.1, 0.95, car + door + 0.78, car + door + 1.28));
        }
        for (auto [from, to] :
             {std::pair{1.3, 3.8}, {6.2, 9.4}, {10.0, 13.2}, {13.8, 17.0}, {21.0, 24.6}}) {
            // The gradient is measured anew at each window's near edge, because the projected
            // height shrinks along the train; one gradient for all would leave the far windows in
            // a single tone.
            QLinearGradient glass(0, eye(TRAIN_LEFT, 0.9, car + from).y(), 0,
                                  eye(TRAIN_LEFT, -0.2, car + from).y());
            glass.setColorAt(0, grey(96));
            glass.setColorAt(0.35, grey(40));
            glass.setColorAt(1, grey(56));
            p.setBrush(glass);
            p.drawPolygon(wallAlong(TRAIN_LEFT - 0.02, -0.2, 0.9, car + from, car + to));
        }
        // The gangway between two cars.
        if (car > TRAIN_FRONT) {
            // Half a metre centred on the joint, from 39.75 to 40.25 for the second car. It covers
            // the end of the car before, already painted; the first car has none, as the front
            // stands there.
            p.setBrush(grey(60));
            p.drawPolygon(
                wallAlong(TRAIN_LEFT - 0.02, TRAIN_BOTTOM, TRAIN_TOP, car - 0.25, car + 0.25));
        }
    }
}

void paintTrainFront(QPainter& p) {
    // At 14 m a metre is 50 pixels, so the front spans 557.5 to 702.5 across and 162.5 to 320
    // down. The offsets in plain pixels further on are matched to this size: moving TRAIN_FRONT
    // would scale the front but not them.
    const QRectF front =
        facing(TRAIN_FRONT, TRAIN_LEFT, TRAIN_RIGHT, TRAIN_BOTTOM, TRAIN_TOP + 0.25);
    QPainterPath nose;
    nose.addRoundedRect(front, 24, 14);
    QLinearGradient paint(front.topLeft(), front.bottomRight());
    paint.setColorAt(0, grey(236));
    paint.setColorAt(1, grey(188));
    p.setPen(QPen(grey(120), 1));
    p.setBrush(paint);
    p.drawPath(nose);
    p.setPen(Qt::NoPen);

    // The windscreen, slightly narrower at the top, with a sky reflection.
    const QPointF tl = eye(TRAIN_LEFT + 0.3, 1.45, TRAIN_FRONT),
                  tr = eye(TRAIN_RIGHT - 0.3, 1.45, TRAIN_FRONT);
    const QPointF bl = eye(TRAIN_LEFT + 0.12, 0.1, TRAIN_FRONT),
                  br = eye(TRAIN_RIGHT - 0.12, 0.1, TRAIN_FRONT);
    QPainterPath screen;
    screen.moveTo(bl);
    // The upper corners are rounded by stopping 6 pixels short of the corner and curving to 8
    // pixels past it, with the corner itself as the control point.
    screen.lineTo(QPointF(tl.x(), tl.y() + 6));
    screen.quadTo(tl, QPointF(tl.x() + 8, tl.y()));
    screen.lineTo(QPointF(tr.x() - 8, tr.y()));
    screen.quadTo(tr, QPointF(tr.x(), tr.y() + 6));
    screen.lineTo(br);
    screen.closeSubpath();
    QLinearGradient glass(tl, bl);
    glass.setColorAt(0, grey(34));
    glass.setColorAt(1, grey(70));
    p.setBrush(glass);
    p.drawPath(screen);
    p.save();
    // The slanted band starts 2 pixels left of the windscreen at the bottom, so it is clipped to
    // the glass. The restore lifts the clip again, which would otherwise cut off all that is
    // painted after it.
    p.setClipPath(screen);
    p.setBrush(grey(255, 38));
    p.drawPolygon(QPolygonF({QPointF(tl.x() + 30, tl.y()), QPointF(tl.x() + 62, tl.y()),
                             QPointF(bl.x() + 30, bl.y()), QPointF(bl.x() - 2, bl.y())}));
    p.restore();
    // The destination display.
    const QRectF display(QPointF(tl.x() + 26, tl.y() + 4), QSizeF(tr.x() - tl.x() - 52, 11));
    p.setBrush(grey(14));
    p.drawRect(display);
    QFont small("DejaVu Sans", 6, QFont::Bold);
    // The size in pixels replaces the point size given above, so the word fits its 11 pixel strip
    // whatever the resolution of the device.
    small.setPixelSize(8);
    p.setFont(small);
    p.setPen(grey(236));
    p.drawText(display, Qt::AlignCenter, QStringLiteral("REGIONALE"));
    // Wipers.
    p.setPen(QPen(grey(20), 1.4));
    p.drawLine(QPointF(bl.x() + 28, bl.y() - 2), QPointF(bl.x() + 52, bl.y() - 30));
    p.drawLine(QPointF(br.x() - 40, br.y() - 2), QPointF(br.x() - 16, br.y() - 30));
    p.setPen(Qt::NoPen);

    // Livery band, bumper and coupler.
    p.setBrush(grey(84));
    p.drawRect(facing(TRAIN_FRONT, TRAIN_LEFT + 0.02, TRAIN_RIGHT - 0.02, -0.85, -0.62));
    p.setBrush(grey(62));
    p.drawRoundedRect(
        facing(TRAIN_FRONT, TRAIN_LEFT + 0.2, TRAIN_RIGHT - 0.2, TRAIN_BOTTOM, TRAIN_BOTTOM + 0.32),
        3, 3);
    p.setBrush(grey(30));
    p.drawRect(facing(TRAIN_FRONT, TRAIN_LEFT + 1.25, TRAIN_LEFT + 1.65, TRAIN_BOTTOM - 0.1,
                      TRAIN_BOTTOM + 0.25));

    // Headlights, lit, with their glow.
    for (double x : {TRAIN_LEFT + 0.45, TRAIN_RIGHT - 0.45}) {
        const QPointF c = eye(x, -0.3, TRAIN_FRONT);
        // The glow fades to nothing at 30 pixels, the radius of the ellipse, so it has no visible
        // rim. The lamp is painted over it and keeps its sharp edge.
        QRadialGradient glow(c, 30);
        glow.setColorAt(0, grey(255, 220));
        glow.setColorAt(0.3, grey(255, 90));
        glow.setColorAt(1, grey(255, 0));
        p.setBrush(glow);
        p.drawEllipse(c, 30, 30);
        p.setBrush(grey(255));
        p.drawRoundedRect(QRectF(c.x() - 8, c.y() - 4, 16, 8), 3, 3);
    }
    // Tail-light markers, dark while the train heads this way.
    for (double x : {TRAIN_LEFT + 0.35, TRAIN_RIGHT - 0.35}) {
        const QPointF c = eye(x, 1.72, TRAIN_FRONT);
        p.setBrush(grey(90));
        p.drawEllipse(c, 3, 3);
    }
}

void paintPantographAndWires(QPainter& p) {
    // The collector stands on the top of the roof's curve, 0.28 above the side, and its head
    // reaches up to WIRE; a change of either height moves the arms with it.
    const double z = 19.0, roof = TRAIN_TOP + 0.28;
    p.setPen(QPen(grey(44), 2));
    const QPointF base1 = eye(TRACK - 0.5, roof, z), base2 = eye(TRACK + 0.5, roof, z);
    const QPointF knee = eye(TRACK + 0.1, roof + 0.7, z + 0.8);
    const QPointF head = eye(TRACK, WIRE, z + 0.2);
    p.drawLine(base1, knee);
    p.drawLine(base2, knee);
    p.drawLine(knee, head);
    p.setPen(QPen(grey(44), 3));
    p.drawLine(eye(TRACK - 0.8, WIRE - 0.02, z + 0.2), eye(TRACK + 0.8, WIRE - 0.02, z + 0.2));
    p.setBrush(grey(60));
    p.setPen(Qt::NoPen);
    // The two corners are the lower left and the upper right, which give a negative height;
    // normalized swaps the edges into a proper rectangle.
    p.drawRect(QRectF(base1, eye(TRACK + 0.5, roof + 0.15, z)).normalized());

    // Contact wire, messenger wire and droppers.
    p.setPen(QPen(grey(52), 1.2));
    // At 2 m the wire lies far above the picture, so it enters from the border and runs on to the
    // vanishing point.
    p.drawLine(eye(TRACK, WIRE, 2.0), eye(TRACK, WIRE, 3000));
    p.setPen(QPen(grey(70), 1.0));
    p.drawLine(eye(TRACK, WIRE + 1.1, 2.2), eye(TRACK, WIRE + 1.1, 3000));
    for (double d = 4.0; d < 120; d += 6.0) {
        p.setPen(QPen(grey(80, 160), 0.8));
        p.drawLine(eye(TRACK, WIRE, d), eye(TRACK, WIRE + 1.1, d));
    }
}

void paintPerson(QPainter& p, double x, double z, int tone, bool suitcase) {
    p.setPen(Qt::NoPen);
    p.setBrush(grey(tone));
    const double foot = PLATFORM;
    const QPointF head = eye(x, foot + 1.62, z);
    // A head radius of 0.11 m in pixels, 2.3 at 34 m. The 700 is the camera's f written out: the
    // two have to be changed together.
    const double r = 700 * 0.11 / z;
    p.drawEllipse(head, r, r * 1.15);
    QPainterPath body;
    body.moveTo(eye(x - 0.23, foot + 1.42, z));
    body.lineTo(eye(x + 0.23, foot + 1.42, z));
    // Shoulders, hips and feet form one outline, with a notch up to 0.7 that parts the legs. A
    // single path keeps the figure free of seams.
    body.lineTo(eye(x + 0.18, foot + 0.8, z));
    body.lineTo(eye(x + 0.14, foot, z));
    body.lineTo(eye(x + 0.02, foot, z));
    body.lineTo(eye(x, foot + 0.7, z));
    body.lineTo(eye(x - 0.02, foot, z));
    body.lineTo(eye(x - 0.14, foot, z));
    body.lineTo(eye(x - 0.18, foot + 0.8, z));
    body.closeSubpath();
    p.drawPath(body);
    if (suitcase) p.drawRect(facing(z, x + 0.26, x + 0.62, foot + 0.02, foot + 0.55));
}

void paintLampPosts(QPainter& p) {
    for (double z = 12.5; z < 140; z += 18.0) {
        p.setPen(Qt::NoPen);
        p.setBrush(grey(48));
        // Post, base and head are all centred near x = 1.2, clear of the tactile strip that begins
        // at 2.15.
        p.drawRect(facing(z, 1.15, 1.27, PLATFORM, 3.0));
        p.drawRect(facing(z, 1.05, 1.37, PLATFORM, PLATFORM + 0.25));
        // The lamp's head and its lit underside.
        p.drawRect(facing(z, 0.75, 1.65, 3.0, 3.18));
        p.setBrush(grey(245));
        p.drawRect(facing(z, 0.82, 1.58, 2.96, 3.0));
    }
}

void paintStationSign(QPainter& p) {
    const double z = 10.5;
    p.setPen(QPen(grey(40), 2));
    for (double x : {-2.6, -0.8}) p.drawLine(eye(x, 2.35, z), eye(x, 3.6, z));
    // At 10.5 m the board is about 173 by 42 pixels, which leaves room for lettering of 22 pixels
    // inside the inner frame, 3 pixels from the border.
    const QRectF board = facing(z, -3.0, -0.4, 1.72, 2.35);
    p.setPen(Qt::NoPen);
    p.setBrush(grey(46));
    p.drawRoundedRect(board, 3, 3);
    p.setPen(QPen(grey(232), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(board.adjusted(3, 3, -3, -3), 2, 2);
    QFont name("DejaVu Sans", 12, QFont::Bold);
    name.setPixelSize(22);
    p.setFont(name);
    p.setPen(grey(246));
    p.drawText(board, Qt::AlignCenter, QStringLiteral("Belvana"));
}

void paintCaption(QPainter& p) {
    // Shade the lower left so that the white lettering reads well. The
    // lettering stays clear of the bottom, where the window shows its
    // caption band and progress bar.
    QRadialGradient shade(QPointF(0, PICTURE_HEIGHT), 430);
    shade.setColorAt(0, grey(0, 150));
    shade.setColorAt(0.6, grey(0, 70));
    shade.setColorAt(1, grey(0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRect(QRectF(0, 300, PICTURE_WIDTH, PICTURE_HEIGHT - 300));

    QFont title("DejaVu Sans", 30, QFont::Bold);
    title.setPixelSize(50);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    QFont subtitle("DejaVu Sans", 11);
    subtitle.setPixelSize(17);
    const struct {
        // Refers to the two fonts above, which live until the loop is done.
        const QFont& font;
        QPointF at;
        QString text;
    } lines[] = {
        {title, {30, 414}, QStringLiteral("Sarvello")},
        {subtitle, {33, 444}, QStringLiteral("Estrazione Comunicazione Comvex da Vimo")},
    };
    for (const auto& line : lines) {
        p.setFont(line.font);
        // The shadow goes first, 2 pixels down and to the right, so that the white text covers it
        // except at the rim. The positions are baselines, and the rule drawn last at 425 passes
        // between those at 414 and 444.
        p.setPen(grey(0, 130));
        p.drawText(line.at + QPointF(2, 2), line.text);
        p.setPen(grey(255));
        p.drawText(line.at, line.text);
    }
    p.setPen(QPen(grey(255), 2));
    p.drawLine(QPointF(33, 425), QPointF(263, 425));
}

// A light, fixed grain, as film would leave; the white sky stays clean.
void addGrain(QImage& image) {
    // A fixed seed gives the same grain at each run. It must not be zero: the shifts below would
    // then yield zero for ever.
    std::uint32_t state = 0x2545F491u;
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // The state advances even for pixels that are skipped, so the grain of a pixel depends
            // on its place alone and not on how many white ones came before.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            if (row[x] >= 250) continue;
            // Adds -3 to 3: a remainder of 6 turns 200 into 203, a remainder of 0 into 197. The
            // limit of 249 keeps the grain from lifting a grey pixel into the range held to be
            // white.
            const int v = row[x] + static_cast<int>(state % 7) - 3;
            row[x] = static_cast<uchar>(std::clamp(v, 0, 249));
        }
    }
}

}  // namespace

QImage paintBackground() {
    QImage canvas(PICTURE_WIDTH, PICTURE_HEIGHT, QImage::Format_RGB32);
    // A new image holds arbitrary bytes, so it is filled before anything is blended onto it.
    canvas.fill(QColor(254, 254, 254));
    {
        // The inner block ends the painter before the canvas is read and converted.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        paintSky(p);
        paintLandscape(p);
        paintTrack(p, TRACK + 4.6);
        paintTrack(p, TRACK);
        paintStationBuilding(p);
        // The masts come before the train, which hides the nearest one: at 24 m it stands at x =
        // 613, behind the front.
        paintMasts(p);
        paintTrainSide(p);
        paintTrainFront(p);
        // The platform hides what lies beyond its edge and below its surface.
        paintPlatform(p);
        paintPerson(p, -2.2, 34, 70, true);
        paintPerson(p, -0.6, 52, 84, false);
        paintPerson(p, -4.0, 24, 58, false);
        paintPantographAndWires(p);
        paintLampPosts(p);
        paintStationSign(p);
        paintCaption(p);
    }
    // addGrain treats each byte of a row as one pixel, which holds for this format and not for the
    // canvas with its four bytes.
    QImage picture = canvas.convertToFormat(QImage::Format_Grayscale8);
    addGrain(picture);
    picture.scanLine(0)[0] = 254;  // the fill colour around the picture
    return picture;
}

QImage paintIcon(int size) {
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // All that follows is in units of a 32 by 32 grid; for a size of 64 each unit is 2 pixels,
    // line widths included.
    p.scale(size / 32.0, size / 32.0);

    // The tile, in the blue of the status band.
    QLinearGradient tile(0, 1, 0, 31);
    tile.setColorAt(0, QColor(48, 92, 214));
    tile.setColorAt(1, QColor(0, 0, 150));
    p.setPen(QPen(QColor(0, 0, 96), 1));
    p.setBrush(tile);
    // The outline is 1 unit wide and centred on the edge, so the tile reaches from 1 to 31 and
    // leaves a unit of clear margin.
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);

    // Rails running towards the viewer.
    p.setPen(QPen(QColor(200, 210, 235), 1.6, Qt::SolidLine, Qt::RoundCap));
    // The upper ends at 24 lie under the train, whose body is painted next and reaches down to 25,
    // so the rails seem to come out from beneath it.
    p.drawLine(QPointF(13.2, 24), QPointF(8.5, 30));
    p.drawLine(QPointF(18.8, 24), QPointF(23.5, 30));

    // The train's front.
    QPainterPath nose;
    nose.moveTo(8, 25);
    nose.lineTo(8, 11);
    // The two curves mirror each other about x = 16: 8 and 24, 10.5 and 21.5. A change on one side
    // needs its counterpart on the other, here and in the windscreen.
    nose.cubicTo(8, 6.2, 10.5, 5, 16, 5);
    nose.cubicTo(21.5, 5, 24, 6.2, 24, 11);
    nose.lineTo(24, 25);
    nose.closeSubpath();
    QLinearGradient body(8, 5, 24, 25);
    body.setColorAt(0, QColor(255, 255, 255));
    body.setColorAt(1, QColor(206, 212, 224));
    p.setPen(QPen(QColor(20, 24, 60), 0.8));
    p.setBrush(body);
    p.drawPath(nose);

    QPainterPath screen;
    screen.moveTo(10, 15.5);
    screen.lineTo(10, 11.2);
    screen.cubicTo(10, 8.4, 12, 7.6, 16, 7.6);
    screen.cubicTo(20, 7.6, 22, 8.4, 22, 11.2);
    screen.lineTo(22, 15.5);
    screen.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 40, 70));
    p.drawPath(screen);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawPolygon(
        QPolygonF({QPointF(12.5, 8.3), QPointF(15, 7.8), QPointF(12.5, 15.5), QPointF(10, 15.5)}));

    // Livery stripe, headlights and bumper.
    p.setBrush(QColor(226, 48, 40));
    p.drawRect(QRectF(8.4, 17.2, 15.2, 1.8));
    p.setBrush(QColor(255, 214, 90));
    p.drawEllipse(QPointF(11.3, 21.4), 1.45, 1.45);
    p.drawEllipse(QPointF(20.7, 21.4), 1.45, 1.45);
    p.setBrush(QColor(40, 44, 64));
    p.drawRoundedRect(QRectF(9, 23.6, 14, 1.9), 0.8, 0.8);
    return icon;
}

}  // namespace sarvello::artwork
