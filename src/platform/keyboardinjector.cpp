#include "platform/keyboardinjector.h"

#include "platform/kwininterfaceentry.h"
#include "platform/portal/remotedesktopkeyboard.h"
#include "platform/wayland/compositorkeymap.h"
#include "platform/wayland/kwinfakeinputkeyboard.h"
#include "platform/wayland/waylandkeyboardinjector.h"
#include "platform/x11/x11keyboardinjector.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcKeyboard, "kwelta.platform.keyboard", QtWarningMsg)

namespace {

// Where no backend can reach the display (offscreen, or a platform we do not support yet).
class NullKeyboardInjector final : public KeyboardInjector
{
public:
    bool isAvailable() const override { return false; }
    void beginBurst() override {}
    void endBurst(BurstDone done) override
    {
        if (done)
            done(false);
    }
    std::optional<KeyChord> chordForCharacter(char32_t) override { return std::nullopt; }
    std::optional<quint32> keyForVirtualKey(quint8) override { return std::nullopt; }
    std::optional<quint32> modifierKey(ModifierKey) override { return std::nullopt; }
    bool isCapsLockOn() override { return false; }
    void sendKey(quint32, bool) override {}
};

// A running KWin reads a new desktop entry when a later connection asks for its interfaces, through
// KDE's service cache, which it rebuilds first (in a fresh session it builds it from nothing, seen to
// take seconds on a busy machine, with KWin answering nobody meanwhile).
constexpr int entryPickUpTimeoutMs = 15000;
constexpr int entryPickUpIntervalMs = 100;

std::unique_ptr<KwinFakeInputKeyboard> tryKwinFakeInput()
{
    auto injector = std::make_unique<KwinFakeInputKeyboard>();
    if (injector->isAvailable() || injector->isOffered() || !KwinInterfaceEntry::isKdeSession())
        return injector;
    // KDE Plasma offers fake input only to a program that its desktop entry names. The package's entry
    // does; a build run from its own folder gets an entry of its own, and the package is never written
    // for (its entry is there, and lists the interfaces).
    KwinInterfaceEntry entry;
    const QString interfaces = QString::fromLatin1(KwinFakeInputKeyboard::requiredInterfaces);
    if (entry.isListed(interfaces)) {
        qCInfo(lcKeyboard) << "A desktop entry names" << entry.executable() << "with" << interfaces
                           << "but KWin does not offer them";
        return injector;
    }
    if (!entry.write(interfaces)) {
        qCInfo(lcKeyboard) << "Cannot write the desktop entry that KWin's fake input needs:" << entry.errorString();
        return injector;
    }
    qCInfo(lcKeyboard) << "Wrote the desktop entry" << entry.path() << "so that KWin offers" << interfaces << "to"
                       << entry.executable();
    const QDeadlineTimer deadline(entryPickUpTimeoutMs);
    QElapsedTimer waited;
    waited.start();
    while (!deadline.hasExpired()) {
        QThread::msleep(entryPickUpIntervalMs);
        injector = std::make_unique<KwinFakeInputKeyboard>();
        if (injector->isAvailable() || injector->isOffered()) {
            qCInfo(lcKeyboard) << "KWin offered its fake input" << waited.elapsed() << "ms after the entry was written";
            return injector;
        }
    }
    qCInfo(lcKeyboard) << "KWin did not offer its fake input within" << entryPickUpTimeoutMs << "ms of the entry";
    return injector;
}

std::unique_ptr<KeyboardInjector> tryBackend(KeyboardBackend backend, const KeyboardSession& session)
{
    switch (backend) {
    case KeyboardBackend::VirtualKeyboard: {
        auto injector = std::make_unique<WaylandKeyboardInjector>();
        if (injector->isAvailable()) {
            qCInfo(lcKeyboard) << "Keystrokes through the Wayland virtual keyboard protocol on"
                               << qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
            return injector;
        }
        qCInfo(lcKeyboard) << "No Wayland virtual keyboard:" << injector->unavailableReason();
        return nullptr;
    }
    case KeyboardBackend::KwinFakeInput: {
        std::unique_ptr<KwinFakeInputKeyboard> injector = tryKwinFakeInput();
        if (injector->isAvailable()) {
            qCInfo(lcKeyboard) << "Keystrokes through KWin's fake input on"
                               << qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
            return injector;
        }
        qCInfo(lcKeyboard) << "No KWin fake input:" << injector->unavailableReason();
        return nullptr;
    }
    case KeyboardBackend::RemoteDesktopPortal: {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        const std::optional<uint> version = RemoteDesktopKeyboard::portalVersion(bus);
        if (!version) {
            qCInfo(lcKeyboard) << "No RemoteDesktop portal on the session bus";
            return nullptr;
        }
        qCInfo(lcKeyboard) << "Keystrokes through the RemoteDesktop portal, version" << *version;
        // The portal types keysyms in the desktop's layout; which ones it has, the compositor tells any
        // Wayland client.
        auto keymap = std::make_unique<CompositorKeymap>();
        if (!keymap->isAvailable()) {
            qCInfo(lcKeyboard).noquote() << "The desktop's keymap cannot be read (" + keymap->unavailableReason() +
                                                "): every character is sent as it is";
            keymap.reset();
        }
        return std::make_unique<RemoteDesktopKeyboard>(bus, *version, std::move(keymap));
    }
    case KeyboardBackend::XTest: {
        auto injector = std::make_unique<X11KeyboardInjector>();
        if (!injector->isAvailable())
            return nullptr;
        if (session.wayland) {
            qCInfo(lcKeyboard) << "Keystrokes through XTest into XWayland on" << qEnvironmentVariable("DISPLAY")
                               << "- in this Wayland session only X11 programs receive text";
            injector->setReach(KeyboardInjector::Reach::X11WindowsOnly);
        } else
            qCInfo(lcKeyboard) << "Keystrokes through XTest on" << qEnvironmentVariable("DISPLAY");
        return injector;
    }
    }
    return nullptr;
}

} // namespace

KeyboardSession KeyboardSession::current()
{
    KeyboardSession session;
    session.platformName = QGuiApplication::platformName();
    session.wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                      qEnvironmentVariable("XDG_SESSION_TYPE").compare(u"wayland", Qt::CaseInsensitive) == 0;
    session.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    return session;
}

QList<KeyboardBackend> keyboardBackendsFor(const KeyboardSession& session)
{
    // Only a window on a desktop types into other windows: offscreen runs (tests) and the like never do,
    // even when the environment names a display.
    const bool onDesktop = session.platformName == u"xcb" || session.platformName.startsWith(u"wayland");
    if (!onDesktop)
        return {};
    QList<KeyboardBackend> backends;
    // In a Wayland session XTest reaches only XWayland's windows, whichever plugin shows our own, so it
    // comes last there. KDE Plasma has no virtual keyboard but its own fake input, which types every
    // character of the user's layout without asking; the portal, last of the Wayland ways, is what GNOME
    // has, and what KDE Plasma falls back to.
    if (session.wayland)
        backends << KeyboardBackend::VirtualKeyboard << KeyboardBackend::KwinFakeInput
                 << KeyboardBackend::RemoteDesktopPortal;
    if (session.x11Display || session.platformName == u"xcb")
        backends.append(KeyboardBackend::XTest);
    return backends;
}

std::unique_ptr<KeyboardInjector> createKeyboardInjector()
{
    const KeyboardSession session = KeyboardSession::current();
    for (const KeyboardBackend backend : keyboardBackendsFor(session)) {
        if (std::unique_ptr<KeyboardInjector> injector = tryBackend(backend, session)) {
            injector->setBackend(backend);
            return injector;
        }
    }
    qCInfo(lcKeyboard) << "No keystroke output on platform" << session.platformName;
    auto nothing = std::make_unique<NullKeyboardInjector>();
    nothing->setReach(KeyboardInjector::Reach::NoWindow);
    return nothing;
}
