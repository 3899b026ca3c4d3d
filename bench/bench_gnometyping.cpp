// 1,000 characters through the RemoteDesktop portal of a headless GNOME (mutter, xdg-desktop-portal and
// its GNOME backend, each key event awaited) into the receiver window as a native Wayland client, beside
// the same text through XTest into the receiver on an Xvfb, in one run. Prints figures only; it fails
// only when it cannot run.
//
// The session's bus takes only its own user's connections, so the portal's side runs in a copy of this
// program started as that user (--portal-client), which prints its figures and a last line
// "medians <ascii ms> <Polish ms>" for this one.

#include "desktoptyping.h"
#include "platform/portal/remotedesktopkeyboard.h"
#include "platform/wayland/compositorkeymap.h"
#include "support/gnomesession.h"
#include "support/receiver/receiverprocess.h"
#include "support/temporaryprofile.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace DesktopTyping;

namespace {

constexpr int arrivalTimeoutMs = 120000;
constexpr int grantTimeoutMs = 30000;

// In the session, as its user: the portal's grant (the dialog is answered by the parent), then the text.
int portalClient()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const std::optional<uint> version = RemoteDesktopKeyboard::portalVersion(bus);
    if (!version) {
        std::fprintf(stderr, "bench_gnometyping: no RemoteDesktop portal on the session bus\n");
        return EXIT_FAILURE;
    }
    // As the program's chooser makes it: with the desktop's keymap.
    RemoteDesktopKeyboard keyboard(bus, *version, std::make_unique<CompositorKeymap>());
    bool granted = false;
    QObject::connect(&keyboard, &KeyboardGrant::typingOn, [&granted] { granted = true; });
    QObject::connect(&keyboard, &KeyboardGrant::typingOff, [] {
        std::fprintf(stderr, "bench_gnometyping: the desktop did not allow typing\n");
        std::exit(EXIT_FAILURE);
    });
    keyboard.beginBurst();
    keyboard.endBurst({});
    // An empty burst asks for nothing; a key does, and goes nowhere while no window has the focus.
    keyboard.beginBurst();
    keyboard.sendKey(0xffe1, true);
    keyboard.endBurst({});
    const QDeadlineTimer deadline(grantTimeoutMs);
    while (!granted && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (!granted) {
        std::fprintf(stderr, "bench_gnometyping: no grant from the desktop in time\n");
        return EXIT_FAILURE;
    }
    // After the dialog no window has the focus; a new one takes it.
    ReceiverProcess receiver;
    if (!receiver.start(QStringLiteral(KWELTA_RECEIVER_PATH), grantTimeoutMs)) {
        std::fprintf(stderr, "bench_gnometyping: %s\n", qPrintable(receiver.errorString()));
        return EXIT_FAILURE;
    }
    const double ascii = measure("GNOME portal", keyboard, receiver, benchmarkText(asciiPool), arrivalTimeoutMs);
    const double polish = measure("portal, Polish", keyboard, receiver, benchmarkText(polishPool), arrivalTimeoutMs);
    receiver.stop();
    std::printf("medians %.2f %.2f\n", ascii, polish);
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--portal-client") == 0) {
        QCoreApplication application(argc, argv);
        return portalClient();
    }
    TemporaryProfile profile;
    QCoreApplication application(argc, argv);

    const std::optional<double> xtest =
        measureXTest("bench_gnometyping", QStringLiteral(KWELTA_RECEIVER_PATH), arrivalTimeoutMs);
    if (!xtest)
        return EXIT_FAILURE;

    if (const QString reason = GnomeSession::unavailableReason(); !reason.isEmpty()) {
        std::fprintf(stderr, "bench_gnometyping cannot run GNOME: %s\n", qPrintable(reason));
        return EXIT_FAILURE;
    }
    GnomeSession session;
    if (!session.start(QStringLiteral("pl"))) {
        std::fprintf(stderr, "bench_gnometyping cannot run: %s\n", qPrintable(session.errorString()));
        return EXIT_FAILURE;
    }
    const std::unique_ptr<QProcess> answerer = session.answerDialog(GnomeSession::Answer::Share, grantTimeoutMs);
    QProcess client;
    client.setProcessEnvironment(session.environment());
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList command =
        session.wrapper() + QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--portal-client")};
    client.start(command.constFirst(), command.mid(1));
    QByteArray output;
    while (client.state() != QProcess::NotRunning || client.bytesAvailable() > 0) {
        client.waitForReadyRead(1000);
        while (client.canReadLine()) {
            const QByteArray line = client.readLine();
            output += line;
            if (!line.startsWith("medians "))
                std::fputs(line.constData(), stdout);
            std::fflush(stdout);
        }
    }
    answerer->kill();
    answerer->waitForFinished(5000);
    const QList<QByteArray> medians = output.mid(output.lastIndexOf("medians ")).trimmed().split(' ');
    if (client.exitCode() != 0 || medians.size() != 3) {
        std::fprintf(stderr, "bench_gnometyping: the portal's side did not finish:\n%s\n", qPrintable(session.log()));
        return EXIT_FAILURE;
    }
    const double portal = medians.at(1).toDouble();
    std::printf("median arrival of the last of %d characters: XTest %.2f ms, GNOME RemoteDesktop portal %.2f ms "
                "(%.1f× XTest), portal with Polish text %.2f ms\n",
                textLength, *xtest, portal, *xtest > 0 ? portal / *xtest : 0.0, medians.at(2).toDouble());
    return EXIT_SUCCESS;
}
