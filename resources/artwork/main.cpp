// Regenerates the committed artwork: sarvello-artwork <folder>
// writes background.png and the icon in the sizes a desktop uses.

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "ArtworkPainter.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sarvello-artwork <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool ok = sarvello::artwork::paintBackground().save(folder.filePath("background.png"));
    for (int size : {32, 48, 64, 128, 256})
        ok = sarvello::artwork::paintIcon(size).save(
                 folder.filePath(QStringLiteral("sarvello-%1.png").arg(size))) &&
             ok;
    if (!ok) std::fprintf(stderr, "sarvello-artwork: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
