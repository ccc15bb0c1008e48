#include "engine/key_labels.h"

#include <QtTest>

#include <optional>
#include <string>

namespace keys = orvane::keys;

class TestKeyLabels : public QObject {
    Q_OBJECT

private slots:
    void classification_data();
    void classification();
};

void TestKeyLabels::classification_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("isOperator");
    QTest::addColumn<int>("memoryIndex"); // -1: not a memory key

    for (const std::string_view label : keys::All) {
        const QString text = QString::fromUtf8(label.data(), qsizetype(label.size()));
        const bool op = label == keys::Add || label == keys::Subtract || label == keys::Multiply ||
                        label == keys::Divide;
        const int memory = label.size() == 2 && label[0] == 'M' ? label[1] - '1' : -1;
        QTest::newRow(qPrintable(text)) << text << op << memory;
    }
    // Look-alikes that the keyboard or a careless caller might send.
    for (const char* label : {"-", "*", "/", "x", "m1", "M0", "M7", "M1 ", "", "++"}) {
        QTest::newRow(label[0] != '\0' ? label : "empty")
            << QString::fromLatin1(label) << false << -1;
    }
}

void TestKeyLabels::classification() {
    QFETCH(QString, label);
    QFETCH(bool, isOperator);
    QFETCH(int, memoryIndex);

    const std::string utf8 = label.toStdString();
    QCOMPARE(keys::isOperator(utf8), isOperator);
    const std::optional<std::size_t> index = keys::memoryIndex(utf8);
    QCOMPARE(index ? int(*index) : -1, memoryIndex);
}

QTEST_GUILESS_MAIN(TestKeyLabels)
#include "test_key_labels.moc"
