#include "ui/aboutpanel.h"

#include "core/programinfo.h"

#include "ui_aboutpanel.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

AboutPanel::AboutPanel(QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::AboutPanel>())
{
    m_ui->setupUi(this);
    connect(m_ui->documentationLink, &QLabel::linkActivated, this, &AboutPanel::openDocumentation);
    connect(m_ui->versionLabel, &QLabel::linkActivated, this, &AboutPanel::openDocumentation);
    showTexts();
}

AboutPanel::~AboutPanel() = default;

void AboutPanel::setTypingRoute(const KeyboardInjector& keyboard)
{
    m_backend = keyboard.backend();
    m_reach = keyboard.reach();
    showTexts();
}

QString AboutPanel::typingRouteText(std::optional<KeyboardBackend> backend, KeyboardInjector::Reach reach,
                                    const QString& platformName)
{
    if (!backend || reach == KeyboardInjector::Reach::NoWindow) {
        const bool onDesktop = platformName == u"xcb" || platformName.startsWith(u"wayland");
        return onDesktop ? tr("Wyniki nie są wpisywane, tylko zapisywane do pliku: pulpit nie udostępnia ani XTest, "
                              "ani wirtualnej klawiatury, ani portalu RemoteDesktop.")
                         : tr("Wyniki nie są wpisywane, tylko zapisywane do pliku: okno nie jest na pulpicie (%1).")
                               .arg(platformName);
    }
    switch (*backend) {
    case KeyboardBackend::VirtualKeyboard:
        return tr("Wpisywanie wyników: wirtualna klawiatura Wayland, którą udostępnia kompozytor.");
    case KeyboardBackend::KwinFakeInput:
        return tr("Wpisywanie wyników: sztuczne wejście KWin, które KDE Plasma udostępnia programowi bez pytania.");
    case KeyboardBackend::RemoteDesktopPortal:
        return tr("Wpisywanie wyników: portal RemoteDesktop pulpitu, bo pulpit nie udostępnia wirtualnej klawiatury.");
    case KeyboardBackend::XTest:
        return reach == KeyboardInjector::Reach::X11WindowsOnly
                   ? tr("Wpisywanie wyników: XTest w XWayland, więc tylko do programów X11, bo pulpit nie "
                        "udostępnia innej drogi.")
                   : tr("Wpisywanie wyników: XTest serwera X.");
    }
    return {};
}

void AboutPanel::openDocumentation()
{
    const QUrl documentation = ProgramInfo::documentationUrl();
    if (!documentation.isEmpty())
        QDesktopServices::openUrl(documentation);
}

void AboutPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        showTexts();
    }
    QWidget::changeEvent(event);
}

void AboutPanel::showTexts()
{
    m_ui->productLabel->setText(ProgramInfo::title());
    m_ui->versionLabel->setText(tr("Wersja %1").arg(ProgramInfo::version()));
    m_ui->typingReachLabel->setText(typingRouteText(m_backend, m_reach, QGuiApplication::platformName()));
    const QString documentation = ProgramInfo::documentationFolder();
    m_ui->documentationLink->setVisible(!documentation.isEmpty());
    m_ui->documentationLink->setText(
        tr("Dokumentacja: <a href=\"%1\">%2</a>")
            .arg(ProgramInfo::documentationUrl().toString(QUrl::FullyEncoded), documentation.toHtmlEscaped()));
}
