#pragma once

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
