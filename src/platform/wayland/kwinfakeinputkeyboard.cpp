#include "platform/wayland/kwinfakeinputkeyboard.h"

#include "platform/wayland/waylandcalls.h"
#include "platform/xkbcharactermap.h"
#include "platform/xkbhandles.h"

#include "fake-input-client-protocol.h"
#include "keystate-client-protocol.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <wayland-client.h>

#include <cstring>
#include <map>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// keyboard_key came with version 4; older KWins have pointer and touch only.
constexpr uint32_t keyboardFakeInputVersion = 4;
// A keymap larger than this is not one a compositor sends; refusing it keeps a broken one from
// mapping half the memory.
constexpr uint32_t largestKeymap = 1u << 20;
// A seat announces its keyboard and the keyboard its keymap one round trip after the other.
constexpr int roundTripsForKeymap = 4;

} // namespace

const char* const KwinFakeInputKeyboard::requiredInterfaces = "org_kde_kwin_fake_input,org_kde_kwin_keystate";

// A connection of its own rather than Qt's, for the reasons WaylandKeyboardInjector has one. The
// connection is never focused, so it learns the keymap (which KWin sends to every keyboard) but not the
// layout group or the locks (which only the focused window hears): the group comes from KWin's
// keyboard layout service, Caps Lock from the key state protocol.
struct KwinFakeInputKeyboard::Connection : WaylandConnection
{
    wl_keyboard* keyboard = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;
    uint32_t fakeInputVersion = 0;
    org_kde_kwin_keystate* keystate = nullptr;
    uint32_t keystateVersion = 0;
    bool offered = false;
    bool seatHasKeyboard = false;
    bool capsLockOn = false;
    XkbContextPtr context{xkb_context_new(XKB_CONTEXT_NO_FLAGS)};
    XkbKeymapPtr keymap;
    // Built on first use per group, and dropped with the keymap they were read from.
    std::map<xkb_layout_index_t, XkbCharacterMap> maps;
    xkb_layout_index_t group = 0;

    ~Connection() { close(); }

    bool open();
    void close();
    bool usable() const { return fakeInput && keymap && wl_display_get_error(display) == 0; }
    const XkbCharacterMap* currentMap();
    void readGroup();
    void releaseEverything();
    void takeKeymap(int fd, uint32_t size);

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void globalRemoved(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener registryListener = {global, globalRemoved};

    static void capabilities(void* data, wl_seat*, uint32_t capabilities)
    {
        static_cast<Connection*>(data)->seatHasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    }
    static constexpr wl_seat_listener seatListener = {capabilities, nullptr};

    static void keymapEvent(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
    {
        auto* connection = static_cast<Connection*>(data);
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1)
            connection->takeKeymap(fd, size);
        ::close(fd);
    }
    static void enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
    static void key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    // Only ever heard while the connection has the focus, which it never has; taken when it comes.
    static void modifiers(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t group)
    {
        static_cast<Connection*>(data)->group = group;
    }
    static constexpr wl_keyboard_listener keyboardListener = {keymapEvent, enter, leave, key, modifiers, nullptr};

    static void keyState(void* data, org_kde_kwin_keystate*, uint32_t key, uint32_t state)
    {
        if (key == ORG_KDE_KWIN_KEYSTATE_KEY_CAPSLOCK)
            static_cast<Connection*>(data)->capsLockOn = state != ORG_KDE_KWIN_KEYSTATE_STATE_UNLOCKED;
    }
    static constexpr org_kde_kwin_keystate_listener keystateListener = {keyState};
};

void KwinFakeInputKeyboard::Connection::global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                               uint32_t version)
{
    auto* connection = static_cast<Connection*>(data);
    // The first seat: compositors with more than one are rare, and nothing tells which the user types on.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !connection->seat) {
        connection->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(connection->seat, &seatListener, connection);
    } else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && !connection->fakeInput) {
        connection->offered = true;
        if (version < keyboardFakeInputVersion) {
            connection->fakeInputVersion = version;
            return;
        }
        connection->fakeInputVersion = keyboardFakeInputVersion;
        connection->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, keyboardFakeInputVersion));
    } else if (std::strcmp(interface, org_kde_kwin_keystate_interface.name) == 0 && !connection->keystate) {
        connection->keystateVersion = std::min<uint32_t>(version, 4);
        connection->keystate = static_cast<org_kde_kwin_keystate*>(
            wl_registry_bind(registry, name, &org_kde_kwin_keystate_interface, connection->keystateVersion));
        org_kde_kwin_keystate_add_listener(connection->keystate, &keystateListener, connection);
    }
}

bool KwinFakeInputKeyboard::Connection::open()
{
    if (!connectDisplay(&registryListener, this))
        return false;
    if (!waylandRoundTrip(display)) {
        failure = describeWaylandError(display);
        return false;
    }
    if (!offered) {
        // KWin lists its restricted interfaces only to programs whose desktop entry names them.
        failure = QStringLiteral("the compositor offers no org_kde_kwin_fake_input to this program");
        return false;
    }
    if (!fakeInput) {
        failure = QStringLiteral("the compositor's org_kde_kwin_fake_input is version %1, without keys")
                      .arg(fakeInputVersion);
        return false;
    }
    if (!seat) {
        failure = QStringLiteral("the compositor offers no seat");
        return false;
    }
    // KWin ignores every event of a fake input that has not said who it is.
    org_kde_kwin_fake_input_authenticate(
        fakeInput, qUtf8Printable(QGuiApplication::applicationDisplayName()),
        qUtf8Printable(QCoreApplication::translate("KwinFakeInputKeyboard", "Wpisywanie wyników ważenia")));
    if (keystate)
        org_kde_kwin_keystate_fetchStates(keystate);
    for (int trip = 0; trip < roundTripsForKeymap && !keymap; ++trip) {
        if (!waylandRoundTrip(display)) {
            failure = describeWaylandError(display);
            return false;
        }
        if (seatHasKeyboard && !keyboard) {
            keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(keyboard, &keyboardListener, this);
        }
    }
    if (!keymap) {
        failure = seatHasKeyboard ? QStringLiteral("the compositor sent no keymap")
                                  : QStringLiteral("the compositor's seat has no keyboard, so no keymap");
        return false;
    }
    if (!keystate)
        qCInfo(lcKeyboard) << "KWin tells no key states: Caps Lock is taken to be off";
    return true;
}

void KwinFakeInputKeyboard::Connection::close()
{
    if (!display)
        return;
    if (fakeInput && wl_display_get_error(display) == 0) {
        releaseEverything();
        flushWayland(display);
    }
    if (keyboard)
        wl_keyboard_destroy(keyboard);
    // Fake input has no destructor request: the compositor forgets it with the connection.
    if (fakeInput)
        org_kde_kwin_fake_input_destroy(fakeInput);
    if (keystate && keystateVersion >= 4)
        org_kde_kwin_keystate_destroy(keystate);
    else if (keystate)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keystate));
    disconnectDisplay();
    keyboard = nullptr;
    fakeInput = nullptr;
    keystate = nullptr;
    offered = false;
    seatHasKeyboard = false;
    keymap.reset();
    maps.clear();
}

void KwinFakeInputKeyboard::Connection::takeKeymap(int fd, uint32_t size)
{
    if (size == 0 || size > largestKeymap)
        return;
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        qCWarning(lcKeyboard) << "Cannot read the compositor's keymap:" << std::strerror(errno);
        return;
    }
    // The text ends with a NUL that the size counts; a keymap without it is not taken.
    const char* text = static_cast<const char*>(mapped);
    XkbKeymapPtr compiled;
    if (text[size - 1] == '\0')
        compiled.reset(
            xkb_keymap_new_from_string(context.get(), text, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    munmap(mapped, size);
    if (!compiled) {
        qCWarning(lcKeyboard) << "The compositor's keymap does not compile";
        return;
    }
    keymap = std::move(compiled);
    maps.clear();
    qCDebug(lcKeyboard) << "KWin's keymap:" << xkb_keymap_num_layouts(keymap.get()) << "layouts";
}

// KWin's keyboard layout service knows the group of the focused window's keyboard; a program without
// it (another compositor that offers the interface) stays on the group last heard of.
void KwinFakeInputKeyboard::Connection::readGroup()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.keyboard"), QStringLiteral("/Layouts"),
                                       QStringLiteral("org.kde.KeyboardLayouts"), QStringLiteral("getLayout"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, waylandTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        group = reply.arguments().constFirst().toUInt();
}

const XkbCharacterMap* KwinFakeInputKeyboard::Connection::currentMap()
{
    if (!keymap)
        return nullptr;
    const xkb_layout_index_t layout = group < xkb_keymap_num_layouts(keymap.get()) ? group : 0;
    auto it = maps.find(layout);
    if (it == maps.end())
        it = maps.emplace(layout, XkbCharacterMap(keymap.get(), layout)).first;
    return &it->second;
}

// A key left down would repeat in the focused program, and a modifier left down would change every key
// the user types on the real keyboard: KWin's keyboard state is the one all keyboards share.
void KwinFakeInputKeyboard::Connection::releaseEverything()
{
    for (const quint32 key : std::as_const(held))
        org_kde_kwin_fake_input_keyboard_key(fakeInput, key - 8, WL_KEYBOARD_KEY_STATE_RELEASED);
    held.clear();
}

KwinFakeInputKeyboard::KwinFakeInputKeyboard()
    : m_wayland(std::make_unique<Connection>())
{
    if (!m_wayland->open()) {
        const QString failure = m_wayland->failure;
        const bool offered = m_wayland->offered;
        m_wayland->close();
        m_wayland->failure = failure;
        m_wayland->offered = offered;
    }
}

KwinFakeInputKeyboard::~KwinFakeInputKeyboard() = default;

bool KwinFakeInputKeyboard::isAvailable() const
{
    return m_wayland->usable();
}

bool KwinFakeInputKeyboard::isOffered() const
{
    return m_wayland->offered;
}

QString KwinFakeInputKeyboard::unavailableReason() const
{
    return m_wayland->usable() ? QString() : m_wayland->failure;
}

void KwinFakeInputKeyboard::beginBurst()
{
    Connection& c = *m_wayland;
    reconnectIfEnded(c, "KWin's fake input connection ended:", "No KWin fake input:");
    if (!c.usable())
        return;
    // A new keymap (the user's layouts changed) and the Caps Lock state come as events; asking for the
    // states and waiting for the answer brings both up to date before the lookups.
    if (c.keystate)
        org_kde_kwin_keystate_fetchStates(c.keystate);
    if (!waylandRoundTrip(c.display))
        readWaylandEvents(c.display);
    c.readGroup();
}

void KwinFakeInputKeyboard::endBurst(BurstDone done)
{
    Connection& c = *m_wayland;
    if (!c.usable()) {
        if (done)
            done(false);
        return;
    }
    c.releaseEverything();
    // KWin handles a client's requests in order, so once it answers a round trip every key event before
    // it has gone through its keyboard.
    const bool delivered = waylandRoundTrip(c.display);
    qCDebug(lcKeyboard) << "Burst of" << c.burstEvents << "key events sent";
    c.burstEvents = 0;
    if (done)
        done(delivered);
}

std::optional<KeyChord> KwinFakeInputKeyboard::chordForCharacter(char32_t character)
{
    const XkbCharacterMap* map = m_wayland->usable() ? m_wayland->currentMap() : nullptr;
    return map ? map->chordForCharacter(character) : std::nullopt;
}

std::optional<quint32> KwinFakeInputKeyboard::keyForVirtualKey(quint8 virtualKey)
{
    const XkbCharacterMap* map = m_wayland->usable() ? m_wayland->currentMap() : nullptr;
    return map ? map->keyForVirtualKey(virtualKey) : std::nullopt;
}

std::optional<quint32> KwinFakeInputKeyboard::modifierKey(ModifierKey modifier)
{
    const XkbCharacterMap* map = m_wayland->usable() ? m_wayland->currentMap() : nullptr;
    if (!map)
        return std::nullopt;
    switch (modifier) {
    case ModifierKey::Shift:
        return map->shiftKey();
    case ModifierKey::AltGr:
        return map->altGrKey();
    case ModifierKey::CapsLock:
        return map->capsLockKey();
    }
    return std::nullopt;
}

bool KwinFakeInputKeyboard::isCapsLockOn()
{
    return m_wayland->usable() && m_wayland->capsLockOn;
}

void KwinFakeInputKeyboard::sendKey(quint32 key, bool down)
{
    Connection& c = *m_wayland;
    // Keycode 8 would be evdev's reserved key 0.
    if (!c.usable() || key <= 8)
        return;
    org_kde_kwin_fake_input_keyboard_key(c.fakeInput, key - 8,
                                         down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    c.keySent(key, down);
}
