// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsDialog.h"

#include "AutostartEntry.h"
#include "DigitsValidator.h"
#include "WarningLabelColour.h"
#include "alert/TestAlert.h"
#include "data/Data.h"
#include "data/PhraseBook.h"
#include "log/LogManager.h"
#include "metrics/MetricsAddress.h"
#include "net/ProbeRate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace Tarnwick {

SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent)
    , playSoundsCheckBox(new QCheckBox(this))
    , skinLineEdit(new QLineEdit(this))
    , pingTimeoutLineEdit(new QLineEdit(this))
    , pingTimeGapLineEdit(new QLineEdit(this))
    , logStateChangeCheckBox(new QCheckBox(this))
    , okButton(new QPushButton(tr("OK"), this))
    , cancelButton(new QPushButton(tr("Cancel"), this))
    , m_original(Settings::instance())
    , m_edited(m_original)
{
    setWindowTitle(tr("Settings - Tarn Wick"));
    playSoundsCheckBox->setObjectName(QStringLiteral("playSoundsCheckBox"));
    skinLineEdit->setObjectName(QStringLiteral("skinLineEdit"));
    pingTimeoutLineEdit->setObjectName(QStringLiteral("pingTimeoutLineEdit"));
    pingTimeGapLineEdit->setObjectName(QStringLiteral("pingTimeGapLineEdit"));
    logStateChangeCheckBox->setObjectName(QStringLiteral("logStateChangeCheckBox"));
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const QStringList labels = {tr("Play sounds"),
                                //: The folder of pictures the device list and the map are drawn with
                                tr("Skin template"), tr("Ping timeout (ms)"),
                                //: The pause before each device is probed, in milliseconds
                                tr("Ping time gap (ms)"), tr("Log device state change")};
    const QList<QWidget*> fields = {playSoundsCheckBox, skinLineEdit, pingTimeoutLineEdit, pingTimeGapLineEdit,
                                    logStateChangeCheckBox};
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(new QLabel(labels[row], this), row + 1, 1);
        grid->addWidget(fields[row], row + 1, 2);
    }
    m_grid = grid;
    addNumberRow(tr("Probe every device every N seconds"), "probePeriodLineEdit", &Settings::probePeriod,
                 Settings::MaxProbePeriodSeconds, tr("0 probes one device at a time, with the gap before each"));
    //: The pace probes leave at, for the whole list; above the default only for a network that takes it
    addNumberRow(tr("Most probes a second"), "mostProbesPerSecondLineEdit", &Settings::mostProbesPerSecond,
                 Settings::MostMostProbesPerSecond,
                 tr("From 1000 to 1000000; the default 5000 leaves a network undisturbed, more is for one that "
                    "takes it"));
    addPassRow();
    addNumberRow(tr("Disconnected after N missed replies"), "disconnectAfterLineEdit", &Settings::disconnectAfter,
                 Settings::MaxRepliesInARow, tr("1 changes the state at the first missed reply"));
    addNumberRow(tr("Connected after M replies"), "connectAfterLineEdit", &Settings::connectAfter,
                 Settings::MaxRepliesInARow, tr("1 changes the state at the first reply"));
    addNumberRow(tr("Keep history (days)"), "historyDaysLineEdit", &Settings::historyDays, Settings::MaxHistoryDays,
                 tr("Takes effect at the next start"));
    addNumberRow(tr("Largest history file (MB)"), "historyMegabytesLineEdit", &Settings::historyMegabytes,
                 Settings::MaxHistoryMegabytes, tr("The oldest results go first; takes effect at the next start"));
    addFirstHopRow();
    addMetricsRow();
    addCheckRow(tr("Start hidden in the tray"), "startHiddenCheckBox", &Settings::startHidden);
    addCheckRow(tr("Start with my desktop session"), "autostartCheckBox", &Settings::autostart);
    addAppearanceRow();
    addNumberRow(tr("Slow when the average round trip exceeds N ms"), "slowAverageLineEdit", &Settings::slowAverageMs,
                 Settings::MaxMilliseconds, tr("0: never slow by its round trip"));
    //: Goes on from the row above: slow when the average round trip exceeds N ms, or loss exceeds P per cent
    addNumberRow(tr("…or loss exceeds P %"), "slowLossLineEdit", &Settings::slowLossPercent, 100,
                 tr("0: never slow by its loss"));
    //: Goes on from the two rows above: the number of results a device is judged over
    addNumberRow(tr("over the last M results"), "slowResultsLineEdit", &Settings::slowResults, Settings::MaxSlowResults,
                 tr("A device is judged once it has as many results"));
    addAlertRows();
    addNetworkWatchRows();
    connect(this, &QDialog::finished, this, &SettingsDialog::applyOnClose);
    // The settings outgrow a small screen: they scroll there rather than squeeze into each other.
    auto* form = new QWidget;
    form->setLayout(grid);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form);
    scroll->setMinimumWidth(form->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    layout->addWidget(scroll);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(50);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    skinLineEdit->setEnabled(true);

    playSoundsCheckBox->setCheckState(m_original.playSounds ? Qt::Checked : Qt::Unchecked);
    skinLineEdit->setText(m_original.skin);
    // Digits only, within bounds: "2s" is not a 2 ms time-out, nor -100 a gap of none.
    pingTimeoutLineEdit->setValidator(new DigitsValidator(Settings::MaxMilliseconds, pingTimeoutLineEdit));
    pingTimeGapLineEdit->setValidator(new DigitsValidator(Settings::MaxMilliseconds, pingTimeGapLineEdit));
    pingTimeoutLineEdit->setText(QString::number(m_original.pingTimeout.load()));
    pingTimeGapLineEdit->setText(QString::number(m_original.pingTimeGap.load()));
    logStateChangeCheckBox->setCheckState(m_original.logStateChange ? Qt::Checked : Qt::Unchecked);

    connect(cancelButton, &QPushButton::pressed, this, &SettingsDialog::CancelButtonClicked);
    connect(playSoundsCheckBox, &QCheckBox::stateChanged, this, &SettingsDialog::PlaySoundsCheckBoxStateChanged);
    connect(skinLineEdit, &QLineEdit::textChanged, this, &SettingsDialog::SkinLineEditTextChanged);
    connect(pingTimeoutLineEdit, &QLineEdit::textChanged, this, &SettingsDialog::PingTimeoutLineEditTextChanged);
    connect(pingTimeGapLineEdit, &QLineEdit::textChanged, this, &SettingsDialog::PingTimeGapLineEditTextChanged);
    connect(logStateChangeCheckBox, &QCheckBox::stateChanged, this,
            &SettingsDialog::LogStateChangeCheckBoxStateChanged);
    connect(okButton, &QPushButton::pressed, this, &QDialog::accept);

    setBaseSize(300, 150);
    setMinimumSize(300, 150);
    // As tall as the settings need, within the screen.
    const int wanted = form->sizeHint().height() + okButton->sizeHint().height() + 3 * layout->spacing()
        + layout->contentsMargins().top() + layout->contentsMargins().bottom();
    const QScreen* shown = screen();
    const int room = shown ? shown->availableGeometry().height() * 9 / 10 : wanted;
    resize(scroll->minimumWidth() + layout->contentsMargins().left() + layout->contentsMargins().right(),
           std::min(wanted, room));
}

void SettingsDialog::addNumberRow(const QString& label, const char* objectName, CopyableAtomic<int> Settings::*setting,
                                  int maximum, const QString& hint)
{
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setValidator(new DigitsValidator(maximum, field));
    field->setText(QString::number((m_original.*setting).load()));
    field->setToolTip(hint);
    const int row = m_grid->rowCount();
    m_grid->addWidget(new QLabel(label, this), row, 1);
    m_grid->addWidget(field, row, 2);
    connect(field, &QLineEdit::textChanged, this,
            [this, field, setting](const QString& text) { updateNumber(field, m_edited.*setting, text); });
}

namespace {

QString duration(qint64 seconds)
{
    if (seconds < 60)
        //: A duration: %1 seconds
        return QCoreApplication::translate("Tarnwick::SettingsDialog", "%1 s").arg(seconds);
    if (seconds < 3600)
        //: A duration: %1 minutes and %2 seconds
        return QCoreApplication::translate("Tarnwick::SettingsDialog", "%1 min %2 s")
            .arg(seconds / 60)
            .arg(seconds % 60);
    //: A duration: %1 hours and %2 minutes
    return QCoreApplication::translate("Tarnwick::SettingsDialog", "%1 h %2 min")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60);
}

} // namespace

void SettingsDialog::addPassRow()
{
    m_pass = new QLabel(this);
    m_pass->setObjectName(QStringLiteral("passLabel"));
    m_pass->setTextFormat(Qt::PlainText);
    m_pass->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The line keeps the room of its longest text whatever it says, so that typing never moves
    // the rows below it under the mouse. A list without devices has nothing to tell.
    if (Data::instance() && !Data::instance()->entries().isEmpty()) {
        m_pass->setText(passText(Data::instance()->entries().size(), 999999999, 999999999));
        m_pass->setMinimumSize(m_pass->sizeHint());
    } else {
        m_pass->hide();
    }
    m_grid->addWidget(m_pass, m_grid->rowCount(), 1, 1, 2);
    for (QLineEdit* field :
         {pingTimeoutLineEdit, pingTimeGapLineEdit, findChild<QLineEdit*>(QStringLiteral("probePeriodLineEdit")),
          findChild<QLineEdit*>(QStringLiteral("mostProbesPerSecondLineEdit"))})
        connect(field, &QLineEdit::textChanged, this, &SettingsDialog::showPass);
    showPass();
}

QString SettingsDialog::passText(qint64 devices, qint64 fastestMs, qint64 slowestMs)
{
    // Lines of their own rather than wrapped: a wrapped label's height is not what the grid
    // gives it.
    //: %n: the number of devices in the list; %1: the time a pass takes, %2: the longest it takes
    QString text = tr("A pass over the %n devices takes %1,\nup to %2 when none answers.", nullptr, int(devices))
                       .arg(duration(fastestMs / 1000), duration(slowestMs / 1000));
    if (slowestMs > 30000) {
        //: %1: the setting "Probe every device every N seconds", in its own words
        text += QLatin1Char('\n')
            + tr("\"%1\" probes them side by side\ninstead, each every N seconds.")
                  .arg(tr("Probe every device every N seconds"));
    }
    return text;
}

void SettingsDialog::showPass()
{
    const Settings& settings = m_edited;
    const QList<DeviceEntry> entries = Data::instance() ? Data::instance()->entries() : QList<DeviceEntry>();
    const qint64 devices = entries.size();
    if (devices == 0)
        return;
    if (settings.probePeriod.load() > 0) {
        // Side by side, the list may need more probes a second than the engine sends.
        const QString outgrown = ProbeRate::outgrownText(devices, ProbeRate::requestsOf(entries),
                                                         qint64(settings.probePeriod.load()) * 1000,
                                                         ProbeRate::ceilingOf(settings));
        m_pass->setText(outgrown.isEmpty() ? QString() : PhraseBook::translate(outgrown) + QLatin1Char('.'));
        return;
    }
    // Each device waits the gap, then answers at once or takes the whole time-out.
    const qint64 fastestMs = devices * settings.pingTimeGap.load();
    const qint64 slowestMs = devices * (qint64(settings.pingTimeGap.load()) + settings.pingTimeout.load());
    m_pass->setText(passText(devices, fastestMs, slowestMs));
}

void SettingsDialog::addFirstHopRow()
{
    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("firstHopComboBox"));
    box->setToolTip(tr("The device this computer reaches the network through; with it, the map's lines tell which "
                       "devices are only cut off behind a failed one"));
    // One entry a device: made apart and handed to the box in one go, and the box sized by a
    // typical entry rather than by measuring every one, so that a list of 100,000 devices
    // opens the dialog at once.
    QList<QStandardItem*> items;
    const auto item = [](const QString& text, const QString& ip) {
        auto* made = new QStandardItem(text);
        made->setData(ip, Qt::UserRole);
        return made;
    };
    //: No device is this computer's first hop
    items << item(tr("None"), QString());
    if (const Data* store = Data::instance()) {
        for (const DeviceEntry& entry : store->entries()) {
            //: %1: a device's address, %2: its description
            items << item(entry.description.isEmpty() ? entry.ip : tr("%1 (%2)").arg(entry.ip, entry.description),
                          entry.ip);
        }
    }
    auto* model = new QStandardItemModel(box);
    model->appendColumn(items);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(28);
    box->setModel(model);
    const int current = box->findData(m_original.firstHop);
    if (current < 0 && !m_original.firstHop.isEmpty())
        box->addItem(m_original.firstHop, m_original.firstHop);
    box->setCurrentIndex(std::max(0, box->findData(m_original.firstHop)));
    const int row = m_grid->rowCount();
    m_grid->addWidget(new QLabel(tr("This computer's first hop"), this), row, 1);
    m_grid->addWidget(box, row, 2);
    connect(box, &QComboBox::currentIndexChanged, this,
            [this, box] { m_edited.firstHop = box->currentData().toString(); });
}

void SettingsDialog::addAppearanceRow()
{
    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("appearanceComboBox"));
    //: The window is light or dark as the desktop prefers
    box->addItem(tr("Follow the desktop"), int(Appearance::FollowDesktop));
    //: The window's appearance: light colours
    box->addItem(tr("Light"), int(Appearance::Light));
    //: The window's appearance: dark colours
    box->addItem(tr("Dark"), int(Appearance::Dark));
    box->setCurrentIndex(box->findData(int(m_original.appearance)));
    auto* label = new QLabel(tr("Appearance"), this);
    label->setBuddy(box);
    const int row = m_grid->rowCount();
    m_grid->addWidget(label, row, 1);
    m_grid->addWidget(box, row, 2);
    connect(box, &QComboBox::currentIndexChanged, this,
            [this, box] { m_edited.appearance = Appearance(box->currentData().toInt()); });
}

void SettingsDialog::addMetricsRow()
{
    auto* field = new QLineEdit(m_original.metricsAddress, this);
    field->setObjectName(QStringLiteral("metricsAddressLineEdit"));
    //: An empty field: the setting is off
    field->setPlaceholderText(tr("off"));
    field->setToolTip(tr("Address and port of Prometheus metrics at /metrics, for example 127.0.0.1:9716 (a port alone "
                         "serves this computer only); empty: off. Takes effect at the next start"));
    // Why the program would refuse the address at its next start, said as it would say it, while
    // it is typed. The line keeps its room when empty, so the rows below stay where they are.
    auto* problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("metricsProblemLabel"));
    problem->setTextFormat(Qt::PlainText);
    problem->setWordWrap(true);
    problem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    problem->setFixedHeight(2 * problem->fontMetrics().lineSpacing());
    WarningLabelColour::keep(problem);
    const int row = m_grid->rowCount();
    m_grid->addWidget(new QLabel(tr("Serve metrics at"), this), row, 1);
    m_grid->addWidget(field, row, 2);
    m_grid->addWidget(problem, row + 1, 1, 1, 2);
    const auto check = [this, problem](const QString& text) {
        m_edited.metricsAddress = text.trimmed();
        const QString why = MetricsAddress::parse(text).error;
        problem->setText(PhraseBook::translate(why));
        // OK stays off while the address would be refused; Escape keeps the other edits only.
        okButton->setEnabled(why.isEmpty());
    };
    connect(field, &QLineEdit::textChanged, this, check);
    check(field->text());
}

void SettingsDialog::addCheckRow(const QString& label, const char* objectName, bool Settings::*setting)
{
    auto* box = new QCheckBox(this);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setChecked(m_original.*setting);
    const int row = m_grid->rowCount();
    m_grid->addWidget(new QLabel(label, this), row, 1);
    m_grid->addWidget(box, row, 2);
    connect(box, &QCheckBox::toggled, this, [this, setting](bool checked) { m_edited.*setting = checked; });
}

void SettingsDialog::addTextRow(const QString& label, const char* objectName, QString Settings::*setting,
                                const QString& hint, const QString& placeholder)
{
    auto* field = new QLineEdit(m_original.*setting, this);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setPlaceholderText(placeholder);
    field->setToolTip(hint);
    const int row = m_grid->rowCount();
    m_grid->addWidget(new QLabel(label, this), row, 1);
    m_grid->addWidget(field, row, 2);
    connect(field, &QLineEdit::textChanged, this,
            [this, setting](const QString& text) { m_edited.*setting = text.trimmed(); });
}

void SettingsDialog::addHeading(const QString& text)
{
    auto* heading = new QLabel(text, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setContentsMargins(0, 8, 0, 0);
    m_grid->addWidget(heading, m_grid->rowCount(), 1, 1, 2);
}

void SettingsDialog::addPeriodRow(const QString& label, const char* objectName, CopyableAtomic<int> Settings::*setting,
                                  int shortest, const QString& hint)
{
    auto* period = new QSpinBox(this);
    period->setObjectName(QString::fromLatin1(objectName));
    period->setRange(0, Settings::MaxNetworkWatchPeriod);
    //: The watch does not run
    period->setSpecialValueText(tr("Off"));
    //: After the number of seconds between two looks of a watch
    period->setSuffix(tr(" seconds"));
    period->setValue((m_original.*setting).load());
    period->setToolTip(hint);
    const int row = m_grid->rowCount();
    m_grid->addWidget(new QLabel(label, this), row, 1);
    m_grid->addWidget(period, row, 2);
    // A shorter period than the shortest is kept as the shortest, and shown so once typed.
    // The times between Off and the shortest mean the shortest: a step from Off goes to it, a step
    // down from it goes to Off, and one typed becomes it as the typing ends.
    period->setKeyboardTracking(false);
    connect(period, &QSpinBox::valueChanged, this,
            [this, period, setting, shortest, last = period->value()](int seconds) mutable {
                if (seconds > 0 && seconds < shortest) {
                    period->setValue(seconds == last - period->singleStep() ? 0 : shortest);
                    return;
                }
                last = seconds;
                m_edited.*setting = seconds;
            });
}

void SettingsDialog::addNetworkWatchRows()
{
    //: The heading of the settings of the network watch
    addHeading(tr("Network"));
    addPeriodRow(tr("Watch my network for new devices every"), "networkWatchPeriodSpinBox",
                 &Settings::networkWatchPeriod, Settings::MinNetworkWatchPeriod,
                 tr("Asks every address of the networks to watch by ARP, and the IPv6 neighbours, this often, "
                    "and tells of hardware not heard before; never more often than every %1 seconds")
                     .arg(Settings::MinNetworkWatchPeriod));
    addTextRow(tr("Networks to watch"), "networkWatchPrefixesLineEdit", &Settings::networkWatchPrefixes,
               tr("Networks such as 192.168.1.0/24 or fd00::/64, separated by commas or spaces, none larger than a "
                  "/16; empty: the directly connected networks"),
               //: An empty field: the networks watched are those this computer is directly connected to
               tr("the directly connected networks"));
    addPeriodRow(tr("Trace the paths to my devices every"), "pathWatchPeriodSpinBox", &Settings::pathWatchPeriod,
                 Settings::MinPathWatchPeriod,
                 tr("Finds the routers on the way to each device this often (one device a second), and whenever a "
                    "device's state changes; a device without a line on the map counts as behind the nearest device "
                    "of the list on its path"));
    addCheckRow(tr("Send an alert when a path changes"), "announcePathChangesCheckBox", &Settings::announcePathChanges);
}

void SettingsDialog::addAlertRows()
{
    //: The heading of the settings of where alerts go
    addHeading(tr("Alerts"));
    //: The names in capitals are environment variables: keep them as they are
    addTextRow(tr("Run on each alert"), "alertCommandLineEdit", &Settings::alertCommand,
               tr("A program and its arguments, quoted as in a shell but run without one; the alert is in "
                  "TARNWICK_TITLE, TARNWICK_TEXT, TARNWICK_ADDRESS, TARNWICK_DESCRIPTION, TARNWICK_STATE, "
                  "TARNWICK_BEHIND and TARNWICK_TIME"));
    addTextRow(tr("Post alerts to"), "webhookUrlLineEdit", &Settings::webhookUrl,
               tr("An http or https URL that each alert is posted to as JSON"));
    addTextRow(tr("Send alerts through Apprise"), "appriseUrlsLineEdit", &Settings::appriseUrls,
               tr("Apprise URLs separated by spaces, for example ntfys://ntfy.sh/my-topic or "
                  "mailtos://user:password@example.com (needs the apprise package)"));
    m_testAlertButton = new QPushButton(tr("Send a test alert"), this);
    m_testAlertButton->setObjectName(QStringLiteral("testAlertButton"));
    m_testAlertResult = new QLabel(this);
    m_testAlertResult->setObjectName(QStringLiteral("testAlertResult"));
    m_testAlertResult->setWordWrap(true);
    m_testAlertResult->setTextFormat(Qt::PlainText);
    m_testAlertResult->hide();
    m_grid->addWidget(m_testAlertButton, m_grid->rowCount(), 2);
    m_grid->addWidget(m_testAlertResult, m_grid->rowCount(), 1, 1, 2);
    connect(m_testAlertButton, &QPushButton::clicked, this, &SettingsDialog::sendTestAlert);
}

void SettingsDialog::sendTestAlert()
{
    m_testAlertButton->setEnabled(false);
    //: A test alert is on its way
    m_testAlertResult->setText(tr("Sending…"));
    m_testAlertResult->show();
    // The result sits below the button, often below the part of the settings in view; it is
    // brought into view once the layout has made room for its lines.
    const auto reveal = [this] {
        QTimer::singleShot(0, this, [this] {
            // The scroll area learns the new height of the settings from their layout request.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("settingsScrollArea")))
                scroll->ensureWidgetVisible(m_testAlertResult);
        });
    };
    reveal();
    auto* test = new TestAlert({m_edited.alertCommand, m_edited.webhookUrl, m_edited.appriseUrls}, this);
    auto lines = std::make_shared<QStringList>();
    LogManager::instance().log("Alerts", QT_TRANSLATE_NOOP("Phrases", "Test alert sent"));
    connect(test, &TestAlert::reported, this, [this, lines, reveal](const QString& line) {
        LogManager::instance().log("Alerts", PhraseBook::english(PhraseBook::TestAlertSays, {line}).toStdString());
        *lines << PhraseBook::translate(line);
        m_testAlertResult->setText(lines->join(QLatin1Char('\n')));
        reveal();
    });
    connect(test, &TestAlert::finished, m_testAlertButton, [this] { m_testAlertButton->setEnabled(true); });
    test->send(TestAlert::sample());
}

void SettingsDialog::applyOnClose()
{
    Settings& settings = Settings::instance();
    // Escape and the title bar keep the edits, but never an address the program would refuse.
    if (!MetricsAddress::parse(m_edited.metricsAddress).error.isEmpty())
        m_edited.metricsAddress = m_original.metricsAddress;
    // A number below its least ("Most probes a second" under 1000) is kept as the least it counts as.
    m_edited.keepInRanges();
    if (!m_cancelled) {
        const QStringList changed = settings.setEdited(m_original, m_edited);
        if (!changed.isEmpty())
            LogManager::instance().log(
                "Settings",
                PhraseBook::english(PhraseBook::SettingsChanged, {changed.join(QStringLiteral(", "))}).toStdString());
    }
    QString why;
    if (AutostartEntry::set(settings.autostart, &why))
        return;
    // The log keeps its English; the user reads the message in the interface's language.
    //: %1: the entry's file, %2: why it could not be changed
    constexpr const char* Problem = QT_TR_NOOP("The autostart entry \"%1\" could not be changed: %2.");
    // Quoted, so that a line break in the folder's name stays inside the message.
    qWarning() << QString::fromLatin1(Problem).arg(AutostartEntry::filePath(), why);
    // The setting tells what the desktop will do, and the user why it is not what was asked.
    settings.set(&Settings::autostart, AutostartEntry::exists());
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), tr(Problem).arg(AutostartEntry::filePath(), why),
                                QMessageBox::Ok, parentWidget());
    box->setObjectName(QStringLiteral("autostartProblem"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void SettingsDialog::CancelButtonClicked()
{
    m_cancelled = true;
    reject();
    close();
}

void SettingsDialog::PlaySoundsCheckBoxStateChanged(int nState)
{
    m_edited.playSounds = nState == Qt::Checked;
}

void SettingsDialog::SkinLineEditTextChanged(const QString& sText)
{
    m_edited.skin = sText;
}

void SettingsDialog::updateNumber(QLineEdit* field, CopyableAtomic<int>& setting, const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    const auto* validator = qobject_cast<const DigitsValidator*>(field->validator());
    if (!ok || value < 0 || (validator && value > validator->maximum()))
        return;
    setting = value;
    // "0250" shows as 250; the change runs this once more and then finds nothing to do.
    const QString normalised = QString::number(value);
    if (field->text() != normalised)
        field->setText(normalised);
}

void SettingsDialog::PingTimeoutLineEditTextChanged(const QString& sText)
{
    updateNumber(pingTimeoutLineEdit, m_edited.pingTimeout, sText);
}

void SettingsDialog::PingTimeGapLineEditTextChanged(const QString& sText)
{
    updateNumber(pingTimeGapLineEdit, m_edited.pingTimeGap, sText);
}

void SettingsDialog::LogStateChangeCheckBoxStateChanged(int nState)
{
    m_edited.logStateChange = nState == Qt::Checked;
}

} // namespace Tarnwick
