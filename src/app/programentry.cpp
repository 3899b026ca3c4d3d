#include "app/programentry.h"

#include "app/commandline.h"
#include "app/singleinstance.h"
#include "app/terminationsignals.h"
#include "core/languagemodule.h"
#include "core/messagepresenter.h"
#include "core/programinfo.h"
#include "core/settingsstore.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QWidget>

namespace {

Q_LOGGING_CATEGORY(instanceLog, "kwelta.instance", QtWarningMsg)

// The language the window will speak: the stored one, or at a first start (no settings file) the
// locale's, so that the terminal and the window never disagree. Needs the application's names set.
qint32 terminalLanguage()
{
    const SettingsStore store;
    if (!QFileInfo::exists(store.filePath()))
        return LanguageModule::languageForLocale(QLocale::system().uiLanguages());
    if (!store.opens())
        return LanguageModule::Polish;
    return store.readInteger(Setting::Language).value_or(LanguageModule::Polish);
}

QString programNameOf(int argc, char** argv)
{
    QString programName = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QString();
    return programName.isEmpty() ? QStringLiteral("kwelta") : programName;
}

// The ignored arguments are reported before the window exists, in the language it will speak; the
// module is let go again, since the window loads its own at its first activation.
void reportIgnored(int argc, char** argv, const CommandLineRequest& request)
{
    if (request.ignored.isEmpty())
        return;
    LanguageModules modules(ProgramInfo::executablePath());
    if (modules.loadLanguageModule(terminalLanguage()) == LanguageModules::Found::Loaded)
        modules.useLoadedModule();
    reportIgnoredArguments(request, programNameOf(argc, argv));
}

// Anything but a plain start is answered on the terminal, before any window or link exists, in the
// language the window would speak. A scale command is handed to the running copy from here too: a
// QCoreApplication needs no display, so a key binding of a Wayland desktop, or a shell with no display
// at all, can give it.
int answerOnTerminal(int& argc, char** argv, const CommandLineRequest& request)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(SettingsStore::OrganisationName);
    QCoreApplication::setApplicationName(SettingsStore::ApplicationName);
    LanguageModules modules(ProgramInfo::executablePath());
    if (modules.loadLanguageModule(terminalLanguage()) == LanguageModules::Found::Loaded)
        modules.useLoadedModule();
    const QString programName = programNameOf(argc, argv);
    reportIgnoredArguments(request, programName);
    if (request.action == CommandLineRequest::Action::SendOrder)
        return answerCommandDelivery(SingleInstance::sendOrder(request.order), programName);
    return answerCommandLine(request, programName);
}

} // namespace

void bringWindowToFront(QWidget& window)
{
    if (window.isMinimized())
        window.showNormal();
    window.raise();
    window.activateWindow();
}

int runProgram(int& argc, char** argv, const std::function<std::unique_ptr<QWidget>()>& createMainWindow,
               const std::function<void(QWidget&)>& bringToFront,
               const std::function<void(QWidget&, ScaleOrder, OrderAnswer)>& handleOrder)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments += QString::fromLocal8Bit(argv[i]);
    const CommandLineRequest request = parseCommandLine(arguments);
    if (request.action != CommandLineRequest::Action::Run)
        return answerOnTerminal(argc, argv, request);

    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(SettingsStore::OrganisationName);
    QCoreApplication::setApplicationName(SettingsStore::ApplicationName);
    reportIgnored(argc, argv, request);

    SingleInstance instance;
    instance.acquire();
    if (!instance.hasHandle())
        qCWarning(instanceLog).noquote() << "the presence lock cannot be had, so more than one copy may run:"
                                         << instance.failure();
    const bool onlyOneInstance = readOnlyOneInstance();
    if (!mayRun(instance.hasHandle(), instance.existedAlready(), onlyOneInstance)) {
        // Let go of the presence before waiting on the others: if the running copy closes meanwhile, a
        // start that follows must not see this departing process as one that runs.
        instance.release();
        instance.broadcastStartMessage();
        return 0;
    }

    std::unique_ptr<QWidget> window = createMainWindow();
    if (!window)
        return 0;
    QObject::connect(&instance, &SingleInstance::startMessageReceived, window.get(),
                     [&bringToFront, &window] { bringToFront(*window); });
    if (handleOrder)
        instance.setOrderHandler([&handleOrder, &window](ScaleOrder order, OrderAnswer answer) {
            handleOrder(*window, order, std::move(answer));
        });
    // Listening only once the window can answer, and before it shows, so that a copy seen on screen
    // can always be called to the front. A copy that cannot listen still runs.
    instance.listen();
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::requested, &application, [] {
        // Whoever sent the signal (the session ending, the system shutting down) cannot wait for a click,
        // so nothing may hold the end up: what goes wrong from here on is logged instead of shown, the
        // dialogs that are up are dismissed (a port search stops), and every event loop is left, the
        // nested ones of boxes included. The window closes after the main loop, below.
        MessagePresenter::setUnattended();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
        }
        QCoreApplication::exit(0);
    });
    window->show();
    // A window manager activates a new window by itself; without one the first activation, which
    // loads the settings, would never come.
    window->activateWindow();
    QApplication::exec();

    // After a termination signal, the close the user would have made, with the settings written; the
    // window closed already otherwise, and closes only once. Out here no box's loop is left below it.
    window->close();
    window.reset();
    instance.release();
    return 0;
}
