/*
 * Provides the window, login page, step handling and program running that both wizards share. A
 * click on Back or Next changes Step and calls the derived class's RunStep, which in turn calls
 * back into FrameStep1, FrameStep2 and ShowPage here. The login inputs of page 1 are read anew by
 * LoginParams for each connection, and pconexao is the single connection that the steps reopen on
 * different databases. RunTool locks the buttons while m_run works and turns its outcome into a
 * verdict; closing the window stops the program and drops the connection.
 */
#include "uWizardFrame.h"

#include "WizardCatalog.h"
#include "platform/ui/Prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Pages start right of the picture, which ends at 4 + 194 = 198, and reach to 204 + 401 = 605, the
// right edge of the close button (530 + 75). They end at 5 + 210 = 215, two pixels above the
// buttons. Change one of these and the others must follow.
constexpr int kPageLeft = 204;
constexpr int kPageTop = 5;
constexpr int kPageWidth = 401;
constexpr int kPageHeight = 210;
constexpr int kButtonTop = 217;

// The wizard's picture: a database drum over a dark gradient, with an arrow leaving it
// (backup) or entering it (restore).
QPixmap wizardPicture(TFwizardFrame::Kind kind, qreal ratio)
{
    const QSize size(194, 210);
    // Drawing below uses the logical size of 194 by 210; at a ratio of 2 the pixmap really holds
    // 388 by 420 pixels, so the picture stays sharp on dense screens.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x1d, 0x3f, 0x6e));
    sky.setColorAt(1, QColor(0x0b, 0x1a, 0x30));
    p.fillRect(QRect(QPoint(0, 0), size), sky);

    const QRectF drum(52, 58, 90, 96);
    const qreal lid = 24;
    QLinearGradient body(drum.left(), 0, drum.right(), 0);
    body.setColorAt(0, QColor(0x7f, 0xb2, 0xe5));
    body.setColorAt(0.5, QColor(0xc9, 0xe2, 0xfa));
    body.setColorAt(1, QColor(0x5d, 0x8f, 0xc4));
    QPainterPath side;
    // The side starts and ends half a lid height inside the drum's rectangle, where the ellipses
    // of lid and base are widest.
    side.moveTo(drum.left(), drum.top() + lid / 2);
    side.lineTo(drum.left(), drum.bottom() - lid / 2);
    // The arc runs from 180 degrees counter-clockwise through the bottom to the right edge, so it
    // starts exactly where the line before it ended.
    side.arcTo(QRectF(drum.left(), drum.bottom() - lid, drum.width(), lid), 180, 180);
    side.lineTo(drum.right(), drum.top() + lid / 2);
    side.closeSubpath();
    p.setPen(QPen(QColor(0x0b, 0x1a, 0x30), 1.5));
    p.setBrush(body);
    p.drawPath(side);
    for (int band = 1; band <= 2; ++band) {
        // The bands divide the 96 - 24 = 72 pixels between lid and base into thirds: 58 + 24 = 82
        // for the first and 106 for the second.
        const qreal y = drum.top() + band * (drum.height() - lid) / 3;
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, unlike arcTo above, hence the factor 16.
        p.drawArc(QRectF(drum.left(), y, drum.width(), lid), 180 * 16, 180 * 16);
    }
    p.setBrush(QColor(0xe6, 0xf2, 0xff));
    // Drawn after the side so that the lid covers its open top edge.
    p.drawEllipse(QRectF(drum.left(), drum.top(), drum.width(), lid));

    // The arrow: down and out of the drum for a backup, down into it for a restore.
    const bool out = kind == TFwizardFrame::Kind::Backup;
    // The tip is at bottom and the head begins 16 above it. For a restore the arrow runs from 14
    // to 62, just past the drum's top at 58; for a backup it runs from 120 to 186, below the
    // drum's base at 154.
    const qreal x = 150, top = out ? 120 : 14, bottom = out ? 186 : 62;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf5, 0xb0, 0x30));
    QPainterPath arrow;
    arrow.moveTo(x - 7, top);
    arrow.lineTo(x + 7, top);
    arrow.lineTo(x + 7, bottom - 16);
    arrow.lineTo(x + 16, bottom - 16);
    arrow.lineTo(x, bottom);
    arrow.lineTo(x - 16, bottom - 16);
    arrow.lineTo(x - 7, bottom - 16);
    arrow.closeSubpath();
    p.drawPath(arrow);

    p.setPen(QColor(0xe6, 0xf2, 0xff));
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    p.setFont(font);
    p.drawText(QRectF(8, 166, 140, 36), Qt::AlignLeft | Qt::AlignVCenter,
               out ? QStringLiteral("Backup") : QStringLiteral("Restore"));
    return pixmap;
}

} // namespace

// The list is built at the first call and kept for the life of the program, so callers may hold
// the reference.
const QStringList& TFwizardFrame::EncodingNames()
{
    static const QStringList names = {
        "BIG5", "EUC_CN", "EUC_JIS_2004", "EUC_JP", "EUC_KR", "EUC_TW", "GB18030", "GBK",
        "ISO_8859_5", "ISO_8859_6", "ISO_8859_7", "ISO_8859_8", "JOHAB", "LATIN1", "LATIN10",
        "LATIN2", "LATIN3", "LATIN4", "LATIN5", "LATIN6", "LATIN7", "LATIN8", "LATIN9",
        "MULE_INTERNAL", "SHIFT_JIS_2004", "SJIS", "SQL_ASCII", "UHC", "UTF8", "WIN1250",
        "WIN1251", "WIN1252", "WIN1253", "WIN1254", "WIN1255", "WIN1256", "WIN1257", "WIN1258",
        "WIN866", "WIN874"};
    return names;
}

// Builds the window and page 1. The derived constructor adds the later pages and its own close
// button.
TFwizardFrame::TFwizardFrame(Kind kind, QWidget* parent) : QWidget(parent)
{
    const bool backup = kind == Kind::Backup;
    setWindowTitle(backup ? QStringLiteral("Backup Wizard") : QStringLiteral("Restore Wizard"));
    // A fixed dialog-like window: system menu and minimize, no maximize, no resizing.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(615, 272);
    // In the middle of the screen, whole: left to the window manager, a new window may go
    // beside or below the windows open already, with its buttons off the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    imgWizard = new QLabel(this);
    imgWizard->setObjectName(QStringLiteral("imgWizard"));
    imgWizard->setGeometry(4, 5, 194, 210);
    imgWizard->setPixmap(wizardPicture(kind, devicePixelRatioF()));
    imgWizard->setScaledContents(true);

    btnBack = new QPushButton(QStringLiteral("< &Back"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnBack->setGeometry(368, kButtonTop, 75, 25);
    // Stays disabled until FrameStep2 has connected, since there is nothing before page 1.
    btnBack->setEnabled(false);
    btnNext = new QPushButton(QStringLiteral("&Next >"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setGeometry(445, kButtonTop, 75, 25);
    btnNext->setDefault(true);
    connect(btnBack, &QPushButton::clicked, this, &TFwizardFrame::btnBackClick);
    connect(btnNext, &QPushButton::clicked, this, &TFwizardFrame::btnNextClick);

    pPasso1 = AddPage(1);
    auto* page1 = new QVBoxLayout(pPasso1);
    page1->setContentsMargins(4, 0, 4, 0);
    page1->setSpacing(2);
    lblWelcome = new QLabel(backup ? QStringLiteral("Welcome to the backup wizard nortavel software")
                                   : QStringLiteral("Welcome to the restore wizard nortavel software"),
                            pPasso1);
    lblWelcome->setObjectName(QStringLiteral("lblWelcome"));
    QFont bold = lblWelcome->font();
    bold.setBold(true);
    lblWelcome->setFont(bold);
    lblSelect = new QLabel(QStringLiteral("Select the host, username and password to proceed"), pPasso1);
    lblSelect->setObjectName(QStringLiteral("lblSelect"));
    page1->addWidget(lblWelcome);
    page1->addWidget(lblSelect);

    gbAuthentication = new QGroupBox(QStringLiteral("Authentication"), pPasso1);
    gbAuthentication->setObjectName(QStringLiteral("gbAuthentication"));
    auto* form = new QFormLayout(gbAuthentication);
    form->setContentsMargins(8, 4, 8, 4);
    form->setVerticalSpacing(3);
    auto input = [this](const char* name, const QString& text, int maxLength) {
        auto* edit = new QLineEdit(text, gbAuthentication);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(maxLength);
        return edit;
    };
    edtHost = input("edtHost", QStringLiteral("localhost"), 64);
    edtUsername = input("edtUsername", {}, 64);
    edtPassword = input("edtPassword", {}, 64);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPort = input("edtPort", QStringLiteral("5432"), 10);
    // Digits alone can be typed in the backup wizard, yet the input may still be empty or too
    // large. Both wizards therefore depend on the port check in Reconnect.
    if (backup)
        edtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edtPort));
    cbCharset = new QComboBox(gbAuthentication);
    cbCharset->setObjectName(QStringLiteral("cbCharset"));
    // A name outside the list may be typed; if the server refuses it, FrameStep2 treats that as a
    // failed login.
    cbCharset->setEditable(true);
    cbCharset->addItems(EncodingNames());
    cbCharset->setCurrentText(QStringLiteral("UTF8"));
    form->addRow(QStringLiteral("Host:"), edtHost);
    form->addRow(QStringLiteral("Username:"), edtUsername);
    form->addRow(QStringLiteral("Password:"), edtPassword);
    form->addRow(QStringLiteral("Port:"), edtPort);
    form->addRow(QStringLiteral("Charset:"), cbCharset);
    page1->addWidget(gbAuthentication);
    page1->addStretch();
    // AddPage leaves pages hidden, and RunStep is pure virtual while this constructor runs, so
    // page 1 is shown directly.
    pPasso1->show();
}

TFwizardFrame::~TFwizardFrame() = default;

// Page numbers start at 1 and the list at 0. A number beyond the end grows the list; places
// skipped on the way hold null, which ShowPage passes over.
QWidget* TFwizardFrame::AddPage(int number)
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pPasso%1").arg(number));
    page->setGeometry(kPageLeft, kPageTop, kPageWidth, kPageHeight);
    page->hide();
    if (m_pages.size() < number)
        m_pages.resize(number);
    m_pages[number - 1] = page;
    return page;
}

// Expects a number of at least 1. A number without a page hides all pages.
void TFwizardFrame::ShowPage(int number)
{
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i])
            m_pages[i]->setVisible(i + 1 == number);
    if (number - 1 < m_pages.size() && m_pages[number - 1])
        m_pages[number - 1]->raise();
}

// type must be a focus type, FocusIn or FocusOut: the cast to QFocusEvent below is valid for those
// events.
bool TFwizardFrame::IsFocusMove(QEvent* event, QEvent::Type type)
{
    if (event->type() != type)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void TFwizardFrame::SetCloseButton(QPushButton* button)
{
    button->setParent(this);
    button->setGeometry(530, kButtonTop, 75, 25);
    // Goes through close() so that closeEvent also stops a running program and closes the
    // connection.
    connect(button, &QPushButton::clicked, this, &QWidget::close);
}

QPlainTextEdit* TFwizardFrame::AddLogMemo(QWidget* page, const QString& name)
{
    // Installs a layout on the page, so the page must not have one already.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("Log"), page);
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(4, 4, 4, 4);
    auto* memo = new QPlainTextEdit(group);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    // Nothing typed here to undo: recording every appended batch for undo would cost a fifth
    // of the time the memo spends taking a dump's tens of thousands of lines.
    memo->setUndoRedoEnabled(false);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    inner->addWidget(memo);
    layout->addWidget(group);
    return memo;
}

void TFwizardFrame::btnBackClick()
{
    // Step must change before RunStep, because the step that runs may set it again: FrameStep2
    // puts it back to 1 after a failure. Back is disabled on page 1, which keeps Step from falling
    // below 1.
    --Step;
    RunStep(Step);
}

void TFwizardFrame::btnNextClick()
{
    ++Step;
    RunStep(Step);
}

void TFwizardFrame::FrameStep1()
{
    btnBack->setEnabled(false);
    btnNext->setEnabled(true);
    ShowPage(1);
}

// Host and port are trimmed; user name and password are taken exactly as typed, since spaces may
// belong to them.
PgConnectionParams TFwizardFrame::LoginParams(const QString& database) const
{
    PgConnectionParams p;
    p.host = edtHost->text().trimmed();
    p.user = edtUsername->text();
    p.password = edtPassword->text();
    p.database = database;
    p.connectTimeout = 15;
    bool ok = false;
    // Text that is no number, an empty input or a value too large for an int ("9999999999") leaves
    // ok false. The port then becomes -1, which Reconnect turns into an error.
    p.port = edtPort->text().trimmed().toInt(&ok);
    if (!ok)
        p.port = -1;
    return p;
}

void TFwizardFrame::Reconnect(const QString& database)
{
    // The old connection goes first, so after any failure below pconexao is closed rather than
    // still on the previous database.
    pconexao.close();
    const PgConnectionParams p = LoginParams(database);
    // Accepts 1 to 65535. The message quotes the text as typed because p.port may just hold the -1
    // that stands for unreadable input.
    if (p.port <= 0 || p.port > 65535)
        throw PgError(QStringLiteral("\"%1\" is not a port number.").arg(edtPort->text()));
    pconexao.open(p);
}

// Page 2 is shown while the connection is still being made; a failure puts page 1 back in front.
bool TFwizardFrame::FrameStep2(QComboBox* cbDatabase)
{
    ShowPage(2);
    // Coming back from a later page: this page is not the last one.
    btnNext->setText(QStringLiteral("&Next >"));
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // No database has been chosen yet, so the login is tried on the maintenance database
        // "postgres", from which the others can be listed.
        Reconnect(QStringLiteral("postgres"));
        setClientEncoding(pconexao, cbCharset->currentText());
        btnBack->setEnabled(true);
        const QStringList databases = listDatabases(pconexao);
        // Coming back to this page keeps the database chosen before, when it is still there.
        const QString chosen = cbDatabase->currentText();
        // The choice has to be read before this line, because clearing the combo box empties its
        // text.
        cbDatabase->clear();
        cbDatabase->addItems(databases);
        if (databases.contains(chosen))
            cbDatabase->setCurrentText(chosen);
        QApplication::restoreOverrideCursor();
        return true;
    } catch (const PgError&) {
        QApplication::restoreOverrideCursor();
        // Next has already raised Step to 2. Without this reset, the next click would run step 3
        // with no login behind it.
        Step = 1;
        RunStep(1);
        pconexao.close();
        prompts().warning(QStringLiteral("Authentication failed!"), this);
        return false;
    }
}

// The early return for a problem comes before any button or cursor is touched, so there is nothing
// to undo on that path.
RunVerdict TFwizardFrame::RunTool(const PreparedRun& prepared, ToolKind kind, WizardLog& log)
{
    if (!log.fileProblem().isEmpty())
        log.line(log.fileProblem());
    if (!prepared.problem.isEmpty()) {
        log.line(prepared.problem);
        return {false, prepared.problem};
    }
    log.line(commandLineText(prepared.command));
    // The window waits for the program; only closing it (which stops the program) stays open.
    const bool backWasEnabled = btnBack->isEnabled();
    btnBack->setEnabled(false);
    btnNext->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ToolOutcome outcome = m_run.run(prepared.command, log);
    QApplication::restoreOverrideCursor();
    // Back returns to its earlier state, while Next stays disabled because the last step has been
    // carried out.
    btnBack->setEnabled(backWasEnabled);
    // The tool kind is passed along because the outcome is judged by the rules of the program that
    // ran.
    const RunVerdict verdict = judgeRun(kind, outcome);
    if (!verdict.note.isEmpty())
        log.line(verdict.note);
    return verdict;
}

void TFwizardFrame::closeEvent(QCloseEvent* event)
{
    // Leaving while a program runs stops it: nothing is left running behind the window.
    m_run.kill();
    pconexao.close();
    event->accept();
}
