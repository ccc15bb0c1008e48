#include "keypad/haptics.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace orvane {
namespace detail {
namespace {

// The feedback daemon of Linux phones (feedbackd).
const QString Service = QStringLiteral("org.sigxcpu.Feedback");
const QString Path = QStringLiteral("/org/sigxcpu/Feedback");
const QString Interface = QStringLiteral("org.sigxcpu.Feedback");
const QString Method = QStringLiteral("TriggerFeedback");
const QString AppId = QStringLiteral("org.orvane.Orvane");
const QString ButtonEvent = QStringLiteral("button-pressed");

class FeedbackdHaptics final : public Haptics {
public:
    void lightImpact() override {
        if (unavailable_) {
            return;
        }
        // The bus is reached on the first tap, not at start-up.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            unavailable_ = true;
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, Method);
        call << AppId << ButtonEvent << QVariantMap() << -1;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &context_);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                         [this](QDBusPendingCallWatcher* finished) {
                             // No daemon on this machine: stop asking on every tap.
                             if (finished->isError() &&
                                 finished->error().type() == QDBusError::ServiceUnknown) {
                                 unavailable_ = true;
                             }
                             finished->deleteLater();
                         });
    }

private:
    // Owns the pending-call watchers, so none outlives this object.
    QObject context_;
    bool unavailable_ = false;
};

} // namespace

std::unique_ptr<Haptics> createFeedbackdHaptics() {
    return std::make_unique<FeedbackdHaptics>();
}

} // namespace detail
} // namespace orvane
