#include "core/global.h"
#include "core/programinfo.h"
#include "core/settingsstore.h"
#include "support/configuredsettings.h"
#include "support/pagefit.h"
#include "support/scriptedmessages.h"
#include "support/temporaryprofile.h"
#include "ui/mainwindow.h"
#include "ui/programoptionspanel.h"
#include "ui/radiogroup.h"
#include "ui/settingskeeper.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

// The modules the build put beside this test program.
QString builtModule(const char* extension)
{
    return QCoreApplication::applicationFilePath() + u'.' + QLatin1String(extension);
}

// Every text a user can read in a window, by control: captions, titles, tooltips, list and combo items.
QMap<QString, QString> visibleTexts(const QWidget* window)
{
    QMap<QString, QString> texts;
    QList<const QWidget*> widgets{window};
    for (const QWidget* child : window->findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : std::as_const(widgets)) {
        const QString name = widget->objectName();
        if (name.isEmpty() || widget->isHidden() || qobject_cast<const QLineEdit*>(widget))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts[name] = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts[name] = button->text();
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            texts[name] = group->title();
        else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
            for (int i = 0; i < list->count(); ++i)
                texts[name + u'/' + QString::number(i)] = list->item(i)->text();
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                texts[name + u'/' + QString::number(i)] = combo->itemText(i);
        }
        if (!widget->toolTip().isEmpty())
            texts[name + QStringLiteral("/toolTip")] = widget->toolTip();
    }
    return texts;
}

// Texts that read the same in every language: names, numbers, symbols, units.
bool languageNeutral(const QString& text)
{
    static const QStringList same = {ProgramInfo::title(),
                                     "Kwelta",
                                     "Ostrel",
                                     "English",
                                     "Polski",
                                     "TCP",
                                     "UDP",
                                     "Ethernet",
                                     "GNU General Public License, version 3 or later",
                                     "Tab",
                                     "Enter",
                                     "s",
                                     "ms",
                                     "min",
                                     "h",
                                     "Zero",
                                     "&Format",
                                     "Port:",
                                     "Status:",
                                     "Sx1",
                                     "bps",
                                     "Format:",
                                     "RTS/CTS",
                                     "XON/XOFF"};
    bool hasLetter = false;
    for (QChar c : text)
        hasLetter = hasLetter || c.isLetter();
    // Serial frames as scales' manuals write them ("7E1").
    static const QRegularExpression frame(QStringLiteral("^[78][NEO][12]$"));
    return !hasLetter || same.contains(text) || text.startsWith(u'/') || text.startsWith(QStringLiteral("(/")) ||
           frame.match(text).hasMatch();
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startShowsTheStoredLanguage_data();
    void startShowsTheStoredLanguage();
    void switchKeepsEveryValue_data();
    void switchKeepsEveryValue();
    void missingModules_data();
    void missingModules();
    void noTextIsLeftUntranslated();
    void qtsOwnTextsFollowTheLanguage();
    void statusAndFileFollowTheLanguage();
    void everyPageFitsInBothLanguages_data();
    void everyPageFitsInBothLanguages();

private:
    // Starts the window with the stored language and the modules of `installed` beside the program,
    // up to the start's timed step that applies the language.
    void start(int language, const QStringList& installed = {"ENG", "PLK"});
    template <typename T>
    T* control(const char* name) const
    {
        T* found = m_form->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    std::unique_ptr<TemporaryProfile> m_profile;
    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<ScriptedMessages> m_messages;
    std::unique_ptr<MainWindow> m_form;
};

void TestLanguage::init()
{
    m_profile = std::make_unique<TemporaryProfile>();
    m_programDir = std::make_unique<QTemporaryDir>();
    m_messages = std::make_unique<ScriptedMessages>();
}

void TestLanguage::cleanup()
{
    m_form.reset();
    m_messages.reset();
    m_programDir.reset();
    m_profile.reset();
}

void TestLanguage::start(int language, const QStringList& installed)
{
    // "EN" and "PL" are the built English and Polish modules under the two-letter names; "ENG:FIFO" and
    // the like put something else by the module's name: only a translation file's header (its magic
    // number), a folder, a FIFO, or bytes that are no translation file.
    for (const QString& entry : installed) {
        const QString extension = entry.section(u':', 0, 0);
        const QString kind = entry.section(u':', 1);
        const QString file = m_programDir->filePath(QStringLiteral("kwelta.") + extension);
        if (kind.isEmpty()) {
            QVERIFY(QFile::copy(builtModule(extension.startsWith(u'E') ? "ENG" : "PLK"), file));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(file));
        } else if (kind == QLatin1String("FIFO")) {
            QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0644), 0);
        } else {
            QFile written(file);
            QVERIFY(written.open(QIODevice::WriteOnly));
            written.write(kind == QLatin1String("header") ? QByteArray::fromHex("3cb86418caef9c95cd211cbf60a1bddd")
                                                          : QByteArray(1000, char(0xA5)));
        }
    }
    {
        // A whole settings file, as an earlier close wrote it, with values of its own where a switch
        // could lose them.
        const SettingValues own = {{"ComPort", "7"},
                                   {"EthIP", "10.1.2.3"},
                                   {"EthPort", "4001"},
                                   {"EthProtocol", "1"},
                                   {"DecimalSeparator", "1"},
                                   {"SendFields", "1000001"},
                                   {"InsBetweenFields", "1"},
                                   {"InsAfterFields", "0"},
                                   {"RepeatTime", "5"},
                                   {"RepeatUnit", "2"},
                                   {"BufferSize", "512"},
                                   {"Destination", "1"},
                                   {"OutputFile", ""},
                                   {"SpecialShortCut", "Ctrl+F2"},
                                   {"TareShortCut", "F3"},
                                   {"ZeroShortCut", "Shift+F4"},
                                   {"PrintShortCut", "Alt+F5"},
                                   {"ReadOnlyStable", "1"},
                                   {"SpecialOrder", "SR"},
                                   {"ResultFormat", "0.00"},
                                   {"ReportTime", "1"},
                                   {"RemoveScanerFrame", "1"},
                                   {"ReportDataDelay", "4"}};
        QSettings settings(SettingsStore::defaultFilePath(), QSettings::IniFormat);
        for (const auto& [name, value] : configuredSettings(QString()) + own)
            settings.setValue(name, value);
        settings.setValue(QStringLiteral("Language"), QString::number(language));
    }
    // An hour old, so that a later write by the program shows.
    QFile written(SettingsStore::defaultFilePath());
    QVERIFY(written.open(QIODevice::ReadWrite));
    QVERIFY(written.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    written.close();
    m_form = std::make_unique<MainWindow>(m_profile->path());
    m_form->setProgramPath(m_programDir->filePath(QStringLiteral("kwelta")));
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    control<QTimer>("startUpTimer")->stop();
    m_form->startUp();
}

void TestLanguage::startShowsTheStoredLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("expected");
    const QStringList english = {"&Statistics",    "&Communication",   "About",    "&Help", "Clear", "Read from scale:",
                                 "No file chosen", "COM port closed.", "Open port"};
    const QStringList polish = {"&Statystyka",    "&Komunikacja",      "O programie",         "&Pomoc",     "Wyczyść",
                                "Czytaj z wagi:", "Nie wybrano pliku", "Zamknięty port COM.", "Otwórz port"};
    QTest::newRow("English") << 2057 << english;
    QTest::newRow("Polish") << 1045 << polish;
    QTest::newRow("none stored") << 0 << polish;
    QTest::newRow("German") << 1031 << polish;
}

void TestLanguage::startShowsTheStoredLanguage()
{
    QFETCH(int, language);
    QFETCH(QStringList, expected);
    start(language);
    const QStringList shown = {
        control<QAbstractButton>("statisticsButton")->text(), control<QAbstractButton>("communicationButton")->text(),
        control<QAbstractButton>("aboutButton")->text(),      control<QAbstractButton>("helpButton")->text(),
        control<QAbstractButton>("clearButton")->text(),      control<QGroupBox>("readModeGroup")->title(),
        control<QLineEdit>("outputFileEdit")->text(),         control<QLabel>("linkStatusLabel")->text(),
        control<QAbstractButton>("openPortButton")->text()};
    QCOMPARE(shown, expected);
    QVERIFY(m_messages->shown.isEmpty());
    QCOMPARE(m_form->windowTitle(), ProgramInfo::title());
    QCOMPARE(control<QLabel>("bannerShadow")->text(), ProgramInfo::title());
    QCOMPARE(m_form->settings().values().language, language == 2057 ? 2057 : 1045);
}

void TestLanguage::switchKeepsEveryValue_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QByteArray>("button");
    QTest::newRow("to English") << 1045 << QByteArray("englishButton");
    QTest::newRow("to Polish") << 2057 << QByteArray("polishButton");
}

void TestLanguage::switchKeepsEveryValue()
{
    QFETCH(int, from);
    QFETCH(QByteArray, button);
    start(from);
    // Typed and never saved.
    control<QLineEdit>("hostEdit")->setText(QStringLiteral("10.9.8.7"));
    control<QLineEdit>("ethPortEdit")->setText(QStringLiteral("4321"));
    control<QPlainTextEdit>("scriptEdit")->setPlainText(QStringLiteral(":m :u"));
    control<QCheckBox>("resultFormatBox")->setChecked(true);
    control<QLineEdit>("resultFormatEdit")->setText(QStringLiteral("0.000"));
    control<QComboBox>("dataDelayBox")->setCurrentIndex(7);
    control<QCheckBox>("typeIntoFocusBox")->setChecked(false);
    control<QCheckBox>("appendToFileBox")->setChecked(true);
    control<QLabel>("countLabel")->setText(QStringLiteral("12"));
    // Every five minutes, from the stored time and unit.
    control<QCheckBox>("cyclicReadBox")->setChecked(true);
    QVERIFY(control<QTimer>("repeatTimer")->isActive());

    control<QAbstractButton>(button.constData())->click();

    QVERIFY(control<QCheckBox>("cyclicReadBox")->isChecked());
    QVERIFY(control<QTimer>("repeatTimer")->isActive());
    QCOMPARE(control<QTimer>("repeatTimer")->interval(), 5 * 60000);

    QCOMPARE(control<QLineEdit>("hostEdit")->text(), QStringLiteral("10.9.8.7"));
    QCOMPARE(control<QLineEdit>("ethPortEdit")->text(), QStringLiteral("4321"));
    QCOMPARE(control<QPlainTextEdit>("scriptEdit")->toPlainText(), QStringLiteral(":m :u"));
    QVERIFY(control<QCheckBox>("resultFormatBox")->isChecked());
    QCOMPARE(control<QLineEdit>("resultFormatEdit")->text(), QStringLiteral("0.000"));
    QCOMPARE(control<QComboBox>("dataDelayBox")->currentIndex(), 7);
    QVERIFY(!control<QCheckBox>("typeIntoFocusBox")->isChecked());
    QVERIFY(control<QCheckBox>("appendToFileBox")->isChecked());
    QCOMPARE(control<QLabel>("countLabel")->text(), QStringLiteral("12"));
    QCOMPARE(m_form->settings().values().language, from == 1045 ? 2057 : 1045);
    QCOMPARE(control<QAbstractButton>("statisticsButton")->text(),
             from == 1045 ? QStringLiteral("&Statistics") : QStringLiteral("&Statystyka"));
    QVERIFY(m_form->isVisible());
}

void TestLanguage::missingModules_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("statisticsButton");
    QTest::newRow("English missing") << 2057 << QStringList{"PLK"} << QStringList{"Language file not found"}
                                     << "&Statystyka";
    QTest::newRow("Polish missing") << 1045 << QStringList{"ENG"} << QStringList{"Brak pliku języka"} << "&Statistics";
    QTest::newRow("English only as EN") << 2057 << QStringList{"EN"} << QStringList{} << "&Statistics";
    QTest::newRow("Polish only as PL") << 1045 << QStringList{"PL"} << QStringList{} << "&Statystyka";
    QTest::newRow("neither") << 2057 << QStringList{} << QStringList{"Language file not found", "Brak pliku języka"}
                             << QString();
    // A module that holds none of the program's texts is as good as missing.
    QTest::newRow("English only a header")
        << 2057 << QStringList{"ENG:header", "PLK"} << QStringList{"Language file not found"} << "&Statystyka";
    QTest::newRow("Polish only a header")
        << 1045 << QStringList{"ENG", "PLK:header"} << QStringList{"Brak pliku języka"} << "&Statistics";
    QTest::newRow("English header, EN whole")
        << 2057 << QStringList{"ENG:header", "EN"} << QStringList{} << "&Statistics";
    // A file is there, so it is not missing: it cannot be read.
    QTest::newRow("English a folder") << 2057 << QStringList{"ENG:folder", "PLK"}
                                      << QStringList{"Language file cannot be read"} << "&Statystyka";
    QTest::newRow("English a FIFO") << 2057 << QStringList{"ENG:FIFO", "PLK"}
                                    << QStringList{"Language file cannot be read"} << "&Statystyka";
    QTest::newRow("Polish a FIFO") << 1045 << QStringList{"ENG", "PLK:FIFO"}
                                   << QStringList{"Nie można odczytać pliku języka"} << "&Statistics";
    QTest::newRow("Polish random bytes") << 1045 << QStringList{"ENG", "PLK:random"}
                                         << QStringList{"Nie można odczytać pliku języka"} << "&Statistics";
    QTest::newRow("neither readable") << 1045 << QStringList{"ENG:random", "PLK:folder"}
                                      << QStringList{"Nie można odczytać pliku języka", "Language file cannot be read"}
                                      << QString();
    QTest::newRow("Polish missing, English a FIFO")
        << 1045 << QStringList{"ENG:FIFO"} << QStringList{"Brak pliku języka", "Language file cannot be read"}
        << QString();
}

void TestLanguage::missingModules()
{
    QFETCH(int, language);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, captions);
    QFETCH(QString, statisticsButton);
    start(language, installed);
    QStringList shown;
    for (const ScriptedMessages::Shown& message : std::as_const(m_messages->shown)) {
        shown.append(message.caption);
        QCOMPARE(message.icon, MessagePresenter::Icon::Error);
    }
    QCOMPARE(shown, captions);
    if (statisticsButton.isEmpty()) {
        // The program ends through the normal close, which writes the settings.
        QVERIFY(!m_form->isVisible());
        QVERIFY(QFileInfo(SettingsStore::defaultFilePath()).lastModified() >
                QDateTime::currentDateTime().addSecs(-600));
        QSettings written(SettingsStore::defaultFilePath(), QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("Language")).toString(), QString::number(language));
    } else {
        QVERIFY(m_form->isVisible());
        QCOMPARE(control<QAbstractButton>("statisticsButton")->text(), statisticsButton);
        // The language in use is the one stored at the close.
        QCOMPARE(m_form->settings().values().language, statisticsButton == QLatin1String("&Statistics") ? 2057 : 1045);
    }
}

// Whatever a window shows in Polish from the forms' design-time texts must read differently in English,
// and no design-time text may be left in the Polish module's windows but Polish ones.
void TestLanguage::noTextIsLeftUntranslated()
{
    start(1045);
    const QMap<QString, QString> polish = visibleTexts(m_form.get());
    control<QAbstractButton>("englishButton")->click();
    const QMap<QString, QString> english = visibleTexts(m_form.get());
    QCOMPARE(english.keys(), polish.keys());
    for (auto it = polish.cbegin(); it != polish.cend(); ++it) {
        if (languageNeutral(it.value()))
            continue;
        QVERIFY2(english.value(it.key()) != it.value(), qPrintable(it.key() + QStringLiteral(": ") + it.value()));
    }
    // German design-time words do not survive into either language.
    for (const QMap<QString, QString>& texts : {polish, english}) {
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            for (const char* german :
                 {"Statistik", "Kommunikation", "Hilfe", "Über", "Freiwählbar", "Löschen", "Anzahl", "Summe",
                  "Mittelwert", "Zeit", "Wert", "geschlossen", "Öffnen", "Windows"})
                QVERIFY2(!it.value().contains(QLatin1String(german)),
                         qPrintable(it.key() + QStringLiteral(": ") + it.value()));
        }
    }
}

// The buttons of Qt's own dialogs come from Qt's translations of the language in use.
void TestLanguage::qtsOwnTextsFollowTheLanguage()
{
    start(1045);
    const auto cancelText = [this] {
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel,
                        m_form.get());
        return box.button(QMessageBox::Cancel)->text().remove(u'&');
    };
    QCOMPARE(cancelText(), QStringLiteral("Anuluj"));
    control<QAbstractButton>("englishButton")->click();
    QCOMPARE(cancelText(), QStringLiteral("Cancel"));
}

// The texts the code put into the status line, the open/close button and the output file's label are set
// again in the new language; a path stays a path, in black.
void TestLanguage::statusAndFileFollowTheLanguage()
{
    start(1045);
    auto* status = control<QLabel>("linkStatusLabel");
    auto* open = control<QAbstractButton>("openPortButton");
    control<RadioGroup>("connectionGroup")->setItemIndex(1);
    QCOMPARE(status->text(), QStringLiteral("Rozłączono"));
    control<QAbstractButton>("englishButton")->click();
    QTRY_COMPARE(status->text(), QStringLiteral("Disconnected"));
    QCOMPARE(open->text(), QStringLiteral("Open port"));

    // Wanted and not connected: nobody listens on the port.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    control<QLineEdit>("hostEdit")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>("ethPortEdit")->setText(QString::number(closed.serverPort()));
    control<RadioGroup>("ethProtocolGroup")->setItemIndex(0);
    closed.close();
    open->click();
    QTRY_COMPARE(status->text(), QStringLiteral("Connecting..."));
    control<QAbstractButton>("polishButton")->click();
    QTRY_COMPARE(status->text(), QStringLiteral("Łączenie..."));
    QCOMPARE(open->text(), QStringLiteral("Zamknij port"));
    open->click();
    QTRY_COMPARE(status->text(), QStringLiteral("Rozłączono"));

    const QString path = m_programDir->filePath(QStringLiteral("wyniki.txt"));
    auto* programOptions = control<ProgramOptionsPanel>("programOptionsPage");
    programOptions->setOutputFile(path);
    control<QAbstractButton>("englishButton")->click();
    auto* file = control<QLineEdit>("outputFileEdit");
    QCOMPARE(file->text(), path);
    QCOMPARE(file->palette().color(QPalette::Active, file->foregroundRole()), QColor(Qt::black));
    programOptions->setOutputFile(QString());
    control<QAbstractButton>("polishButton")->click();
    QCOMPARE(file->text(), QStringLiteral("Nie wybrano pliku"));
    QCOMPARE(file->palette().color(QPalette::Active, file->foregroundRole()), QColor(Qt::red));
}

void TestLanguage::everyPageFitsInBothLanguages_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 2057;
    QTest::newRow("Polish") << 1045;
}

void TestLanguage::everyPageFitsInBothLanguages()
{
    QFETCH(int, language);
    start(language);
    // The designed 252 x 212 pixels at the least; more where the fonts need it.
    const QSize contentArea = control<QWidget>("pages")->size();
    QVERIFY2(contentArea.width() >= 252 && contentArea.height() >= 212, qPrintable(QDebug::toString(contentArea)));
    const QStringList problems = pageFitProblems(*m_form);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
