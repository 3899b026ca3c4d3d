// How long a burst of typing takes to arrive in another program's window, through the real X11
// backend under an X server of its own. Prints figures only; it fails only when it cannot run.

#include "platform/keyboardinjector.h"
#include "processing/delivery.h"
#include "processing/processingoptions.h"
#include "support/receiver/receiverprocess.h"
#include "support/temporaryprofile.h"
#include "support/xvfbserver.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int textLength = 1000;
constexpr int rounds = 5;
constexpr int arrivalTimeoutMs = 60000;

// Letters of both cases, digits, punctuation and spaces, all of them on the US layout, in an order
// that is the same on every run so that runs compare.
QByteArray benchmarkText()
{
    const QByteArray pool = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-_/()!?@#%&*+=";
    QByteArray text;
    quint32 seed = 12345;
    for (int i = 0; i < textLength; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += pool[qsizetype((seed >> 16) % quint32(pool.size()))];
    }
    return text;
}

// The receiver's tokens back into the characters they stand for.
QByteArray typedText(const QStringList& keys)
{
    QByteArray text;
    for (QString key : keys) {
        for (const QString& prefix : {QStringLiteral("Shift+"), QStringLiteral("AltGr+")}) {
            if (key.size() > prefix.size() && key.startsWith(prefix))
                key.remove(0, prefix.size());
        }
        text += key == u"Space" ? QByteArray(" ") : key.toUtf8();
    }
    return text;
}

struct Round
{
    qint64 sendNs = 0;
    qint64 arrivalNs = 0;
    qsizetype received = 0;
    bool identical = false;
    bool sameCharacters = false;
};

// 100 characters of a lab record, all on the US layout, and the same with 10 of them replaced by
// characters it has no key for, which go out on spare keys.
constexpr int shortLength = 100;
const QString spareCharacters = QStringLiteral("µ±°Ωążółćę");

QString shortText(bool withSpareKeys)
{
    QString text = QString::fromLatin1(benchmarkText().left(shortLength));
    if (withSpareKeys) {
        for (qsizetype i = 0; i < spareCharacters.size(); ++i)
            text[i * (shortLength / spareCharacters.size()) + 5] = spareCharacters[i];
    }
    return text;
}

// The server's whole core keyboard mapping, read on a connection of the benchmark's own.
QList<quint32> keyboardMapping(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_get_keyboard_mapping_cookie_t cookie =
        xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(setup->max_keycode - setup->min_keycode + 1));
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(connection, cookie, nullptr);
    if (!reply)
        return {};
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
    QList<quint32> mapping(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply));
    std::free(reply);
    return mapping;
}

// The median of the typing call and of the last character's arrival over a few rounds. Between rounds
// it waits until the spare keys are emptied again, so that each round binds its keys anew.
void benchSpareKeys(Delivery& delivery, ReceiverProcess& receiver, bool withSpareKeys)
{
    const QString text = shortText(withSpareKeys);
    constexpr int shortRounds = 9;
    constexpr int settleMs = 800;
    std::vector<qint64> calls;
    std::vector<qint64> arrivals;
    std::vector<qint64> restorations;
    int exact = 0;
    xcb_connection_t* watcher = xcb_connect(nullptr, nullptr);
    const QList<quint32> pristine = keyboardMapping(watcher);
    for (int index = 0; index <= shortRounds; ++index) {
        receiver.waitFor([] { return false; }, settleMs);
        receiver.clearKeys();
        QElapsedTimer timer;
        timer.start();
        delivery.typeText(text.toUtf8());
        const qint64 call = timer.nsecsElapsed();
        const bool complete = receiver.waitForKeys(shortLength, arrivalTimeoutMs);
        const qint64 arrival = timer.nsecsElapsed();
        receiver.waitFor([] { return false; }, 20);
        if (QString::fromUtf8(typedText(receiver.keys())) == text)
            ++exact;
        // Polled after the arrival and the pause above, every few milliseconds: a text with no spare key
        // shows what this figure is at the least.
        receiver.waitFor([&] { return keyboardMapping(watcher) == pristine; }, 5000);
        const qint64 restored = timer.nsecsElapsed();
        if (index == 0 || !complete)
            continue;
        calls.push_back(call);
        arrivals.push_back(arrival);
        restorations.push_back(restored);
    }
    xcb_disconnect(watcher);
    if (arrivals.empty()) {
        std::printf("%-28s no round delivered all %d characters\n", "", shortLength);
        return;
    }
    std::sort(calls.begin(), calls.end());
    std::sort(arrivals.begin(), arrivals.end());
    std::sort(restorations.begin(), restorations.end());
    std::printf("%3d characters, %2d on spare keys: typing call %7.2f ms, last character arrived after %7.2f ms, "
                "keymap as before after %7.2f ms (medians of %zu rounds), %d of %d rounds exact\n",
                shortLength, withSpareKeys ? int(spareCharacters.size()) : 0, double(calls[calls.size() / 2]) / 1e6,
                double(arrivals[arrivals.size() / 2]) / 1e6, double(restorations[restorations.size() / 2]) / 1e6,
                arrivals.size(), exact, shortRounds + 1);
}

void printRound(const char* label, const Round& round)
{
    std::printf("%-8s typing call %8.2f ms, last character arrived after %8.2f ms (%7.1f characters/s), "
                "received %lld of %d, %s\n",
                label, double(round.sendNs) / 1e6, double(round.arrivalNs) / 1e6,
                round.arrivalNs > 0 ? double(round.received) * 1e9 / double(round.arrivalNs) : 0.0,
                static_cast<long long>(round.received), textLength,
                round.identical        ? "none lost or reordered"
                : round.sameCharacters ? "REORDERED"
                                       : "LOST OR CHANGED");
}

} // namespace

int main(int argc, char** argv)
{
    TemporaryProfile profile;
    XvfbServer server;
    if (!server.startForApplication("bench_typing"))
        return EXIT_FAILURE;
    QGuiApplication application(argc, argv);

    ReceiverProcess receiver;
    if (!receiver.start(QStringLiteral(KWELTA_RECEIVER_PATH))) {
        std::fprintf(stderr, "bench_typing cannot run: %s\n", qPrintable(receiver.errorString()));
        return EXIT_FAILURE;
    }
    const std::unique_ptr<KeyboardInjector> keyboard = createKeyboardInjector();
    if (!keyboard->isAvailable()) {
        std::fprintf(stderr, "bench_typing cannot run: no keystroke output on %s\n", qPrintable(server.display()));
        return EXIT_FAILURE;
    }
    const ProcessingOptions options;
    Delivery delivery(options, *keyboard);

    const QByteArray text = benchmarkText();
    QByteArray sortedText = text;
    std::sort(sortedText.begin(), sortedText.end());

    std::printf("bench_typing: %d characters through Delivery::typeText into the receiver window on %s\n", textLength,
                qPrintable(server.display()));
    std::vector<qint64> arrivals;
    // The first round also pays for building the layout table; it is shown but not in the median.
    for (int index = 0; index <= rounds; ++index) {
        receiver.clearKeys();
        Round round;
        QElapsedTimer timer;
        timer.start();
        delivery.typeText(text);
        round.sendNs = timer.nsecsElapsed();
        const bool complete = receiver.waitForKeys(textLength, arrivalTimeoutMs);
        round.arrivalNs = timer.nsecsElapsed();
        // A few more milliseconds let surplus keys show up as a wrong count.
        receiver.waitFor([] { return false; }, 20);

        const QByteArray received = typedText(receiver.keys());
        round.received = receiver.keys().size();
        round.identical = received == text;
        QByteArray sortedReceived = received;
        std::sort(sortedReceived.begin(), sortedReceived.end());
        round.sameCharacters = sortedReceived == sortedText;
        if (!complete)
            round.arrivalNs = 0;

        const QByteArray label = index == 0 ? QByteArray("warm-up") : "round " + QByteArray::number(index);
        printRound(label.constData(), round);
        if (index > 0 && complete)
            arrivals.push_back(round.arrivalNs);
    }

    if (arrivals.empty()) {
        std::printf("no round delivered all %d characters within %d ms\n", textLength, arrivalTimeoutMs);
    } else {
        std::sort(arrivals.begin(), arrivals.end());
        const double median = double(arrivals[arrivals.size() / 2]) / 1e6;
        std::printf("median arrival of the last character: %.2f ms for %d characters (%.3f ms per character)\n", median,
                    textLength, median / textLength);
    }

    // What characters the layout lacks cost: each is put on a spare key for the burst, which every
    // client (the receiver too) answers by reading the keymap again.
    benchSpareKeys(delivery, receiver, false);
    benchSpareKeys(delivery, receiver, true);
    return EXIT_SUCCESS;
}
