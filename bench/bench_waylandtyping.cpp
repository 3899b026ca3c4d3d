// 1,000 characters through the Wayland virtual keyboard backend into the receiver window as a native
// client of a headless sway, beside the same text through XTest into the receiver on an Xvfb, in one
// run. Prints figures only; it fails only when it cannot run.

#include "desktoptyping.h"
#include "platform/wayland/waylandkeyboardinjector.h"
#include "support/receiver/receiverprocess.h"
#include "support/swaysession.h"
#include "support/temporaryprofile.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

using namespace DesktopTyping;

namespace {

constexpr int arrivalTimeoutMs = 60000;

} // namespace

int main(int argc, char** argv)
{
    TemporaryProfile profile;
    QCoreApplication application(argc, argv);
    const QString asciiText = benchmarkText(asciiPool);
    const QString polishText = benchmarkText(polishPool);
    const std::optional<double> xtest =
        measureXTest("bench_waylandtyping", QStringLiteral(KWELTA_RECEIVER_PATH), arrivalTimeoutMs);
    if (!xtest)
        return EXIT_FAILURE;

    if (const QString reason = SwaySession::unavailableReason(); !reason.isEmpty()) {
        std::fprintf(stderr, "bench_waylandtyping cannot run the virtual keyboard: %s\n", qPrintable(reason));
        return EXIT_FAILURE;
    }
    SwaySession sway;
    if (!sway.start({QStringLiteral("input * xkb_layout pl")})) {
        std::fprintf(stderr, "bench_waylandtyping cannot run: %s\n", qPrintable(sway.errorString()));
        return EXIT_FAILURE;
    }
    const QProcessEnvironment environment = sway.environment();
    // This process connects as the session's programs do.
    qputenv("WAYLAND_DISPLAY", environment.value(QStringLiteral("WAYLAND_DISPLAY")).toLocal8Bit());
    WaylandKeyboardInjector keyboard;
    ReceiverProcess receiver;
    receiver.setLauncher(sway.wrapper(), environment);
    if (!keyboard.isAvailable() || !receiver.start(QStringLiteral(KWELTA_RECEIVER_PATH))) {
        std::fprintf(stderr, "bench_waylandtyping cannot run the virtual keyboard: %s %s\n",
                     qPrintable(keyboard.unavailableReason()), qPrintable(receiver.errorString()));
        return EXIT_FAILURE;
    }
    const double virtualKeyboard = measure("virtual keyboard", keyboard, receiver, asciiText, arrivalTimeoutMs);
    const double polish = measure("vk, Polish text", keyboard, receiver, polishText, arrivalTimeoutMs);
    receiver.stop();

    std::printf("median arrival of the last of %d characters: XTest %.2f ms, virtual keyboard %.2f ms "
                "(%.2f× XTest), virtual keyboard with Polish text %.2f ms\n",
                textLength, *xtest, virtualKeyboard, *xtest > 0 ? virtualKeyboard / *xtest : 0.0, polish);
    return EXIT_SUCCESS;
}
