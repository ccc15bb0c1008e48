/*
 * Checks how a theme setting is read from and written to stored text, how colours and palettes are
 * blended, and what the dark and light palettes and page backgrounds contain. The slots ending in
 * _data fill a table, and Qt Test runs the slot of the matching name once per row. forEachRole()
 * walks the group and role pairs for the palette tests, and solidPalette() builds one-colour
 * palettes whose blend or fallback is easy to predict. The slots share no state, so their order
 * does not matter.
 */
#include "app/theme.h"

#include <QApplication>
#include <QTest>

using orvane::ThemeSetting;

namespace {

constexpr QPalette::ColorGroup Groups[] = {QPalette::Active, QPalette::Inactive,
                                           QPalette::Disabled};

// Calls f for each pair of group and role. NoRole lies inside the range below NColorRoles but
// names no colour, so it is skipped.
template <typename F> void forEachRole(F f) {
    for (const auto group : Groups) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            if (role != QPalette::NoRole) {
                f(group, static_cast<QPalette::ColorRole>(role));
            }
        }
    }
}

// setColor() also marks the role as set, so nothing in the result is left to be filled in from
// another palette.
QPalette solidPalette(const QColor& c) {
    QPalette p;
    forEachRole([&](QPalette::ColorGroup g, QPalette::ColorRole r) { p.setColor(g, r, c); });
    return p;
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void themeFromStoredText_data();
    void themeFromStoredText();
    void storedTextRoundTrips();

    void blendIsExactAtBothEnds_data();
    void blendIsExactAtBothEnds();
    void blendMixesEveryChannel();
    void blendPalettesCoversEveryGroupAndRole();

    void palettesHaveTheirLightness();
    void palettesSetEveryRole();
    void pageBackgrounds();
};

void TestTheme::themeFromStoredText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<ThemeSetting>("expected");
    QTest::newRow("light") << QStringLiteral("light") << ThemeSetting::light;
    QTest::newRow("system") << QStringLiteral("system") << ThemeSetting::system;
    QTest::newRow("dark") << QStringLiteral("dark") << ThemeSetting::dark;
    // Matching is exact: a different case, a space at either end or an unknown word gives dark
    // rather than an error.
    QTest::newRow("capital first letter is dark") << QStringLiteral("Light") << ThemeSetting::dark;
    QTest::newRow("all capitals is dark") << QStringLiteral("SYSTEM") << ThemeSetting::dark;
    QTest::newRow("empty is dark") << QString() << ThemeSetting::dark;
    QTest::newRow("trailing space is dark") << QStringLiteral("System ") << ThemeSetting::dark;
    QTest::newRow("leading space is dark") << QStringLiteral(" light") << ThemeSetting::dark;
    QTest::newRow("other word is dark") << QStringLiteral("auto") << ThemeSetting::dark;
}

void TestTheme::themeFromStoredText() {
    QFETCH(QString, text);
    QTEST(orvane::tmFromString(text), "expected");
}

void TestTheme::storedTextRoundTrips() {
    QCOMPARE(orvane::toStoredString(ThemeSetting::dark), QStringLiteral("dark"));
    QCOMPARE(orvane::toStoredString(ThemeSetting::light), QStringLiteral("light"));
    QCOMPARE(orvane::toStoredString(ThemeSetting::system), QStringLiteral("system"));
    // Writing and reading must agree, or a stored light setting would come back as dark.
    for (const auto mode : {ThemeSetting::dark, ThemeSetting::light, ThemeSetting::system}) {
        QCOMPARE(orvane::tmFromString(orvane::toStoredString(mode)), mode);
    }
}

void TestTheme::blendIsExactAtBothEnds_data() {
    QTest::addColumn<QColor>("from");
    QTest::addColumn<QColor>("to");
    QTest::newRow("page backgrounds")
        << orvane::pageBackground(true) << orvane::pageBackground(false);
    QTest::newRow("translucent to opaque") << QColor(255, 255, 255, 0x1F) << QColor(0, 0, 0);
    QTest::newRow("odd channels") << QColor(1, 254, 127, 3) << QColor(200, 7, 128, 251);
}

void TestTheme::blendIsExactAtBothEnds() {
    QFETCH(QColor, from);
    QFETCH(QColor, to);
    // rgba64() holds 16 bits per channel, alpha included, so a rounding error too small to show in
    // 8 bits still fails.
    QCOMPARE(orvane::blend(from, to, 0.0).rgba64(), from.rgba64());
    QCOMPARE(orvane::blend(from, to, 1.0).rgba64(), to.rgba64());
    // Easing curves may overshoot a little; the result stays at the ends.
    QCOMPARE(orvane::blend(from, to, -0.1).rgba64(), from.rgba64());
    QCOMPARE(orvane::blend(from, to, 1.1).rgba64(), to.rgba64());
}

void TestTheme::blendMixesEveryChannel() {
    // Halfway, red goes from 0 to 200 and blue from 200 to 0, so both give 100, while green stays
    // at 100. Alpha is 127.5, so the check allows one step either way of 128.
    const QColor mid = orvane::blend(QColor(0, 100, 200, 0), QColor(200, 100, 0, 255), 0.5);
    QCOMPARE(mid.red(), 100);
    QCOMPARE(mid.green(), 100);
    QCOMPARE(mid.blue(), 100);
    QVERIFY(qAbs(mid.alpha() - 128) <= 1);

    // A quarter of 255 is 63.75; with the two colours swapped it would be about 191.
    const QColor quarter = orvane::blend(QColor(0, 0, 0), QColor(255, 255, 255), 0.25);
    QVERIFY(qAbs(quarter.red() - 64) <= 1);
}

void TestTheme::blendPalettesCoversEveryGroupAndRole() {
    const QPalette black = solidPalette(Qt::black);
    const QPalette white = solidPalette(Qt::white);

    const QPalette mid = orvane::blendPalettes(black, white, 0.5);
    // Black to white at 0.5 is 127.5 in each role, so a role that blendPalettes() leaves out shows
    // up here unless its colour happens to be mid grey.
    forEachRole([&](QPalette::ColorGroup g, QPalette::ColorRole r) {
        QVERIFY2(qAbs(mid.color(g, r).red() - 128) <= 1,
                 qPrintable(QStringLiteral("group %1 role %2").arg(g).arg(r)));
    });

    const QPalette dark = orvane::fusionPalette(true);
    const QPalette light = orvane::fusionPalette(false);
    const QPalette start = orvane::blendPalettes(dark, light, 0.0);
    const QPalette end = orvane::blendPalettes(dark, light, 1.0);
    forEachRole([&](QPalette::ColorGroup g, QPalette::ColorRole r) {
        QCOMPARE(start.color(g, r).rgba64(), dark.color(g, r).rgba64());
        QCOMPARE(end.color(g, r).rgba64(), light.color(g, r).rgba64());
    });
}

void TestTheme::palettesHaveTheirLightness() {
    const QPalette dark = orvane::fusionPalette(true);
    const QPalette light = orvane::fusionPalette(false);

    QCOMPARE(dark.color(QPalette::Window), QColor(50, 50, 50));
    QCOMPARE(dark.color(QPalette::WindowText), QColor(240, 240, 240));

    // surfaces[i] is read against texts[i], so both arrays need the same length and order.
    const QPalette::ColorRole surfaces[] = {QPalette::Window, QPalette::Base, QPalette::Button,
                                            QPalette::ToolTipBase};
    const QPalette::ColorRole texts[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                         QPalette::ToolTipText};
    // Disabled is left out of these limits and has its own check below, because its text lies
    // between the surface and the active text.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        for (std::size_t i = 0; i < std::size(surfaces); ++i) {
            const int darkSurface = dark.color(group, surfaces[i]).lightness();
            const int darkText = dark.color(group, texts[i]).lightness();
            const int lightSurface = light.color(group, surfaces[i]).lightness();
            const int lightText = light.color(group, texts[i]).lightness();
            QVERIFY(darkSurface < 100);
            QVERIFY(darkText > 200);
            QVERIFY(lightSurface > 200);
            QVERIFY(lightText < 50);
        }
    }
    // Disabled text still stands apart from its surface, more faintly.
    const int disabledText = dark.color(QPalette::Disabled, QPalette::Text).lightness();
    QVERIFY(disabledText > dark.color(QPalette::Disabled, QPalette::Base).lightness());
    QVERIFY(disabledText < dark.color(QPalette::Active, QPalette::Text).lightness());
}

void TestTheme::palettesSetEveryRole() {
    // Installed on a widget, a palette role that is not set would show the platform's colour.
    const QPalette magenta = solidPalette(Qt::magenta);
    for (const bool darkTheme : {true, false}) {
        const QPalette p = orvane::fusionPalette(darkTheme);
        // resolve() keeps the roles that p has set and takes the others from magenta, so a role
        // that fusionPalette() leaves unset comes back magenta here and differs from p.
        const QPalette resolved = p.resolve(magenta);
        forEachRole([&](QPalette::ColorGroup g, QPalette::ColorRole r) {
            QCOMPARE(resolved.color(g, r), p.color(g, r));
        });
    }
}

void TestTheme::pageBackgrounds() {
    // rgba() is laid out as 0xAARRGGBB, so the leading FF also checks that both backgrounds are
    // opaque.
    QCOMPARE(orvane::pageBackground(true).rgba(), 0xFF1A1A1Au);
    QCOMPARE(orvane::pageBackground(false).rgba(), 0xFFF2F2F7u);
}

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
