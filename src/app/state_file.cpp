/*
 * Turns the engine's state into line-based text and back, and keeps that text in one file that is
 * replaced whole. stateText() writes the stack, then each snapshot as its difference from the
 * stack written just before; parseStateText() rebuilds them in the same order, so a change to one
 * needs the matching change in the other. StateFile::load() reads under a size cap, parses, and
 * moves aside what it cannot use. When that move fails it sets blocked_, and save() then refuses
 * until a later load clears it.
 */
#include "app/state_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace orvane::detail {

namespace {

// Values a state may hold in all (the stack and what the snapshots add): a stack this deep
// already takes a while to load, and a hostile file of more lines must not fill the memory.
constexpr std::size_t MaxValues = std::size_t{8} << 20;
// Snapshots a state may hold: more than any session makes with the undo limit at "∞", and
// few enough that a file of nothing but empty snapshots cannot fill the memory with handles.
constexpr std::size_t MaxSnapshots = std::size_t{1} << 20;

void appendValue(std::string& out, Number value) {
    char text[number::TextCapacity];
    out.append(text, number::writeExact(value, text));
}

void appendOptional(std::string& out, const std::optional<Number>& value) {
    if (value) {
        appendValue(out, *value);
    } else {
        out += "none";
    }
}

void appendCount(std::string& out, std::size_t n) {
    char text[24];
    // The 20 digits of the largest 64-bit count fit in the buffer. to_chars writes no terminator,
    // so the end pointer it returns bounds the append.
    out.append(text, std::to_chars(text, text + sizeof text, n).ptr);
}

// Level 1 first.
std::vector<Number> values(const ValueStack& stack) {
    std::vector<Number> out;
    out.reserve(stack.size());
    out.assign(stack.begin(), stack.end());
    return out;
}

// Appends levels `count` down to 1 of a stack given level 1 first, one a line.
void appendDeepestFirst(std::string& out, const std::vector<Number>& stack, std::size_t count) {
    for (std::size_t i = count; i > 0; --i) {
        appendValue(out, stack[i - 1]);
        out += '\n';
    }
}

// The text's lines; a last line without its newline was cut short and does not count.
class Lines {
public:
    explicit Lines(std::string_view text)
        : rest_(text) {}

    std::optional<std::string_view> next() {
        // Without a newline nothing is consumed, so an unfinished last line stays in rest_ and
        // atEnd() remains false.
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return line;
    }

    bool atEnd() const noexcept { return rest_.empty(); }

private:
    std::string_view rest_;
};

// "<word> <rest>": the rest, when the line starts with the word and one space.
std::optional<std::string_view> after(std::optional<std::string_view> line, std::string_view word) {
    // The size test comes first because it makes the index of the space valid. "lastx" alone is
    // refused, while "lastx " passes with an empty rest. A missing line is refused too, so callers
    // can hand over next() unchecked.
    if (!line || line->size() <= word.size() || !line->starts_with(word) ||
        (*line)[word.size()] != ' ') {
        return std::nullopt;
    }
    return line->substr(word.size() + 1);
}

std::optional<std::size_t> count(std::string_view text) {
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be digits: "12x" stops before the end, "-1" and " 1" do not start with a
    // digit, and a number too big for size_t sets the error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return n;
}

// "none" or a value.
std::optional<std::optional<Number>> optionalValue(std::string_view text, NumberModel model) {
    if (text == "none") {
        // The outer optional says that the text parsed, the inner one that there is no value; a
        // bad text returns an empty outer one instead.
        return std::optional<Number>();
    }
    if (const auto value = number::readExact(text, model)) {
        return std::optional<Number>(*value);
    }
    return std::nullopt;
}

// Pushes `n` values read one a line, the deepest first.
bool pushValues(Lines& lines, std::size_t n, NumberModel model, ValueStack& stack,
                std::size_t& budget) {
    // The budget is shared by the stack and all snapshots. Testing it before any line is read
    // refuses a huge count at once and keeps the subtraction from wrapping.
    if (n > budget) {
        return false;
    }
    budget -= n;
    for (; n > 0; --n) {
        const auto line = lines.next();
        const auto value = line ? number::readExact(*line, model) : std::nullopt;
        if (!value) {
            // The stack may be partly filled here; parseStateText() then gives up the whole state.
            return false;
        }
        stack.push(*value);
    }
    return true;
}

// "<n> <kept>".
std::optional<std::pair<std::size_t, std::size_t>> twoCounts(std::string_view text) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const auto n = count(text.substr(0, space));
    // A second space ends up in this part and makes count() fail, so exactly two numbers pass.
    const auto kept = count(text.substr(space + 1));
    if (!n || !kept) {
        return std::nullopt;
    }
    return std::pair{*n, *kept};
}

} // namespace

std::optional<std::string> stateText(const EngineState& state) {
    std::size_t total = state.stack.size();
    std::string out;
    // Twenty characters a value is an estimate to save regrowth, not a limit; the string still
    // grows when values are longer.
    out.reserve(64 + state.stack.size() * 20);
    out += StateHeader;
    out += "\nmodel ";
    out += number::modelName(state.model);
    out += "\nlastx ";
    appendOptional(out, state.lastX);
    out += "\nmemory";
    for (const auto& value : state.memory) {
        out += ' ';
        appendOptional(out, value);
    }
    std::vector<Number> newer = values(state.stack);
    out += "\nstack ";
    appendCount(out, newer.size());
    out += '\n';
    appendDeepestFirst(out, newer, newer.size());
    // Beyond MaxSnapshots the oldest are left out, as an undo limit would drop them.
    const std::size_t snapshots = std::min(state.history.size(), MaxSnapshots);
    out += "history ";
    appendCount(out, snapshots);
    out += '\n';
    // The history is held oldest first, so walking back from its end starts at the newest
    // snapshot. The count was capped by the history's size, so this never passes the beginning.
    const auto oldest = state.history.rbegin() + static_cast<std::ptrdiff_t>(snapshots);
    for (auto it = state.history.rbegin(); it != oldest; ++it) {
        std::vector<Number> entry = values(*it);
        std::size_t kept = 0;
        const std::size_t most = std::min(entry.size(), newer.size());
        // Both vectors have level 1 first, so the shared deep values are compared from the back.
        // With deepest-first stacks 1 2 3 here and 1 2 4 5 in newer, kept becomes 2, and "undo 3
        // 2" is followed by 3 alone. The comparison is by bits because the parse takes the kept
        // values from the newer stack unchanged.
        while (kept < most &&
               entry[entry.size() - 1 - kept].sameBits(newer[newer.size() - 1 - kept])) {
            ++kept;
        }
        total += entry.size() - kept;
        // Tested before this snapshot's lines are added, so the text stops growing as soon as the
        // limit is passed.
        if (total > MaxValues) {
            return std::nullopt;
        }
        out += "undo ";
        appendCount(out, entry.size());
        out += ' ';
        appendCount(out, kept);
        out += '\n';
        appendDeepestFirst(out, entry, entry.size() - kept);
        // The next older snapshot is compared with this one, just as the parse will build it from
        // this one.
        newer = std::move(entry);
    }
    // Needed for a state without snapshots, where the test inside the loop never runs.
    if (total > MaxValues) {
        return std::nullopt;
    }
    out += "end\n";
    return out;
}

std::optional<EngineState> parseStateText(std::string_view text) {
    Lines lines(text);
    // An empty optional differs from any text, so a missing first line fails here like a wrong
    // one.
    if (lines.next() != StateHeader) {
        return std::nullopt;
    }
    const auto modelText = after(lines.next(), "model");
    // The model has to be known before any value is read, since the same text is read according to
    // it.
    const auto model = modelText ? number::modelNamed(*modelText) : std::nullopt;
    if (!model) {
        return std::nullopt;
    }
    EngineState state;
    state.model = *model;
    const auto lastX = after(lines.next(), "lastx");
    const auto lastXValue = lastX ? optionalValue(*lastX, *model) : std::nullopt;
    if (!lastXValue) {
        return std::nullopt;
    }
    state.lastX = *lastXValue;

    auto memory = after(lines.next(), "memory");
    if (!memory) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < state.memory.size(); ++i) {
        const std::size_t space = memory->find(' ');
        const bool last = i + 1 == state.memory.size();
        // A space must follow every value but the last, and none may follow the last. Too few
        // values, too many, or a trailing space are all refused here.
        if ((space == std::string_view::npos) != last) {
            return std::nullopt;
        }
        const auto value = optionalValue(memory->substr(0, space), *model);
        if (!value) {
            return std::nullopt;
        }
        state.memory[i] = *value;
        memory->remove_prefix(last ? memory->size() : space + 1);
    }

    std::size_t budget = MaxValues;
    const auto depth = after(lines.next(), "stack");
    const auto n = depth ? count(*depth) : std::nullopt;
    if (!n || !pushValues(lines, *n, *model, state.stack, budget)) {
        return std::nullopt;
    }

    const auto history = after(lines.next(), "history");
    const auto entries = history ? count(*history) : std::nullopt;
    if (!entries || *entries > MaxSnapshots) {
        return std::nullopt;
    }
    const ValueStack* newer = &state.stack;
    for (std::size_t i = 0; i < *entries; ++i) {
        const auto undo = after(lines.next(), "undo");
        const auto counts = undo ? twoCounts(*undo) : std::nullopt;
        // These two tests keep both subtractions below from wrapping: a snapshot cannot keep more
        // values than it has, nor more than the newer stack holds.
        if (!counts || counts->second > counts->first || counts->second > newer->size()) {
            return std::nullopt;
        }
        // Starts from the newer stack and pops down to the shared deep part. For "undo 3 2" after
        // a stack of four, two pops leave two values and one line is then pushed.
        ValueStack entry = *newer;
        for (std::size_t drop = newer->size() - counts->second; drop > 0; --drop) {
            entry.pop();
        }
        if (!pushValues(lines, counts->first - counts->second, *model, entry, budget)) {
            return std::nullopt;
        }
        // Kept newest first while reading; the vector may move its stacks, not their nodes.
        state.history.push_back(std::move(entry));
        // Set again after each push_back, because growth of the vector may have moved the stack
        // that the old pointer led to.
        newer = &state.history.back();
    }
    // The closing line shows that nothing was cut off, and anything after it, even an unfinished
    // line, makes the text invalid.
    if (lines.next() != "end" || !lines.atEnd()) {
        return std::nullopt;
    }
    // Back to oldest first, the order that stateText() expects when it walks from the end.
    std::reverse(state.history.begin(), state.history.end());
    return state;
}

QString stateFilePath(const QString& settingsPath) {
    const QFileInfo info(settingsPath);
    // Only the last suffix is replaced: "a.b.conf" gives "a.b.state".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".state");
}

StateFile::StateFile(QString path)
    : path_(std::move(path)) {}

namespace {

#ifdef Q_OS_UNIX

// Only ENOENT counts as missing; any other failure is unknown, and save() refuses it as it refuses
// a non-regular file.
enum class Kind { missing, regular, other, unknown };

Kind kindAt(const QByteArray& name) {
    struct stat st {};
    // lstat() looks at a link itself, so a link that leads nowhere is still something at the name,
    // not a missing file.
    if (::lstat(name.constData(), &st) != 0) {
        return errno == ENOENT ? Kind::missing : Kind::unknown;
    }
    return S_ISREG(st.st_mode) ? Kind::regular : Kind::other;
}

// The bytes of a regular file, never more than `limit`: nothing when it is something else, a
// link included, when it is bigger, or when it cannot be read. Never waits for a writer.
std::optional<QByteArray> readCapped(const QByteArray& name, std::size_t limit) {
    // O_NONBLOCK lets the open of a FIFO return without a writer, and O_NOFOLLOW makes the open of
    // a link fail.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    std::optional<QByteArray> bytes;
    // The open descriptor is checked, not the name, which may lead to something else since
    // kindAt() looked.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) <= limit) {
        QByteArray read(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < read.size()) {
            const ssize_t n =
                ::read(fd, read.data() + done, static_cast<std::size_t>(read.size() - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // End of file before the expected size means the file shrank; the partly filled buffer
            // is then not returned.
            if (n <= 0) {
                break;
            }
            done += n;
        }
        // A file that grew meanwhile is read as far as it was: the parse sees it cut short.
        if (done == read.size()) {
            bytes = std::move(read);
        }
    }
    ::close(fd);
    return bytes;
}

// A write may take only part of the text, so the rest is offered again until none is left; an
// interrupted call is repeated.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the rename itself last through a crash, since the name is kept in the folder and not in
// the file. A failure is not reported: the new file is already in place.
void syncFolder(const QByteArray& file) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).path());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Removes what saves killed half-way left beside the file: new files of processes that are gone.
void removeStrayNewFiles(const QString& path) {
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QStringLiteral(".tmp-");
    const QStringList names =
        QDir(info.path())
            .entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        bool ok = false;
        // The process id stands between the prefix and the next dash: "x.state.tmp-4321-0" gives
        // 4321.
        const long pid = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toLong(&ok);
        // Signal 0 sends nothing and only tests whether the process exists. ESRCH means it is
        // gone; a process that may not be signalled gives another error, and its file stays. Ids
        // of 0 or below would address process groups.
        if (ok && pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
            errno == ESRCH) {
            QFile::remove(info.path() + QLatin1Char('/') + name);
        }
    }
}

#endif

// A name beside `path` that nothing has yet.
QString unusedName(const QString& path, const QString& what) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int i = 0; i < 100; ++i) {
        QString name = path + QLatin1Char('.') + what + QLatin1Char('-') + stamp;
        if (i > 0) {
            name += QLatin1Char('-') + QString::number(i);
        }
        // exists() follows links and is false for one that leads nowhere, so links are tested
        // separately; a rename onto such a name would replace it.
        if (!QFileInfo(name).exists() && !QFileInfo(name).isSymLink()) {
            return name;
        }
    }
    // After 100 taken names the result is empty, which load() treats as a failed move.
    return {};
}

} // namespace

StateFile::Loaded StateFile::load() {
    Loaded loaded;
    // Each load decides anew whether saving is allowed.
    blocked_ = false;
#ifdef Q_OS_UNIX
    removeStrayNewFiles(path_);
    const QByteArray name = QFile::encodeName(path_);
    const Kind kind = kindAt(name);
    if (kind == Kind::missing) {
        return loaded;
    }
    const auto bytes = kind == Kind::regular ? readCapped(name, MaxBytes) : std::nullopt;
#else
    const QFileInfo info(path_);
    if (!info.exists() && !info.isSymLink()) {
        return loaded;
    }
    std::optional<QByteArray> bytes;
    QFile file(path_);
    if (info.isFile() && !info.isSymLink() && info.size() <= static_cast<qint64>(MaxBytes) &&
        file.open(QIODevice::ReadOnly)) {
        bytes = file.read(static_cast<qint64>(MaxBytes) + 1);
    }
#endif
    if (bytes) {
        if (auto state = parseStateText(
                std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())))) {
            loaded.found = Found::state;
            loaded.state = std::move(*state);
            return loaded;
        }
    }
    // Reached by a non-regular file, one too big, one that failed to read and one that did not
    // parse.
    loaded.found = Found::unreadable;
    const QString aside = unusedName(path_, QStringLiteral("unreadable"));
    // A rename moves a link or a FIFO itself, never what it leads to, and opens nothing.
    if (!aside.isEmpty() &&
#ifdef Q_OS_UNIX
        ::rename(name.constData(), QFile::encodeName(aside).constData()) == 0
#else
        QFile::rename(path_, aside)
#endif
    ) {
        loaded.setAside = aside;
    } else {
        blocked_ = true;
    }
    return loaded;
}

bool StateFile::save(std::string_view text) {
    if (blocked_) {
        return false;
    }
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path_);
    const Kind kind = kindAt(name);
    if (kind != Kind::missing && kind != Kind::regular) {
        return false;
    }
    // Shared by all StateFile objects; together with the process id it gives each save in this
    // process its own file name.
    static std::atomic<unsigned> serial = 0;
    const QByteArray temp =
        name + ".tmp-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(serial++);
    // O_EXCL fails if the name is already taken, even by a link, and the mode gives access to the
    // owner alone.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // The data must be on disk before the rename, or a crash could leave the name on an incomplete
    // file. The close below is checked as well, since some file systems report a write error only
    // there.
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.constData(), name.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    syncFolder(name);
    return true;
#else
    const QFileInfo info(path_);
    // QSaveFile would write through a link to what it leads to, so links are refused before it is
    // opened.
    if (info.isSymLink() || (info.exists() && !info.isFile())) {
        return false;
    }
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size())) {
        // After this commit() discards the new file and returns false, leaving the old one in
        // place.
        file.cancelWriting();
    }
    return file.commit();
#endif
}

bool StateFile::remove() {
    const QFileInfo info(path_);
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    // isDir() is also true for a link to a folder, and such a link may be removed.
    if (info.isDir() && !info.isSymLink()) {
        return false;
    }
    // QFile::remove() unlinks a link itself, not what it leads to.
    return QFile::remove(path_);
}

} // namespace orvane::detail
