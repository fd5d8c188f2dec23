// Compares two pictures pixel by pixel and prints how many pixels differ and
// the rectangle around them; exit code 0 when they are identical.
//   gui_image_diff A.png B.png

#include <QImage>
#include <QRect>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s A.png B.png\n", argv[0]);
        return 2;
    }
    // Both pictures get 32 bits a pixel, so that a row can be read as QRgb whatever the file held.
    // The format carries no alpha, so a difference in transparency alone does not count.
    const QImage a = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    if (a.isNull() || b.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", a.isNull() ? argv[1] : argv[2]);
        return 2;
    }
    // The loop below uses the bounds of the first picture for both, so the sizes must be equal by
    // then.
    if (a.size() != b.size()) {
        std::printf("sizes differ: %dx%d against %dx%d\n", a.width(), a.height(), b.width(), b.height());
        return 1;
    }
    long long differing = 0;
    QRect around;
    for (int y = 0; y < a.height(); ++y) {
        const auto* row_a = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* row_b = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (row_a[x] != row_b[x]) {
                ++differing;
                // Uniting with the empty starting rectangle gives the pixel itself; later pixels
                // widen it. Differences at (3,5) and (10,2) print as x 3..10, y 2..5, both ends
                // included.
                around |= QRect(x, y, 1, 1);
            }
    }
    if (differing == 0) {
        std::printf("identical (%dx%d)\n", a.width(), a.height());
        return 0;
    }
    std::printf("%lld pixels differ, within x %d..%d, y %d..%d\n", differing, around.left(), around.right(),
                around.top(), around.bottom());
    return 1;
}
