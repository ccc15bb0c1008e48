// The floor for the window figures: the least a Qt 6 Widgets window can be, one QLabel at
// the calculator's window size. A key press shows the count of presses and the key's text, so
// every press repaints, and the same press-to-repaint path (X server, Qt's event delivery, one
// small repaint) can be timed here too.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace {

class BareWindow : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        setText(QString::number(++presses_) + QLatin1Char(' ') + event->text());
    }

private:
    int presses_ = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    BareWindow label(QStringLiteral("0"));
    label.resize(360, 640);
    label.show();
    return app.exec();
}
