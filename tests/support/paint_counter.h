#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QObject>

// Counts the paint events of the widgets it is installed on.
class PaintCounter final : public QObject {
public:
    int count(const QObject* widget) const { return counts_.value(widget); }
    void reset() { counts_.clear(); }
    QList<const QObject*> painted() const { return counts_.keys(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++counts_[watched];
        }
        return false;
    }

private:
    QHash<const QObject*, int> counts_;
};

// Paints at once whatever widgets have asked to repaint (Qt posts the request and paints a
// window's marked widgets in one pass), so that a test can then say no other paint comes.
inline void paintPending() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}
