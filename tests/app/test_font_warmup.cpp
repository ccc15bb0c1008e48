#include "app/font_warmup.h"
#include "display/drawn_text.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QtTest>

using namespace orvane;

namespace {

const QString Digits = QStringLiteral("0123456789.e-+,");

// What a font is drawn with: its family as the toolkit settled on it, and its measures.
struct Drawn {
    QString family;
    qreal advance;
    qreal height;
    bool operator==(const Drawn&) const = default;
};

Drawn drawn(const QFont& font) {
    const QFontMetricsF metrics(font);
    return {QFontInfo(font).family(), metrics.horizontalAdvance(Digits), metrics.height()};
}

} // namespace

class TestFontWarmup : public QObject {
    Q_OBJECT

private slots:
    void namedFamiliesDrawAsTheGenericNamesDo();
};

void TestFontWarmup::namedFamiliesDrawAsTheGenericNamesDo() {
    // The families found for the generic names are the ones the toolkit settles on for those
    // names, so that naming them changes no pixel: only how the toolkit finds them.
    const bool genericDefault = QApplication::font().families() == QStringList{"Sans Serif"};
    const Drawn labelsBefore = drawn(QApplication::font());
    const Drawn valuesBefore = drawn(detail::rowFont(RowFont::Value));

    FontWarmup fonts;
    const FontWarmup::Families found = fonts.families();
    if (found.sansSerif.empty() && found.monospace.empty()) {
        QSKIP("fonts are not found through fontconfig here");
    }
    QCOMPARE(QString::fromStdString(found.sansSerif), QFontInfo(QFont("Sans Serif")).family());
    QFont monospace("monospace");
    monospace.setStyleHint(QFont::Monospace);
    QCOMPARE(QString::fromStdString(found.monospace), QFontInfo(monospace).family());

    fonts.applicationReady();
    QCOMPARE(detail::rowFont(RowFont::Value).families().first(),
             QString::fromStdString(found.monospace));
    QCOMPARE(drawn(detail::rowFont(RowFont::Value)), valuesBefore);
    if (genericDefault) {
        QCOMPARE(QApplication::font().families().first(), QString::fromStdString(found.sansSerif));
    }
    QCOMPARE(drawn(QApplication::font()), labelsBefore);
    fonts.join();
}

QTEST_MAIN(TestFontWarmup)
#include "test_font_warmup.moc"
