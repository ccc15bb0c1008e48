// The kept stack's file: its text round-trips every value exactly, damaged or hostile files are
// set aside without harm, and a save lands whole or not at all (full disk, read-only folder,
// SIGKILL).

#include "app/stack_keeper.h"
#include "app/state_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace orvane;
using namespace orvane::detail;

namespace {

using L = std::numeric_limits<double>;

// Level 1 first.
ValueStack stackOf(const std::vector<double>& levels) {
    ValueStack s;
    // Pushing starts from the last element, so {1.5, 2, 3} is pushed as 3, 2, 1.5 and ends with
    // 1.5 on top, the order in which iterating the stack gives the values back.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        s.push(*it);
    }
    return s;
}

// Bit patterns, every NaN as one: its payload is not kept.
QList<quint64> bitsOf(const ValueStack& s) {
    QList<quint64> out;
    for (const Number held : s) {
        const double v = held.binaryValue();
        // Comparing bits tells -0 from 0, which == would not, and the one fixed pattern lets NaN
        // match NaN, which == would also miss.
        out << (v != v ? 0x7ff8000000000000ULL : std::bit_cast<quint64>(v));
    }
    return out;
}

quint64 bitsOf(const std::optional<Number>& n) {
    // An empty optional has to stay empty here, because only a held Number can be asked for its
    // binary value.
    const std::optional<double> v = n ? std::optional(n->binaryValue()) : std::nullopt;
    return !v ? 1 : (*v != *v ? 0x7ff8000000000000ULL : std::bit_cast<quint64>(*v));
}

// Values are compared as doubles, so this suits states of the binary model; decimal states go
// through exactTexts(). A QCOMPARE that fails in here records the failure and leaves only this
// helper, so the calling test runs on.
void compareStates(const EngineState& a, const EngineState& b) {
    QCOMPARE(bitsOf(a.stack), bitsOf(b.stack));
    QCOMPARE(bitsOf(a.lastX), bitsOf(b.lastX));
    for (std::size_t i = 0; i < a.memory.size(); ++i) {
        QCOMPARE(bitsOf(a.memory[i]), bitsOf(b.memory[i]));
    }
    // A difference in length returns here, which keeps b.history[i] within range in the loop
    // below.
    QCOMPARE(a.history.size(), b.history.size());
    for (std::size_t i = 0; i < a.history.size(); ++i) {
        QCOMPARE(bitsOf(a.history[i]), bitsOf(b.history[i]));
    }
}

// The values whose text is easiest to get wrong: both zeros, NaN and the infinities, the ends of
// the normal and denormal ranges, and fractions such as 1.0 / 3 that need all their digits. The
// last literal lies halfway between two doubles and is stored as 9007199254740992.
const std::vector<double> EveryKind = {
    0.0,      -0.0,      L::quiet_NaN(), -L::quiet_NaN(),   L::infinity(),    -L::infinity(),
    L::max(), -L::max(), L::min(),       L::denorm_min(),   -L::denorm_min(), 0.1,
    1.0 / 3,  1e300,     -123456789.125, 9007199254740993.0};

// The state as the exact texts of its model, for states whose values are not all doubles: a
// decimal value is marked "d", and the texts name -0, NaN and the infinities.
QString exactTexts(const EngineState& s) {
    const auto text = [](const std::optional<Number>& n) {
        if (!n) {
            return QStringLiteral("none");
        }
        char out[number::TextCapacity];
        // writeExact() returns the end of what it wrote, so the difference is the length and no
        // terminator is needed.
        const QString exact = QString::fromLatin1(out, number::writeExact(*n, out) - out);
        return n->isBinary() ? exact : u'd' + exact;
    };
    // Values appear top first, in brackets, so an empty stack still shows as [] and neighbouring
    // snapshots cannot run into each other.
    const auto stack = [&](const ValueStack& values) {
        QStringList texts;
        for (const Number value : values) {
            texts << text(value);
        }
        return u'[' + texts.join(u' ') + u']';
    };
    // The order is model, LASTx, the registers, the stack, then the snapshots from history[0] on.
    // The expected strings in stateIsConvertedIntoTheEnginesModel_data() are written in this order
    // and must change with it.
    QStringList parts{QString::fromLatin1(number::modelName(s.model)), text(s.lastX)};
    for (const auto& value : s.memory) {
        parts << text(value);
    }
    parts << stack(s.stack);
    for (const ValueStack& snapshot : s.history) {
        parts << stack(snapshot);
    }
    return parts.join(u' ');
}

Number decimalOf(std::string_view typed) {
    // The parse result is used unchecked, so the text must be a number that parseTypedNumber()
    // accepts. NaN and infinity are built with Number::fromDecimal() instead.
    return *parseTypedNumber(typed, NumberModel::decimal);
}

// Level 1 first.
ValueStack decimalStackOf(std::initializer_list<std::string_view> levels) {
    ValueStack s;
    // Pushed from the back, as in stackOf(), so the first text ends up on top.
    for (auto it = std::rbegin(levels); it != std::rend(levels); ++it) {
        s.push(decimalOf(*it));
    }
    return s;
}

// The decimal model's extremes: every digit, the largest and the smallest exponents, and the
// values that have no digits.
EngineState decimalState() {
    EngineState s;
    s.model = NumberModel::decimal;
    const Number nan = Number::fromDecimal(decimal::nan());
    const Number inf = Number::fromDecimal(decimal::infinity());
    s.stack = decimalStackOf({"0.1", "1234567890123456789012345678901234",
                              "-0.3333333333333333333333333333333333", "1e-6143", "-1e-6176",
                              "9.999999999999999999999999999999999e6144", "-0", "0"});
    // These three go on top of the eight above, so the stack reads -inf, inf, nan, 0.1 and so on,
    // eleven levels deep.
    s.stack.push(nan);
    s.stack.push(inf);
    s.stack.push(number::negate(inf));
    // The registers mix an empty one with NaN, a negative zero, an infinity and a 34-digit value
    // with a very small exponent, so a register line has to carry each of these forms.
    s.memory = {
        decimalOf("2.5"), std::nullopt, nan,
        decimalOf("-0"),  inf,          decimalOf("1.000000000000000000000000000000001e-6000")};
    s.lastX = decimalOf("-7.5e6144");
    s.history = {decimalStackOf({"1", "0.1"}), decimalStackOf({"-0", "1e-6143", "0.1"})};
    return s;
}

// The damage cases search the text of this state for "1.5", "stack 3", "memory none 7", "history
// 2" and "undo 2 1". Changing a value here means changing those patterns too.
EngineState sampleState() {
    EngineState s;
    s.stack = stackOf({1.5, 2, 3});
    s.memory[1] = 7;
    s.lastX = 3;
    // Both snapshots have 3 at the bottom, as the current stack does. That gives the text a line
    // "undo 2 1": a snapshot that holds two values and keeps one of the newer stack.
    s.history = {stackOf({2, 3}), stackOf({5, 3})};
    return s;
}

std::string sampleText() {
    return *stateText(sampleState());
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A short write counts as failure, so a test does not go on with a file that lacks part of its
    // bytes.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a comparison with expected, non-empty
    // content fails for a missing file as well.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList setAsideIn(const QString& folder) {
    // QDir::System is needed for FIFOs and dangling links, which QDir leaves out of a listing
    // otherwise; AllEntries brings in folders as well as files.
    return QDir(folder).entryList({QStringLiteral("*.unreadable-*")},
                                  QDir::AllEntries | QDir::System | QDir::Hidden);
}

} // namespace

// Lets std::string be a column type in the data tables, so texts with embedded zero bytes pass
// through unchanged.
Q_DECLARE_METATYPE(std::string)

class TestStateFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void everyValueRoundTrips_data();
    void everyValueRoundTrips();
    void historySharesNodesAndCostsOnlyItsChanges();
    void decimalValuesRoundTrip();
    void stateIsConvertedIntoTheEnginesModel_data();
    void stateIsConvertedIntoTheEnginesModel();
    void damagedTextReadsAsNothing_data();
    void damagedTextReadsAsNothing();

    void hostileFileIsSetAsideAndReplaced_data();
    void hostileFileIsSetAsideAndReplaced();
    void saveLeavesWhatIsNoRegularFile();
    void unmovableBadFileIsNeverOverwritten();
    void blockedWriteKeepsOldFile_data();
    void blockedWriteKeepsOldFile();
    void sigkillLeavesOldOrNewState();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }

    // Replaced by init(), which deletes the previous folder with all it holds; a path made by
    // path() is good only within one run of a test function.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestStateFile::init() {
    // Qt Test calls init() before each test function and again for each data row, so a row cannot
    // see files left by the row before it.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestStateFile::everyValueRoundTrips_data() {
    QTest::addColumn<int>("where");
    QTest::newRow("on the stack") << 0;
    QTest::newRow("in the registers and LASTx") << 1;
    QTest::newRow("in the undo history") << 2;
}

void TestStateFile::everyValueRoundTrips() {
    QFETCH(int, where);
    EngineState s;
    for (std::size_t i = 0; i < EveryKind.size(); ++i) {
        const double v = EveryKind[i];
        if (where == 0) {
            // Here the values pile up in one stack, which is checked once, after the loop.
            s.stack.push(v);
        } else if (where == 1) {
            // LASTx holds one value and the registers are reused in turn through the modulo, so
            // later values overwrite earlier ones. That is why this case makes its round trip on
            // each pass and not only after the loop.
            s.lastX = v;
            s.memory[i % s.memory.size()] = v;
            const auto text = stateText(s);
            QVERIFY(text);
            const auto back = parseStateText(*text);
            QVERIFY2(back, text->c_str());
            compareStates(*back, s);
        } else {
            // Each snapshot differs from the next one in its top and its bottom.
            s.history.push_back(stackOf({v, 1, 2, v}));
        }
    }
    const auto text = stateText(s);
    QVERIFY(text);
    const auto back = parseStateText(*text);
    QVERIFY2(back, text->c_str());
    compareStates(*back, s);
    // Readable: one value a line, as a person would write it.
    QVERIFY(text->starts_with("orvane-state 1\nmodel binary\n"));
}

void TestStateFile::historySharesNodesAndCostsOnlyItsChanges() {
    // A deep stack and ten snapshots of it, as typed numbers and + leave them.
    std::vector<double> levels(20000);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        levels[i] = 0.1 * static_cast<double>(i);
    }
    EngineState s;
    s.stack = stackOf(levels);
    for (int i = 0; i < 10; ++i) {
        // The snapshot is taken before the push, so each is one level deeper than the last: 20000
        // levels for the first, 20009 for the tenth.
        s.history.push_back(s.stack);
        s.stack.push(i);
    }
    // An eleventh snapshot, 20010 deep. The two pops and the push then leave the current stack
    // 20009 deep with a new top, so the newest snapshot shares all but its top two levels with it.
    s.history.push_back(s.stack);
    s.stack.pop();
    s.stack.pop();
    s.stack.push(17);
    const auto text = stateText(s);
    QVERIFY(text);
    // The same stack without its history is the yardstick. Eleven snapshots written out in full
    // would make the text about twelve times this size, so staying under twice shows that only the
    // differences are written.
    EngineState stackOnly;
    stackOnly.stack = s.stack;
    // The file stays within a small constant times the values' text.
    QVERIFY2(text->size() < stateText(stackOnly)->size() * 2,
             QByteArray::number(qulonglong(text->size())).constData());
    const auto back = parseStateText(*text);
    QVERIFY(back);
    compareStates(*back, s);
}

void TestStateFile::decimalValuesRoundTrip() {
    const EngineState s = decimalState();
    const auto text = stateText(s);
    QVERIFY(text);
    QVERIFY(text->starts_with("orvane-state 1\nmodel decimal\n"));
    // Each pattern has a line break at both ends, so it matches a whole line and not part of a
    // longer number. The exponent typed as e6144 is written as e+6144.
    for (const char* line :
         {"\n1234567890123456789012345678901234\n", "\n1e-6143\n", "\n-1e-6176\n",
          "\n9.999999999999999999999999999999999e+6144\n", "\nnan\n", "\n-inf\n", "\n-0\n"}) {
        QVERIFY2(text->find(line) != std::string::npos, line);
    }
    const auto back = parseStateText(*text);
    QVERIFY2(back, text->c_str());
    // compareStates() would not do here: it goes through doubles, where 1e-6143 becomes 0 and the
    // largest decimal becomes infinity, so different values could compare equal.
    QCOMPARE(exactTexts(*back), exactTexts(s));
}

// A state kept in one model comes back in the model the engine computes in: decimal to the
// nearest double, a double through its shortest text.
void TestStateFile::stateIsConvertedIntoTheEnginesModel_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("decimalEngine");
    QTest::addColumn<QString>("restored");

    EngineState binary;
    // 0.1 + 0.2 is the double whose shortest text is 0.30000000000000004, so a conversion that
    // rounded to fewer digits would show.
    binary.stack = stackOf({0.1, 1e300, L::quiet_NaN(), -0.0, -L::infinity(), 0.1 + 0.2});
    binary.memory[0] = 1.0 / 3;
    binary.lastX = 5e-324;
    binary.history = {stackOf({0.1})};

    // Decimals outside the range of a double go to the nearest end and keep their sign: 1e-6143
    // becomes 0, -1e-6176 becomes -0, 9.99...e6144 becomes inf and LASTx, -7.5e6144, becomes -inf.
    // The 34-digit integer is rounded to 1.2345678901234568e+33.
    QTest::newRow("decimal file, binary engine")
        << *stateText(decimalState()) << false
        << "binary -inf 2.5 none nan -0 inf 0 "
           "[-inf inf nan 0.1 1.2345678901234568e+33 -0.3333333333333333 0 -0 inf -0 0] "
           "[1 0.1] [-0 0 0.1]";
    // The double 0.1 comes back as decimal 0.1, not as the long expansion of its binary value, and
    // 5e-324 keeps its single digit.
    QTest::newRow("binary file, decimal engine")
        << *stateText(binary) << true
        << "decimal d5e-324 d0.3333333333333333 none none none none none "
           "[d0.1 d1e+300 dnan d-0 d-inf d0.30000000000000004] [d0.1]";
}

void TestStateFile::stateIsConvertedIntoTheEnginesModel() {
    QFETCH(std::string, text);
    QFETCH(bool, decimalEngine);
    QFETCH(QString, restored);
    auto state = parseStateText(text);
    QVERIFY(state);
    CalculatorEngine engine;
    // The model is set while the engine is still empty, so the conversion under test is the one
    // restore() makes.
    engine.setNumberModel(decimalEngine ? NumberModel::decimal : NumberModel::binary);
    engine.restore(std::move(*state));
    QCOMPARE(exactTexts(engine.state()), restored);
}

void TestStateFile::damagedTextReadsAsNothing_data() {
    QTest::addColumn<std::string>("text");
    const std::string good = sampleText();
    // The undamaged text must parse. Otherwise the rows below could pass for a reason that has
    // nothing to do with their damage.
    QVERIFY(parseStateText(good));
    const auto replacedIn = [](std::string t, std::string_view from, std::string_view to) {
        // Only the first match is replaced. If the pattern is missing, find() gives npos and
        // replace() throws std::out_of_range, so a change of format cannot quietly turn a row into
        // a test of undamaged text.
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const auto replaced = [&](std::string_view from, std::string_view to) {
        return replacedIn(good, from, to);
    };
    QTest::newRow("empty") << std::string();
    // The end line is "end" and a line break, four characters. Taking off four removes it whole;
    // the next row takes off only the line break, and that too must count as cut short.
    QTest::newRow("cut short before the end line") << good.substr(0, good.size() - 4);
    QTest::newRow("cut short inside the end line") << good.substr(0, good.size() - 1);
    QTest::newRow("cut short after the header") << good.substr(0, good.find('\n') + 1);
    QTest::newRow("cut short inside the stack") << good.substr(0, good.find("history"));
    QTest::newRow("a later version") << replaced("orvane-state 1", "orvane-state 2");
    QTest::newRow("another model") << replaced("model binary", "model decimal128");
    QTest::newRow("a value that does not parse") << replaced("1.5\n", "1.5x\n");
    QTest::newRow("a value with a comma") << replaced("1.5\n", "1,5\n");
    QTest::newRow("five registers") << replaced("memory none 7", "memory 7");
    QTest::newRow("seven registers") << replaced("memory none 7", "memory none none 7");
    QTest::newRow("deeper stack than its values") << replaced("stack 3", "stack 4");
    // This is 2^64 - 1, which still fits an unsigned 64-bit count. It must be refused without
    // reserving room for it, and adding to it would wrap round.
    QTest::newRow("a count beyond any memory") << replaced("stack 3", "stack 18446744073709551615");
    QTest::newRow("a negative count") << replaced("stack 3", "stack -3");
    QTest::newRow("more snapshots than written") << replaced("history 2", "history 3");
    std::string empties = replaced("history 2", "history 2000000");
    // Takes off the end line, which is put back after the added snapshots.
    empties.resize(empties.size() - 4);
    for (int i = 0; i < 2'000'000; ++i) {
        empties += "undo 0 0\n";
    }
    empties += "end\n";
    QTest::newRow("two million empty snapshots") << empties;
    // In "undo 2 1" the first number is what the snapshot holds and the second what it keeps of
    // the newer stack. Keeping 9 asks for more than that stack has; in the next row, keeping 2
    // does not fit in a snapshot of 1.
    QTest::newRow("keeps more than the newer stack holds") << replaced("undo 2 1", "undo 2 9");
    QTest::newRow("keeps more than it holds") << replaced("undo 2 1", "undo 1 2");
    // A decimal state with a value its model does not read: one written by hand, by another
    // program, or over its length.
    EngineState decimal;
    decimal.model = NumberModel::decimal;
    decimal.stack = decimalStackOf({"1.5"});
    const std::string goodDecimal = *stateText(decimal);
    // As for the binary sample, the starting text must be good, so that each row fails by its one
    // changed value.
    QVERIFY(parseStateText(goodDecimal));
    // Several of these are forms that C's strtod() reads in whole or in part, such as a leading
    // plus, hexadecimal, nan(1) and Infinity. The kept text allows only the forms it writes
    // itself, such as nan and -inf.
    for (const char* value : {"1.5x", "+1.5", "1.5e", "0x1p3", "nan(1)", "Infinity", "1,5", "."}) {
        QTest::newRow(qPrintable(QStringLiteral("decimal %1").arg(value)))
            << replacedIn(goodDecimal, "\n1.5\n", std::string("\n").append(value).append("\n"));
    }
    // The value, 1.5e-71, is well within the decimal range; its 74 characters are what the reader
    // must refuse.
    QTest::newRow("decimal beyond the longest exact text")
        << replacedIn(goodDecimal, "\n1.5\n", "\n0." + std::string(70, '0') + "15\n");
    QTest::newRow("lines after the end") << good + "1\n";
    // Only the first line break is changed, so a single carriage return, after the header, is
    // enough for the text to be refused.
    QTest::newRow("windows line ends") << replaced("\n", "\r\n");
    // The literal is split because E would otherwise be taken as a further digit of the
    // hexadecimal escape. The length is given because the text holds zero bytes, at which a plain
    // C string would end.
    QTest::newRow("garbage") << std::string("\x7f"
                                            "ELF\x02\x01\x01\0\0\0\n",
                                            11);
    // The counts and values here agree with each other, so the text is refused for its size, about
    // 20 MB, and not for damage.
    std::string lines = "orvane-state 1\nmodel binary\nlastx none\nmemory none none none none none "
                        "none\nstack 10000000\n";
    for (int i = 0; i < 10'000'000; ++i) {
        lines += "1\n";
    }
    lines += "history 0\nend\n";
    QTest::newRow("ten million lines") << lines;
}

void TestStateFile::damagedTextReadsAsNothing() {
    QFETCH(std::string, text);
    QVERIFY(!parseStateText(text));
}

void TestStateFile::hostileFileIsSetAsideAndReplaced_data() {
    QTest::addColumn<QString>("kind");
    // The test picks its branch by these strings, and its last branch takes whatever is not named
    // before it. A new kind needs a branch of its own there.
    for (const char* kind : {"cut short", "garbage", "fifo", "link to a good file", "dangling link",
                             "folder", "huge", "ten million lines"}) {
        QTest::newRow(kind) << QString::fromLatin1(kind);
    }
}

void TestStateFile::hostileFileIsSetAsideAndReplaced() {
#ifndef Q_OS_UNIX
    QSKIP("FIFOs and links as Unix has them");
#else
    QFETCH(QString, kind);
    const QString file = path(QStringLiteral("Orvane.state"));
    const QString good = path(QStringLiteral("elsewhere.state"));
    const QByteArray text = QByteArray::fromStdString(sampleText());
    QVERIFY(writeFile(good, text));
    // The POSIX calls below need the name as the file system's own bytes.
    const QByteArray name = QFile::encodeName(file);
    if (kind == "cut short") {
        QVERIFY(writeFile(file, text.left(text.size() / 2)));
    } else if (kind == "garbage") {
        QByteArray bytes(4096, Qt::Uninitialized);
        // A fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator rng(20261216);
        for (char& c : bytes) {
            c = static_cast<char>(rng.bounded(256));
        }
        QVERIFY(writeFile(file, bytes));
    } else if (kind == "fifo") {
        // A plain open for reading would wait here until some writer came, and load() would hang.
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (kind == "link to a good file") {
        // The target would parse; the link is refused for being a link.
        QVERIFY(QFile::link(good, file));
    } else if (kind == "dangling link") {
        QVERIFY(QFile::link(path(QStringLiteral("nothing")), file));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(file));
    } else if (kind == "huge") {
        // Sparse: as big as it says, without the disk space.
        QVERIFY(writeFile(file, text));
        // The length becomes 2 GiB, with good text at the start and zeros after it, so reading the
        // whole file before judging it would be costly.
        QVERIFY(::truncate(name.constData(), off_t{1} << 31) == 0);
    } else {
        QByteArray lines = text.left(text.indexOf("stack"));
        lines += "stack 10000000\n" + QByteArray("1\n").repeated(10'000'000) + "history 0\nend\n";
        QVERIFY(writeFile(file, lines));
    }

    // One object does both the load and the save further down, because whether a save may go ahead
    // depends on what its load could set aside.
    StateFile state(file);
    QElapsedTimer clock;
    clock.start();
    const StateFile::Loaded loaded = state.load();
    QCOMPARE(loaded.found, StateFile::Found::unreadable);
    QVERIFY2(clock.elapsed() < 5000, "a hostile file must not hold the start");
    // Set aside as it was, under a new name; what a link led to is untouched.
    QCOMPARE(setAsideIn(dir_->path()), QStringList{QFileInfo(loaded.setAside).fileName()});
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well to
    // be sure that the name itself is free.
    QVERIFY(!QFileInfo::exists(file) && !QFileInfo(file).isSymLink());
    QCOMPARE(readFile(good), text);
    // The next save makes a new, good file.
    QVERIFY(state.save(sampleText()));
    QCOMPARE(readFile(file), text);
    // A second object reads the file afresh, with nothing carried over from the first.
    QVERIFY(StateFile(file).load().found == StateFile::Found::state);
#endif
}

void TestStateFile::saveLeavesWhatIsNoRegularFile() {
    const QString file = path(QStringLiteral("Orvane.state"));
    const QString target = path(QStringLiteral("target"));
    QVERIFY(writeFile(target, "keep\n"));
    QVERIFY(QFile::link(target, file));
    StateFile state(file);
    // Writing through the link would change its target, and renaming a new file over it would
    // destroy the link. The save fails instead, and both stay as they were.
    QVERIFY(!state.save(sampleText()));
    QVERIFY(QFileInfo(file).isSymLink());
    QCOMPARE(readFile(target), QByteArray("keep\n"));
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkpath(file));
    QVERIFY(!state.save(sampleText()));
    QVERIFY(QFileInfo(file).isDir());
    // Turning keeping off deletes neither a folder nor what a link leads to.
    QVERIFY(!state.remove());
    QVERIFY(QDir().rmdir(file));
    QVERIFY(QFile::link(target, file));
    // Here remove() succeeds, but what goes is the link itself; the target keeps its content.
    QVERIFY(state.remove());
    QCOMPARE(readFile(target), QByteArray("keep\n"));
}

void TestStateFile::unmovableBadFileIsNeverOverwritten() {
#ifndef Q_OS_UNIX
    QSKIP("Unix permissions");
#else
    if (::geteuid() == 0) {
        QSKIP("running as root: a read-only folder can still be written");
    }
    const QString folder = path(QStringLiteral("ro"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Orvane.state");
    QVERIFY(writeFile(file, "garbage\n"));
    // Without write permission on the folder the file can still be read, but it cannot be renamed,
    // so setting it aside must fail.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    StateFile state(file);
    const auto loaded = state.load();
    // Permissions come back before any check, since a failed check returns at once and would leave
    // the folder hard to delete. It also makes the folder writable for the save below, so the
    // refusal there comes from the bad file still being in place and not from the permissions.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(loaded.found, StateFile::Found::unreadable);
    // An empty name reports that the file could not be moved.
    QVERIFY(loaded.setAside.isEmpty());
    QVERIFY(!state.save(sampleText()));
    QCOMPARE(readFile(file), QByteArray("garbage\n"));
#endif
}

void TestStateFile::blockedWriteKeepsOldFile_data() {
    QTest::addColumn<bool>("fullDisk"); // else a read-only folder
    QTest::newRow("full disk") << true;
    QTest::newRow("read-only folder") << false;
}

void TestStateFile::blockedWriteKeepsOldFile() {
#ifndef Q_OS_LINUX
    QSKIP("a small filesystem of its own needs Linux");
#else
    QFETCH(bool, fullDisk);
    const QString folder = path(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray mountPoint = QFile::encodeName(folder);
    // A file system of 64 KiB can be filled quickly and set read-only without touching the rest of
    // the disk.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
        QSKIP("cannot mount a small tmpfs here (needs root with CAP_SYS_ADMIN)");
    }
    // The guard runs on every way out, a failed check included, because the temporary folder
    // cannot be deleted while something is mounted inside it. MNT_DETACH lets the unmount succeed
    // even if a file there is still open.
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    const QString file = folder + QStringLiteral("/Orvane.state");
    StateFile state(file);
    QVERIFY(state.save(sampleText()));
    const QByteArray old = readFile(file);

    // The text of these 20000 values is larger than the whole 64 KiB file system, so this save
    // could not fit even without the filler.
    EngineState big;
    for (int i = 0; i < 20000; ++i) {
        big.stack.push(0.1 * i);
    }
    if (fullDisk) {
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray chunk(4096, 'f');
        // QFile buffers its writes, so flush() is what brings out the full disk; the loop ends at
        // the first chunk that does not get through.
        while (filler.write(chunk) == chunk.size() && filler.flush()) {
        }
    } else {
        // Even root cannot write to a read-only mount.
        QVERIFY(::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                        nullptr) == 0);
    }
    QVERIFY(!state.save(*stateText(big)));
    QCOMPARE(readFile(file), old);
    // No half-written file is left beside it.
    QStringList left = QDir(folder).entryList(QDir::Files);
    // The test's own filler is taken out of the list; in the read-only case there is none and this
    // does nothing.
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList{QStringLiteral("Orvane.state")});
    QVERIFY(StateFile(file).load().found == StateFile::Found::state);
#endif
}

void TestStateFile::sigkillLeavesOldOrNewState() {
#ifndef Q_OS_UNIX
    QSKIP("SIGKILL");
#else
    const QString settings = path(QStringLiteral("Orvane.conf"));
    // The saver is given the settings path, and the state's path is derived from it here, so both
    // processes must use the same rule.
    const QString file = stateFilePath(settings);
    QRandomGenerator rng(20261216);
    double lastSeen = 0;
    // The folder is kept through all the rounds, so from the second round on a kill may leave the
    // state of an earlier round, which is as good as a new one.
    for (int round = 0; round < 12; ++round) {
        QProcess saver;
        // The second argument grows from 1000 in the first round to 23000 in the twelfth.
        // ORVANE_STATE_SAVER must be defined by the build as a string literal, the program to run.
        saver.start(QStringLiteral(ORVANE_STATE_SAVER),
                    {settings, QString::number(1000 + round * 2000)});
        QVERIFY(saver.waitForStarted());
        QVERIFY(saver.waitForReadyRead(10000));
        QCOMPARE(saver.readLine().trimmed(), QByteArray("saving"));
        // Waits of 5 to 149 ms, different from round to round, let the kill land at different
        // points of the saver's work.
        QTest::qWait(static_cast<int>(rng.bounded(5, 150)));
        saver.kill(); // SIGKILL: no handler, no flush at exit
        // The process must be gone before the file is read, or it could still be changing it.
        QVERIFY(saver.waitForFinished());

        StateFile state(file);
        const StateFile::Loaded loaded = state.load();
        QCOMPARE(loaded.found, StateFile::Found::state);
        // Every value of the state is its number k: one state whole, never two mixed.
        const EngineState& s = loaded.state;
        QVERIFY(!s.stack.empty());
        // k is taken from the top of the stack, and the other parts are measured against it:
        // LASTx, the first register, the newer snapshot and, with its sign turned, the top of the
        // older one. A part left from another save would carry another number.
        const double k = s.stack.top().binaryValue();
        for (const Number held : s.stack) {
            const double v = held.binaryValue();
            QCOMPARE(v, k);
        }
        QCOMPARE(s.lastX, std::optional<double>(k));
        QCOMPARE(s.memory[0], std::optional<double>(k));
        QCOMPARE(s.history.size(), std::size_t(2));
        QCOMPARE(s.history[0].top(), -k);
        QCOMPARE(s.history[0].size(), s.stack.size());
        QCOMPARE(bitsOf(s.history[1]), bitsOf(s.stack));
        QVERIFY(k >= 1);
        lastSeen = k;
        // A new file the kill left half-written is gone once the state has been read.
        QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral("Orvane.state.tmp-*")}),
                 QStringList());
    }
    QVERIFY(lastSeen > 0);
#endif
}

// These tests use only files and a child process, so an application object without a GUI is enough
// and no display is needed.
QTEST_GUILESS_MAIN(TestStateFile)
#include "test_state_file.moc"
