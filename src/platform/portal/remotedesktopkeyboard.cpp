#include "platform/portal/remotedesktopkeyboard.h"

#include "platform/xkbcharactermap.h"

#include "platform/virtualkeysyms.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

Q_LOGGING_CATEGORY(lcRemoteDesktop, "kwelta.platform.keyboard", QtWarningMsg)

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString remoteDesktopInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint keyboardDevice = 1;
// Kept by the desktop until the user revokes it, not only for the portal's own life.
constexpr uint persistUntilRevoked = 2;
constexpr uint responseSuccess = 0;
constexpr uint responseCancelled = 1;
// The desktop's dialog waits for the user, and a slow desktop takes its time over each key; bursts
// asked for meanwhile are kept, but not without end.
constexpr size_t queuedEventLimit = 100000;
// A compositor that has not taken a key in this time is not typing what the user sees; the call fails
// and says so.
constexpr int keyReplyTimeoutMs = 5000;
// The level of a key that Shift and AltGr together reach.
constexpr int shiftAltGrLevel = 3;
// At the program's end, how long the releases of held keys may take together.
constexpr qint64 releaseTimeoutMs = 2000;

// The portal names a Request object after the caller's unique bus name and the handle token, so its
// Response can be listened for before the call that makes it.
QString requestPathFor(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService();
    if (sender.startsWith(u':'))
        sender.remove(0, 1);
    sender.replace(u'.', u'_');
    return portalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

QDBusMessage portalCall(const QString& method, const QList<QVariant>& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath, remoteDesktopInterface, method);
    message.setArguments(arguments);
    return message;
}

const char* nameOf(KeyboardGrant::Refusal why)
{
    switch (why) {
    case KeyboardGrant::Refusal::Refused:
        return "Refused";
    case KeyboardGrant::Refusal::Revoked:
        return "Revoked";
    case KeyboardGrant::Refusal::Failed:
        break;
    }
    return "Failed";
}

} // namespace

RemoteDesktopKeyboard::RemoteDesktopKeyboard(QDBusConnection bus, uint interfaceVersion,
                                             std::unique_ptr<KeysymLevels> levels)
    : m_bus(std::move(bus))
    , m_version(interfaceVersion)
    , m_levels(std::move(levels))
{}

RemoteDesktopKeyboard::~RemoteDesktopKeyboard()
{
    // Quitting in the middle of a burst: the rest of it is not typed, but nothing may stay pressed
    // behind us. A release sent while the last press still travels could overtake it in the portal, so
    // that press is waited for first (bounded by the call's own timeout), and each release in turn.
    // They are awaited rather than merely sent: a message still in our connection's buffer when the
    // program exits never reaches the compositor.
    dropQueue(false);
    if (m_inFlight) {
        disconnect(m_inFlight, nullptr, this, nullptr);
        m_inFlight->waitForFinished();
        m_inFlight = nullptr;
    }
    if (m_state == State::Started && !m_session.path().isEmpty()) {
        const QDeadlineTimer deadline(releaseTimeoutMs);
        for (const quint32 keysym : std::as_const(m_pressed)) {
            const int remaining = int(deadline.remainingTime());
            if (remaining <= 0)
                break;
            const QDBusMessage reply = m_bus.call(keyCall({keysym, false}), QDBus::Block, remaining);
            if (reply.type() == QDBusMessage::ErrorMessage)
                qCWarning(lcRemoteDesktop) << "A held key could not be released:" << reply.errorMessage();
        }
    }
    m_pressed.clear();
    closeSession();
}

std::optional<uint> RemoteDesktopKeyboard::portalVersion(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({remoteDesktopInterface, QStringLiteral("version")});
    // The portal may have to be started by the bus first.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcRemoteDesktop) << "No RemoteDesktop portal on the session bus:" << reply.errorMessage();
        return std::nullopt;
    }
    bool ok = false;
    const uint version = reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt(&ok);
    return ok ? std::optional<uint>(version) : std::nullopt;
}

bool RemoteDesktopKeyboard::isAvailable() const
{
    return m_state != State::Off && m_bus.isConnected();
}

void RemoteDesktopKeyboard::beginBurst()
{
    m_burst.clear();
    if (m_levels && !m_levels->isKnown()) {
        m_levels->refresh();
        if (m_levels->isKnown())
            qCInfo(lcRemoteDesktop) << "The desktop's keymap is known: characters it lacks are not sent";
    } else if (m_levels) {
        m_levels->refresh();
    }
    if (m_state == State::Idle)
        beginSession();
}

void RemoteDesktopKeyboard::sendKey(quint32 key, bool down)
{
    if (key == 0)
        return;
    m_burst.append({key, down});
    if (down)
        m_down.insert(key);
    else
        m_down.remove(key);
}

void RemoteDesktopKeyboard::endBurst(BurstDone done)
{
    // Whatever the rules above did, a burst leaves no key held down.
    for (const quint32 keysym : std::as_const(m_down))
        m_burst.append({keysym, false});
    m_down.clear();
    const QList<KeyEvent> burst = std::exchange(m_burst, {});
    if (m_state == State::Off) {
        if (done)
            done(false);
        return;
    }
    if (burst.isEmpty()) {
        if (done)
            done(true);
        return;
    }
    // Before the desktop has answered, the first result waits (its dialog waits for the user).
    // Dropping it would lose exactly the weighing that made the user allow typing; it is typed into the
    // window that has the focus once the dialog is answered, which is where the user was when the
    // result came. Refused, it is dropped and the refusal said. Once started, a slow desktop only makes
    // the queue longer: later bursts wait their turn, and the window is never held up.
    if (m_queue.size() + size_t(burst.size()) > queuedEventLimit) {
        qCWarning(lcRemoteDesktop) << "A result was not typed: too many keys wait for the desktop";
        if (done)
            done(false);
        return;
    }
    for (const KeyEvent& event : burst)
        m_queue.push_back({event, false, {}});
    m_queue.back().endsBurst = true;
    m_queue.back().done = std::move(done);
    ++m_queuedBursts;
    sendNext();
}

// mutter looks a keysym up in its current layout and drops it, with only a warning in its log, when no
// key there has it (a micro sign under "us"): such a character is not typable, and is named so. It
// reaches the first three levels of a key by pressing Shift or AltGr itself, but types a keysym of the
// fourth (Ł, Ż, Ó on the Polish layout) as the plain key, a wrong letter: for those both modifiers are
// held here around the key.
std::optional<KeyChord> RemoteDesktopKeyboard::chordForCharacter(char32_t character)
{
    const quint32 keysym = keysymForCharacter(character);
    if (keysym == 0)
        return std::nullopt;
    if (!m_levels || !m_levels->isKnown())
        return KeyChord{keysym, false, false};
    const std::optional<int> level = m_levels->levelOf(keysym);
    if (!level || *level > shiftAltGrLevel)
        return std::nullopt;
    const bool both = *level == shiftAltGrLevel;
    return KeyChord{keysym, both, both};
}

std::optional<quint32> RemoteDesktopKeyboard::keyForVirtualKey(quint8 virtualKey)
{
    const xkb_keysym_t keysym = XkbCharacterMap::keysymForVirtualKey(virtualKey);
    if (keysym == XKB_KEY_NoSymbol)
        return std::nullopt;
    return quint32(keysym);
}

// A keysym carries its level itself for the first three levels; the fourth needs both modifiers held
// (see chordForCharacter). A Caps Lock the portal cannot read is better left alone than toggled blindly.
std::optional<quint32> RemoteDesktopKeyboard::modifierKey(ModifierKey modifier)
{
    if (!m_levels || !m_levels->isKnown())
        return std::nullopt;
    quint32 keysym = 0;
    switch (modifier) {
    case ModifierKey::Shift:
        keysym = XKB_KEY_Shift_L;
        break;
    case ModifierKey::AltGr:
        keysym = XKB_KEY_ISO_Level3_Shift;
        break;
    case ModifierKey::CapsLock:
        return std::nullopt;
    }
    if (m_levels->levelOf(keysym) != 0)
        return std::nullopt;
    return keysym;
}

bool RemoteDesktopKeyboard::isCapsLockOn()
{
    return false;
}

void RemoteDesktopKeyboard::askAgain()
{
    if (m_state != State::Off)
        return;
    m_state = State::Idle;
    beginSession();
}

void RemoteDesktopKeyboard::beginSession()
{
    m_state = State::CreatingSession;
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("kwelta_session%1").arg(++m_tokenCounter));
    callWithRequest(QStringLiteral("CreateSession"), {}, options);
}

void RemoteDesktopKeyboard::callWithRequest(const QString& method, const QList<QVariant>& arguments,
                                            QVariantMap options)
{
    const QString token = QStringLiteral("kwelta%1").arg(++m_tokenCounter);
    options.insert(QStringLiteral("handle_token"), token);
    const QString expectedPath = requestPathFor(m_bus, token);
    listenForResponse(expectedPath);

    QList<QVariant> all = arguments;
    all.append(options);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(portalCall(method, all)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method, watcher, expectedPath] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            turnOff(Refusal::Failed, method + QStringLiteral(": ") + reply.error().message());
            return;
        }
        // Portals before the handle_token existed chose their own path; listen there instead, unless
        // the answer has come already (QtDBus may deliver the Response before this reply) and the
        // next call listens for its own.
        const QString path = reply.value().path();
        if (path != expectedPath && m_requestPath == expectedPath)
            listenForResponse(path);
    });
}

void RemoteDesktopKeyboard::listenForResponse(const QString& requestPath)
{
    stopListening();
    m_requestPath = requestPath;
    m_bus.connect(portalService, m_requestPath, requestInterface, QStringLiteral("Response"), this,
                  SLOT(requestAnswered(uint, QVariantMap)));
}

void RemoteDesktopKeyboard::stopListening()
{
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(portalService, m_requestPath, requestInterface, QStringLiteral("Response"), this,
                     SLOT(requestAnswered(uint, QVariantMap)));
    m_requestPath.clear();
}

void RemoteDesktopKeyboard::requestAnswered(uint response, const QVariantMap& results)
{
    stopListening();
    if (response != responseSuccess) {
        // A refusal consumes the token it was offered with; the next grant must be asked for anew.
        m_restoreToken.clear();
        turnOff(response == responseCancelled ? Refusal::Refused : Refusal::Failed,
                QStringLiteral("the portal answered %1").arg(response));
        return;
    }

    switch (m_state) {
    case State::CreatingSession: {
        // A string here, though it names an object: the interface's first form said so.
        m_session = QDBusObjectPath(results.value(QStringLiteral("session_handle")).toString());
        if (m_session.path().isEmpty()) {
            turnOff(Refusal::Failed, QStringLiteral("CreateSession gave no session"));
            return;
        }
        m_bus.connect(portalService, m_session.path(), sessionInterface, QStringLiteral("Closed"), this,
                      SLOT(sessionClosed(QVariantMap)));
        m_state = State::SelectingDevices;
        QVariantMap options;
        options.insert(QStringLiteral("types"), keyboardDevice);
        if (m_version >= 2) {
            options.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
            if (!m_restoreToken.isEmpty())
                options.insert(QStringLiteral("restore_token"), m_restoreToken);
        }
        callWithRequest(QStringLiteral("SelectDevices"), {QVariant::fromValue(m_session)}, options);
        break;
    }
    case State::SelectingDevices:
        m_state = State::Starting;
        // No parent window: a Wayland client would need an exported surface handle, which Qt 6.4 does
        // not give; the dialog is then the desktop's own.
        callWithRequest(QStringLiteral("Start"), {QVariant::fromValue(m_session), QString()}, {});
        break;
    case State::Starting:
        started(results);
        break;
    default:
        break;
    }
}

void RemoteDesktopKeyboard::started(const QVariantMap& results)
{
    // The desktop may grant less than asked for; without the keyboard there is nothing to do.
    if (!(results.value(QStringLiteral("devices")).toUInt() & keyboardDevice)) {
        turnOff(Refusal::Refused, QStringLiteral("the keyboard was not granted"));
        return;
    }
    // Each grant hands out a new token and the one offered is spent.
    m_restoreToken = results.value(QStringLiteral("restore_token")).toString();
    m_state = State::Started;
    qCInfo(lcRemoteDesktop) << "Typing through the RemoteDesktop portal, session" << m_session.path();
    emit typingOn();
    sendNext();
}

void RemoteDesktopKeyboard::sessionClosed(const QVariantMap& details)
{
    Q_UNUSED(details)
    if (m_state == State::Off)
        return;
    // Revoked by the user: the token would only grant again silently what the user just ended.
    m_restoreToken.clear();
    m_session = QDBusObjectPath();
    turnOff(Refusal::Revoked, QStringLiteral("the session was closed by the desktop"));
}

void RemoteDesktopKeyboard::turnOff(Refusal why, const QString& detail)
{
    if (m_state == State::Off)
        return;
    stopListening();
    const bool started = m_state == State::Started;
    m_state = State::Off;
    const int dropped = m_queuedBursts;
    // A reply still on its way no longer means anything.
    if (m_inFlight) {
        disconnect(m_inFlight, nullptr, this, nullptr);
        std::exchange(m_inFlight, nullptr)->deleteLater();
    }
    // A failed call may leave the session alive with a key down: release what is held, best effort, as
    // the last thing before the close. A session the desktop closed has released its keys with it.
    if (started && !m_session.path().isEmpty()) {
        for (const quint32 keysym : std::as_const(m_pressed))
            m_bus.send(keyCall({keysym, false}));
    }
    m_pressed.clear();
    m_down.clear();
    closeSession();
    qCWarning(lcRemoteDesktop).noquote() << "Typing is off:" << nameOf(why) << "-" << detail;
    if (dropped > 0)
        qCWarning(lcRemoteDesktop) << dropped << "result(s) waiting to be typed were not typed in full";
    dropQueue(true);
    emit typingOff(why);
}

void RemoteDesktopKeyboard::sendNext()
{
    if (m_state != State::Started || m_inFlight || m_queue.empty())
        return;
    const KeyEvent event = m_queue.front().event;
    m_inFlight = new QDBusPendingCallWatcher(m_bus.asyncCall(keyCall(event), keyReplyTimeoutMs), this);
    if (event.down)
        m_pressed.insert(event.keysym);
    else
        m_pressed.remove(event.keysym);
    connect(m_inFlight, &QDBusPendingCallWatcher::finished, this, &RemoteDesktopKeyboard::keyAcknowledged);
}

void RemoteDesktopKeyboard::keyAcknowledged(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    if (call != m_inFlight)
        return;
    m_inFlight = nullptr;
    if (call->isError()) {
        turnOff(Refusal::Failed, QStringLiteral("NotifyKeyboardKeysym: ") + call->error().message());
        return;
    }
    QueuedEvent acknowledged = std::move(m_queue.front());
    m_queue.pop_front();
    // Sent on before the burst's caller hears of it, which may queue the next burst.
    sendNext();
    if (acknowledged.endsBurst) {
        --m_queuedBursts;
        if (acknowledged.done)
            acknowledged.done(true);
    }
}

QDBusMessage RemoteDesktopKeyboard::keyCall(const KeyEvent& event) const
{
    return portalCall(QStringLiteral("NotifyKeyboardKeysym"),
                      {QVariant::fromValue(m_session), QVariantMap(), int(event.keysym), uint(event.down)});
}

void RemoteDesktopKeyboard::dropQueue(bool tellBursts)
{
    std::deque<QueuedEvent> queue = std::exchange(m_queue, {});
    m_queuedBursts = 0;
    if (!tellBursts)
        return;
    for (QueuedEvent& event : queue) {
        if (event.endsBurst && event.done)
            event.done(false);
    }
}

void RemoteDesktopKeyboard::closeSession()
{
    if (m_session.path().isEmpty())
        return;
    m_bus.disconnect(portalService, m_session.path(), sessionInterface, QStringLiteral("Closed"), this,
                     SLOT(sessionClosed(QVariantMap)));
    m_bus.send(
        QDBusMessage::createMethodCall(portalService, m_session.path(), sessionInterface, QStringLiteral("Close")));
    m_session = QDBusObjectPath();
}
