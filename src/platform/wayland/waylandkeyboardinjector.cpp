#include "platform/wayland/waylandkeyboardinjector.h"

#include "platform/virtualkeysyms.h"
#include "platform/wayland/virtualkeymap.h"
#include "platform/wayland/waylandcalls.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QLoggingCategory>

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Key requests carry milliseconds on a clock of the client's choosing; the compositor passes them on.
quint32 milliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint32(quint64(now.tv_sec) * 1000u + quint64(now.tv_nsec) / 1000000u);
}

} // namespace

// A connection of its own rather than Qt's: Kwelta's window may be an X11 one under XWayland (then Qt
// has no Wayland connection at all), and on its own connection a burst neither waits for nor is
// interleaved with Qt's event handling.
struct WaylandKeyboardInjector::Connection : WaylandConnection
{
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    VirtualKeymap keymap;

    ~Connection() { close(); }

    bool open();
    void close();
    bool usable() const { return keyboard && wl_display_get_error(display) == 0; }
    void sendKeymap();
    void releaseEverything();

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void globalRemoved(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener registryListener = {global, globalRemoved};
};

void WaylandKeyboardInjector::Connection::global(void* data, wl_registry* registry, uint32_t name,
                                                 const char* interface, uint32_t)
{
    auto* connection = static_cast<Connection*>(data);
    // The first seat: compositors with more than one are rare, and nothing tells which the user types on.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !connection->seat) {
        connection->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 && !connection->manager) {
        connection->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

bool WaylandKeyboardInjector::Connection::open()
{
    if (!connectDisplay(&registryListener, this))
        return false;
    if (wl_display_roundtrip(display) < 0) {
        failure = describeWaylandError(display);
        return false;
    }
    if (!manager) {
        failure = QStringLiteral("the compositor offers no zwp_virtual_keyboard_manager_v1");
        return false;
    }
    if (!seat) {
        failure = QStringLiteral("the compositor offers no seat");
        return false;
    }
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    // A key request before any keymap is a protocol error, and a fresh one has none.
    sendKeymap();
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    // A compositor that keeps virtual keyboards from this client says so with a protocol error, which
    // only a round trip brings back.
    if (wl_display_roundtrip(display) < 0) {
        failure = describeWaylandError(display);
        return false;
    }
    return true;
}

void WaylandKeyboardInjector::Connection::close()
{
    if (!display)
        return;
    if (keyboard && wl_display_get_error(display) == 0) {
        releaseEverything();
        zwp_virtual_keyboard_v1_destroy(keyboard);
        flush();
    } else if (keyboard) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keyboard));
    }
    if (manager)
        zwp_virtual_keyboard_manager_v1_destroy(manager);
    disconnectDisplay();
    manager = nullptr;
    keyboard = nullptr;
    // A new connection starts with a new keyboard, which knows no keymap yet.
    keymap = VirtualKeymap();
}

void WaylandKeyboardInjector::Connection::sendKeymap()
{
    const QByteArray text = keymap.takeText();
    const int fd = memfd_create("kwelta-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        qCWarning(lcKeyboard) << "Cannot make a file for the keymap:" << std::strerror(errno);
        return;
    }
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    if (done == text.size()) {
        // The compositor maps it; sealed, nothing can change it under the compositor's feet.
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
        // libwayland sends a duplicate of the descriptor, so ours can go at once.
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(text.size()));
        requestSent();
        qCDebug(lcKeyboard) << "Keymap sent:" << text.size() << "bytes";
    } else {
        qCWarning(lcKeyboard) << "Cannot write the keymap:" << std::strerror(errno);
    }
    ::close(fd);
}

// A key left down would repeat in the focused program, and a modifier left set would change every key
// the user types on the real keyboard while ours is the seat's active one.
void WaylandKeyboardInjector::Connection::releaseEverything()
{
    for (const quint32 key : std::as_const(held)) {
        zwp_virtual_keyboard_v1_key(keyboard, milliseconds(), key - 8, WL_KEYBOARD_KEY_STATE_RELEASED);
        keymap.setHeld(key, false);
    }
    held.clear();
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
}

WaylandKeyboardInjector::WaylandKeyboardInjector()
    : m_wayland(std::make_unique<Connection>())
{
    if (!m_wayland->open()) {
        const QString failure = m_wayland->failure;
        m_wayland->close();
        m_wayland->failure = failure;
    }
}

WaylandKeyboardInjector::~WaylandKeyboardInjector() = default;

bool WaylandKeyboardInjector::isAvailable() const
{
    return m_wayland->usable();
}

QString WaylandKeyboardInjector::unavailableReason() const
{
    return m_wayland->usable() ? QString() : m_wayland->failure;
}

void WaylandKeyboardInjector::beginBurst()
{
    Connection& c = *m_wayland;
    reconnectIfEnded(c, "The virtual keyboard's connection ended:", "No virtual keyboard:");
    if (c.usable())
        readWaylandEvents(c.display);
}

void WaylandKeyboardInjector::endBurst(BurstDone done)
{
    if (!m_wayland->usable()) {
        if (done)
            done(false);
        return;
    }
    m_wayland->releaseEverything();
    m_wayland->flush();
    qCDebug(lcKeyboard) << "Burst of" << m_wayland->burstEvents << "key events sent";
    m_wayland->burstEvents = 0;
    if (done)
        done(m_wayland->usable());
}

std::optional<KeyChord> WaylandKeyboardInjector::chordForCharacter(char32_t character)
{
    if (!m_wayland->usable())
        return std::nullopt;
    const std::optional<quint32> key = m_wayland->keymap.keyFor(keysymForCharacter(character));
    if (!key)
        return std::nullopt;
    return KeyChord{*key, false, false};
}

std::optional<quint32> WaylandKeyboardInjector::keyForVirtualKey(quint8 virtualKey)
{
    if (!m_wayland->usable())
        return std::nullopt;
    return m_wayland->keymap.keyFor(keysymForVirtualKey(virtualKey));
}

std::optional<quint32> WaylandKeyboardInjector::modifierKey(ModifierKey)
{
    return std::nullopt;
}

bool WaylandKeyboardInjector::isCapsLockOn()
{
    return false;
}

void WaylandKeyboardInjector::sendKey(quint32 key, bool down)
{
    Connection& c = *m_wayland;
    if (!c.usable() || key < VirtualKeymap::firstKeycode || key > VirtualKeymap::lastKeycode)
        return;
    // The lookup that handed out this key may have changed the keymap; the key event must find the new
    // one in place, and the compositor takes requests in order.
    if (c.keymap.isChanged())
        c.sendKeymap();
    zwp_virtual_keyboard_v1_key(c.keyboard, milliseconds(), key - 8,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    c.keymap.setHeld(key, down);
    c.keySent(key, down);
}
