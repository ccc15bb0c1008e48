#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QPalette;

namespace orvane {

// Whether the desktop prefers a dark appearance, followed live once started.
// Qt 6.5 and later answer through QStyleHints; on Qt 6.4 under Linux the freedesktop settings
// portal is asked on the session bus. Where neither knows, the answer is the lightness of the
// platform palette seen when this object was constructed: construct it before the app installs
// a palette of its own.
class SystemAppearance : public QObject {
    Q_OBJECT

public:
    explicit SystemAppearance(QObject* parent = nullptr);
    ~SystemAppearance() override;

    // Begins following the desktop, without blocking: the first answer arrives later as
    // prefersDarkChanged. Calls after the first do nothing.
    void start();

    // Unknown until the first answer.
    std::optional<bool> prefersDark() const noexcept { return prefersDark_; }

    // Test seam: the portal is asked on the D-Bus bus at `address` instead of the session bus.
    // Set it before start().
    void setBusAddressForTesting(const QString& address) { busAddress_ = address; }

signals:
    // The first answer, and every change after it.
    void prefersDarkChanged(bool dark);

private:
    void setPrefersDark(bool dark);
    void useFallback();

    bool fallbackDark_ = false;
    bool started_ = false;
    std::optional<bool> prefersDark_;
    QString busAddress_;
};

namespace detail {

// Whether a palette is a dark one: its window is darker than its window text.
bool isDarkPalette(const QPalette& palette);

// Asks the freedesktop settings portal for the colour scheme on the bus at `busAddress` (the
// session bus when empty) and follows its changes, for as long as `owner` lives. onScheme gets
// true for dark, false for light or no preference; onUnavailable runs once, later, when there
// is no bus, no portal or an error reply. Only where Qt has D-Bus (ORVANE_HAVE_DBUS).
void followPortalColorScheme(QObject* owner, const QString& busAddress,
                             std::function<void(bool)> onScheme,
                             std::function<void()> onUnavailable);

} // namespace detail

} // namespace orvane
