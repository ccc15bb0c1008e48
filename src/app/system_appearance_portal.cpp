#include "app/system_appearance.h"

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaType>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace orvane::detail {

namespace {

constexpr int ReadTimeoutMs = 5000;
const QString AppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");

// Registers the types of the signals that `type` declares beyond its base class.
// Connecting to a signal of a QDBusAbstractInterface subscribes on the bus only once Qt has
// found every parameter type by its name, and Qt 6.4 knows a type's name only after that
// type has been registered: QDBusVariant is not, until something in the process happens to
// use it. Otherwise the connection is made, but no SettingChanged ever arrives.
void registerSignalTypes(const QMetaObject& type) {
    for (int i = type.methodOffset(); i < type.methodCount(); ++i) {
        const QMetaMethod method = type.method(i);
        if (method.methodType() != QMetaMethod::Signal) {
            continue;
        }
        for (int p = 0; p < method.parameterCount(); ++p) {
            method.parameterMetaType(p).id(); // registers the type under its name
        }
    }
}

// The portal's Settings interface. Declaring its signal here lets it be connected like any
// Qt signal; the signal keeps the bus's member name so that Qt can match it.
class PortalSettings : public QDBusAbstractInterface {
    Q_OBJECT

public:
    PortalSettings(const QDBusConnection& bus, QObject* parent)
        : QDBusAbstractInterface(QStringLiteral("org.freedesktop.portal.Desktop"),
                                 QStringLiteral("/org/freedesktop/portal/desktop"),
                                 "org.freedesktop.portal.Settings", bus, parent) {
        registerSignalTypes(staticMetaObject);
    }

signals:
    void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);
};

// Closes a bus connection of our own when its owner goes.
class PrivateBus : public QObject {
public:
    PrivateBus(QString name, QObject* parent)
        : QObject(parent)
        , name_(std::move(name)) {}
    ~PrivateBus() override { QDBusConnection::disconnectFromBus(name_); }

private:
    QString name_;
};

// color-scheme: 1 prefers dark, 2 prefers light, 0 no preference (light). Read answers with
// the value wrapped in one variant more than SettingChanged does, so unwrap all of them.
std::optional<bool> schemeIsDark(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return scheme == 1;
}

QDBusConnection connectBus(const QString& address) {
    if (address.isEmpty()) {
        return QDBusConnection::sessionBus();
    }
    static std::atomic<int> serial = 0;
    const QString name = QStringLiteral("orvane-appearance-%1").arg(++serial);
    return QDBusConnection::connectToBus(address, name);
}

} // namespace

void followPortalColorScheme(QObject* owner, const QString& busAddress,
                             std::function<void(bool)> onScheme,
                             std::function<void()> onUnavailable) {
    const QDBusConnection bus = connectBus(busAddress);
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(owner, std::move(onUnavailable), Qt::QueuedConnection);
        return;
    }
    if (!busAddress.isEmpty()) {
        new PrivateBus(bus.name(), owner);
    }

    auto* settings = new PortalSettings(bus, owner);
    settings->setTimeout(ReadTimeoutMs);
    // A change that arrives before the answer to Read is the newer value.
    auto changeSeen = std::make_shared<bool>(false);
    QObject::connect(
        settings, &PortalSettings::SettingChanged, owner,
        [onScheme, changeSeen](const QString& ns, const QString& key, const QDBusVariant& value) {
            if (ns != AppearanceNamespace || key != ColorSchemeKey) {
                return;
            }
            if (const auto dark = schemeIsDark(value.variant())) {
                *changeSeen = true;
                onScheme(*dark);
            }
        });

    const QDBusPendingCall call =
        settings->asyncCall(QStringLiteral("Read"), AppearanceNamespace, ColorSchemeKey);
    auto* watcher = new QDBusPendingCallWatcher(call, owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [onScheme, onUnavailable, changeSeen](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         if (*changeSeen) {
                             return;
                         }
                         const QDBusMessage reply = w->reply();
                         std::optional<bool> dark;
                         if (reply.type() == QDBusMessage::ReplyMessage &&
                             !reply.arguments().isEmpty()) {
                             dark = schemeIsDark(reply.arguments().constFirst());
                         }
                         if (dark) {
                             onScheme(*dark);
                         } else {
                             onUnavailable();
                         }
                     });
}

} // namespace orvane::detail

#include "system_appearance_portal.moc"
