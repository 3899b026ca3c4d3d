#pragma once

// What the benchmarks that type 1,000 characters into a desktop's receiver window share: the text, the
// rounds with their figures, and the same text through XTest on an Xvfb to compare with. Figures only;
// nothing here asserts on time.

#include "platform/keyboardinjector.h"
#include "platform/x11/x11keyboardinjector.h"
#include "processing/delivery.h"
#include "processing/processingoptions.h"
#include "support/receiver/receiverprocess.h"
#include "support/typedtext.h"
#include "support/xvfbserver.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace DesktopTyping {

constexpr int textLength = 1000;
constexpr int rounds = 5;

// Letters of both cases, digits, punctuation and spaces, all on the US layout, so that XTest can type it.
inline const QString asciiPool =
    QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-_/()!?@#%&*+=");
// Half of it beyond ASCII, reached through AltGr on the Polish layout, which a virtual keyboard's keymap
// has to take in first.
inline const QString polishPool = QStringLiteral("aąbcćdeęfghijklłmnńoóprsśtuwyzźżAĄCĆEĘLŁNŃOÓSŚZŹŻ0123456789 .,µ");

// The text of bench_typing: the same on every run.
inline QString benchmarkText(const QString& pool)
{
    QString text;
    quint32 seed = 12345;
    for (int i = 0; i < textLength; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += pool[qsizetype((seed >> 16) % quint32(pool.size()))];
    }
    return text;
}

// The median arrival time of the last character over the rounds, in ms; 0 when no round was complete.
inline double measure(const char* name, KeyboardInjector& keyboard, ReceiverProcess& receiver, const QString& text,
                      int arrivalTimeoutMs)
{
    const ProcessingOptions options;
    Delivery delivery(options, keyboard);
    std::vector<qint64> arrivals;
    // The first round also pays for building the tables and, on Wayland, for new keymaps.
    for (int index = 0; index <= rounds; ++index) {
        receiver.clearKeys();
        QElapsedTimer timer;
        timer.start();
        delivery.typeText(text.toUtf8());
        const qint64 sendNs = timer.nsecsElapsed();
        const bool complete = receiver.waitForKeys(textLength, arrivalTimeoutMs);
        const qint64 arrivalNs = timer.nsecsElapsed();
        receiver.waitFor([] { return false; }, 20);
        const bool identical = typedCharacters(receiver.keys()) == text;
        std::printf("%-16s %-8s typing call %8.2f ms, last character after %8.2f ms, received %lld of %d, %s\n", name,
                    index == 0 ? "warm-up" : qPrintable(QStringLiteral("round %1").arg(index)), double(sendNs) / 1e6,
                    double(arrivalNs) / 1e6, static_cast<long long>(receiver.keys().size()), textLength,
                    identical ? "all in order" : "LOST, CHANGED OR REORDERED");
        // A copy of a benchmark that runs as the session's user prints through a pipe.
        std::fflush(stdout);
        if (index > 0 && complete && identical)
            arrivals.push_back(arrivalNs);
    }
    if (arrivals.empty())
        return 0;
    std::sort(arrivals.begin(), arrivals.end());
    return double(arrivals[arrivals.size() / 2]) / 1e6;
}

// The ASCII text through XTest into the receiver on an Xvfb of its own: the median as measure() gives
// it, nothing when it cannot run (said on the standard error, with the benchmark's name).
inline std::optional<double> measureXTest(const char* benchmark, const QString& receiverPath, int arrivalTimeoutMs)
{
    XvfbServer server;
    if (!server.start()) {
        std::fprintf(stderr, "%s cannot run: %s\n", benchmark, qPrintable(server.errorString()));
        return std::nullopt;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    ReceiverProcess receiver;
    receiver.setLauncher({}, environment);
    X11KeyboardInjector keyboard;
    if (!receiver.start(receiverPath) || !keyboard.isAvailable()) {
        std::fprintf(stderr, "%s cannot run XTest: %s\n", benchmark, qPrintable(receiver.errorString()));
        return std::nullopt;
    }
    std::printf("%s: %d characters through Delivery::typeText into the receiver window\n", benchmark, textLength);
    std::fflush(stdout);
    return measure("XTest (Xvfb)", keyboard, receiver, benchmarkText(asciiPool), arrivalTimeoutMs);
}

} // namespace DesktopTyping
