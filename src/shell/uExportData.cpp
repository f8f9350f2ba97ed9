/*
 * Lets the user pick a table, previews its first rows and exports it through a wizard.
 * TFexportData owns the wizard and one PgResultModel; TableChanged drives the preview, and
 * btnExecuteClick passes the table to the wizard and then to RunExport. A query waits in a nested
 * event loop, so TableChanged and FormClose can run in the middle of readTable. m_wanted,
 * m_reading, m_cancelled and m_closed carry the news between these calls, and one read at most is
 * under way. The wizard keeps the user's own ticks apart from what its boxes show for the chosen
 * format.
 */
#include "uExportData.h"

#include "platform/pg/PgConnection.h"
#include "platform/system/BusyGate.h"
#include "platform/ui/PdfDataWriter.h"
#include "platform/ui/PgResultModel.h"
#include "platform/ui/Prompts.h"
#include "common/DataFormatsBox.h"
#include "common/uParametros.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TFexportData> FexportData;

namespace {
// Rows the grid shows: a look at the table, not a copy of it.
constexpr int PreviewRows = 1000;

QLineEdit* lineEdit(QWidget* parent, const char* name, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

TFexportWizard::TFexportWizard(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("smeExport"));
    setWindowTitle(QStringLiteral("Export Data"));
    setModal(true);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QFormLayout;
    cbFormat = new QComboBox(this);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    // Runs before the list of formats is read, so that what it installs is in place by then.
    installPdfDataWriter();
    for (ExportFormat f : exportFormats())
        cbFormat->addItem(exportFormatName(f), int(f));
    left->addRow(QStringLiteral("Format:"), cbFormat);
    auto* fileRow = new QHBoxLayout;
    edtFileName = lineEdit(this, "edtFileName", QString());
    btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    fileRow->addWidget(edtFileName, 1);
    fileRow->addWidget(btnBrowse);
    left->addRow(QStringLiteral("File:"), fileRow);
    const ExportOptions defaults;
    chkTitleRow = new QCheckBox(QStringLiteral("Title row"), this);
    chkTitleRow->setObjectName(QStringLiteral("chkTitleRow"));
    chkTitleRow->setChecked(defaults.titleRow);
    // The remembered tick is set before formatChanged() first runs at the end of the constructor
    // and reads it.
    m_titleRow = defaults.titleRow;
    connect(chkTitleRow, &QCheckBox::toggled, this, [this](bool on) {
        // Only a tick made while the box is enabled is the user's own. formatChanged() also
        // changes the box when it is disabled, and those changes must not be remembered.
        if (chkTitleRow->isEnabled())
            m_titleRow = on;
    });
    left->addRow(chkTitleRow);
    chkByteOrderMark = new QCheckBox(QStringLiteral("Unicode byte-order mark"), this);
    chkByteOrderMark->setObjectName(QStringLiteral("chkByteOrderMark"));
    chkByteOrderMark->setChecked(defaults.byteOrderMark);
    m_byteOrderMark = defaults.byteOrderMark;
    connect(chkByteOrderMark, &QCheckBox::toggled, this, [this](bool on) {
        if (chkByteOrderMark->isEnabled())
            m_byteOrderMark = on;
    });
    left->addRow(chkByteOrderMark);
    edtFieldSeparator = lineEdit(this, "edtFieldSeparator", defaults.fieldSeparator);
    edtFieldSeparator->setMaxLength(1);
    left->addRow(QStringLiteral("Field separator:"), edtFieldSeparator);
    chkCreateTable = new QCheckBox(QStringLiteral("CREATE TABLE"), this);
    chkCreateTable->setObjectName(QStringLiteral("chkCreateTable"));
    chkCreateTable->setChecked(defaults.createTable);
    chkCreateTable->setEnabled(false); // the table's DDL is not written here
    left->addRow(chkCreateTable);
    edtTerminator = lineEdit(this, "edtTerminator", defaults.terminator);
    left->addRow(QStringLiteral("Statement terminator:"), edtTerminator);
    edtCommitText = lineEdit(this, "edtCommitText", defaults.commitText);
    left->addRow(QStringLiteral("Commit:"), edtCommitText);
    edtNullText = lineEdit(this, "edtNullText", defaults.nullText);
    left->addRow(QStringLiteral("Null:"), edtNullText);
    edtSqlTable = lineEdit(this, "edtSqlTable", QString());
    left->addRow(QStringLiteral("Table name:"), edtSqlTable);
    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("&Export"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    left->addRow(buttons);
    layout->addLayout(left, 1);
    gbFormats = new TDataFormatsBox(this);
    layout->addWidget(gbFormats);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The clipboard needs no file, so an empty name is accepted for that format alone.
        // Otherwise the wizard stays open.
        if (format() != ExportFormat::Clipboard && fileName().isEmpty()) {
            prompts().information(QStringLiteral("Type the name of the file!"), this);
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString suffix = exportFormatSuffix(format());
        const QString name = prompts().saveFileName(QStringLiteral("Export Data"),
                                                    QStringLiteral("%1 (*.%2)").arg(cbFormat->currentText(), suffix),
                                                    edtFileName->text(), suffix, this);
        if (!name.isEmpty())
            edtFileName->setText(name);
    });
    connect(cbFormat, &QComboBox::currentIndexChanged, this, &TFexportWizard::formatChanged);
    formatChanged();
}

// Calling formatChanged() again proposes a file name for the new table, in place of one typed for
// the table before.
void TFexportWizard::setTable(const TableName& table)
{
    m_table = table;
    edtSqlTable->setText(table.qualified());
    formatChanged();
}

// Adapts the inputs to the chosen format. The file name is proposed afresh at each change to a
// format that has a suffix, so a typed name is replaced; a format without a suffix leaves it as it
// is.
void TFexportWizard::formatChanged()
{
    const ExportFormat f = format();
    const QString suffix = exportFormatSuffix(f);
    edtFileName->setEnabled(f != ExportFormat::Clipboard);
    btnBrowse->setEnabled(f != ExportFormat::Clipboard);
    if (!suffix.isEmpty()) {
        // The home folder, under the table's name, with the format's suffix.
        const QString base = m_table.table.isEmpty() ? QStringLiteral("export") : m_table.table;
        QString safe = base;
        // Characters that separate folders or that Windows does not allow in file names become
        // underscores: with the suffix "txt", a table "sales/north" gives "sales_north.txt".
        safe.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
        edtFileName->setText(QDir::home().filePath(safe + QLatin1Char('.') + suffix));
    }
    const bool sql = f == ExportFormat::Sql;
    for (QWidget* w : {static_cast<QWidget*>(edtTerminator), static_cast<QWidget*>(edtCommitText),
                       static_cast<QWidget*>(edtNullText), static_cast<QWidget*>(edtSqlTable)})
        w->setEnabled(sql);
    edtFieldSeparator->setEnabled(f == ExportFormat::Text);
    // A box the format has no use for shows what its file does, greyed: the user's own tick
    // comes back with a format that takes it.
    const TitleRowUse titles = exportTitleRowUse(f);
    // Enabling goes before ticking. Suppose the user cleared the box and then picks a format that
    // always writes titles: the box is disabled first, so showing it ticked leaves m_titleRow
    // false, and the next optional format shows it clear again. In the other order the forced tick
    // would be stored as the user's.
    chkTitleRow->setEnabled(titles == TitleRowUse::Optional);
    chkTitleRow->setChecked(titles == TitleRowUse::Optional ? m_titleRow : titles == TitleRowUse::Always);
    const bool mark = exportTakesByteOrderMark(f);
    chkByteOrderMark->setEnabled(mark);
    chkByteOrderMark->setChecked(mark && m_byteOrderMark);
}

ExportFormat TFexportWizard::format() const
{
    return ExportFormat(cbFormat->currentData().toInt());
}

QString TFexportWizard::fileName() const
{
    return edtFileName->text().trimmed();
}

// The boxes are read as they are shown, so a greyed title row counts with the value its format
// forces and not with the remembered tick.
ExportOptions TFexportWizard::options() const
{
    ExportOptions o;
    o.formats = gbFormats->formats();
    o.titleRow = chkTitleRow->isChecked();
    o.byteOrderMark = chkByteOrderMark->isChecked();
    // With no separator typed, the default of ExportOptions stays in force; at(0) also needs at
    // least one character.
    if (!edtFieldSeparator->text().isEmpty())
        o.fieldSeparator = edtFieldSeparator->text().at(0);
    o.createTable = chkCreateTable->isChecked();
    o.terminator = edtTerminator->text();
    o.commitText = edtCommitText->text();
    o.nullText = edtNullText->text();
    // The target typed as SQL reads a name, as the table combo does.
    TableName target = m_table;
    try {
        // A name without a schema is resolved with the source table's schema at hand. If the text
        // cannot be resolved, the assignment does not happen and the target stays the source
        // table.
        target = ResolveTableName(edtSqlTable->text(), m_table.schema, {});
    } catch (const TransferError&) {
    }
    o.schema = target.schema;
    o.table = target.table;
    return o;
}

TFexportData::TFexportData(QWidget* parent) : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FexportData"));
    setWindowTitle(QStringLiteral("Export Data"));
    resize(770, 495);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Table:"), this));
    cbTable = new QComboBox(this);
    cbTable->setObjectName(QStringLiteral("cbTable"));
    cbTable->setEditable(true);
    // A typed name is used but does not join the list of tables.
    cbTable->setInsertPolicy(QComboBox::NoInsert);
    top->addWidget(cbTable, 1);
    layout->addLayout(top);
    dbData = new QTableView(this);
    dbData->setObjectName(QStringLiteral("dbData"));
    zData = new PgResultModel(this);
    zData->setObjectName(QStringLiteral("zData"));
    dbData->setModel(zData);
    layout->addWidget(dbData, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnExecute = new QPushButton(QStringLiteral("&Execute"), this);
    btnExecute->setObjectName(QStringLiteral("btnExecute"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnExecute);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    smeExport = new TFexportWizard(this);
    m_waitForConnection = new QTimer(this);
    // One shot for each start: TableChanged starts it again for as long as it finds the connection
    // busy, trying every 50 ms.
    m_waitForConnection->setSingleShot(true);
    m_waitForConnection->setInterval(50);
    connect(m_waitForConnection, &QTimer::timeout, this, &TFexportData::TableChanged);
    // Sent when the user picks an entry, not when the code sets one, so filling the box in
    // LoadTables starts no read. Typed names arrive through editingFinished below.
    connect(cbTable, &QComboBox::textActivated, this, &TFexportData::TableChanged);
    connect(cbTable->lineEdit(), &QLineEdit::editingFinished, this, &TFexportData::TableChanged);
    connect(btnExecute, &QPushButton::clicked, this, &TFexportData::btnExecuteClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

TFexportData::~TFexportData() = default;

void TFexportData::keyPressEvent(QKeyEvent* event)
{
    // Enter in the table box confirms the name typed there (its rows are read as it is left):
    // it must not reach Execute, the dialog's default button, and open the export wizard.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The focus is usually on the line edit inside the combo, so both the combo and its children
    // are tested.
    if (enter && (focusWidget() == cbTable || cbTable->isAncestorOf(focusWidget()))) {
        event->accept();
        return;
    }
    TFpadrao::keyPressEvent(event);
}

// Gives nullptr when there is no active connection. If listing the tables fails, the warning is
// shown and the dialog still opens with an empty list; m_connection is set by then, so a typed
// name can still be read.
TFexportData* TFexportData::Open()
{
    PgConnection* connection = ActiveConnection.get();
    if (!connection)
        return nullptr;
    auto* dialog = new TFexportData(QApplication::activeWindow());
    FexportData = dialog;
    try {
        dialog->Init(*connection, ActiveSchema);
    } catch (const PgError& e) {
        prompts().warning(e.text());
    }
    dialog->show();
    return dialog;
}

void TFexportData::Init(PgConnection& connection, const QString& schema)
{
    m_connection = &connection;
    m_schema = schema;
    LoadTables();
}

void TFexportData::LoadTables()
{
    cbTable->clear();
    m_tables = ListTransferTables(*m_connection, m_schema);
    cbTable->addItems(m_tables);
    // Adding items to an empty combo selects the first one. Clearing the choice and the text makes
    // the dialog open with no table named.
    cbTable->setCurrentIndex(-1);
    cbTable->setEditText(QString());
}

// Runs for each choice, for the timer and also from inside a running read. The newest name is
// noted before anything else, so that a call which returns early still leaves it for the loop
// below.
void TFexportData::TableChanged()
{
    m_wanted = cbTable->currentText();
    if (m_closed || !m_connection)
        return;
    // Tested ahead of isBusy(): during our own read the connection is busy too, and the choice
    // would go to the timer instead of stopping that read. A server that has accepted the cancel
    // is not asked again for the same read.
    if (m_reading) {
        // The read on its way is for a table the user has already left (arrowing through the
        // list): the server stops it, and the newest choice is read when it has returned.
        if (!m_cancelled && m_connection->isBusy())
            m_cancelled = m_connection->cancel();
        return;
    }
    if (m_connection->isBusy() || BusyGate::busy()) {
        // Another statement has the connection (this comes from inside its wait): the table is
        // read once it is free, never beside it.
        m_waitForConnection->start();
        return;
    }
    // The dialog may be freed while readTable waits. From then on no member may be touched, not
    // even to clear m_reading.
    const QPointer<TFexportData> self(this);
    m_reading = true;
    for (;;) {
        // This has to be a copy. readTable takes the name by reference and compares it with
        // m_wanted; given m_wanted itself it could never see that the choice has changed.
        const QString typed = m_wanted;
        m_cancelled = false;
        readTable(typed);
        if (!self)
            return;
        // Picking B during the read of A makes m_wanted differ, so the loop reads B. Going from A
        // to B and back to A leaves the names equal, but the read was cancelled and showed
        // nothing; m_cancelled is what makes A be read again.
        if (m_closed || (m_wanted == typed && !m_cancelled))
            break;
    }
    m_reading = false;
    m_cancelled = false;
}

// Fills the grid and prepares the wizard only if the whole read went through. The grid is emptied
// first, so a blank name or a failed read leaves no rows of the previous table.
void TFexportData::readTable(const QString& typed)
{
    zData->clear();
    if (typed.trimmed().isEmpty())
        return;
    // The read waits in a nested event loop, where the dialog may be closed and freed, or the
    // user may choose another table: nothing is shown for a read that was left.
    const QPointer<TFexportData> self(this);
    // The test for a freed dialog comes first, since the other three read its members. The typed
    // name belongs to the caller's stack and outlives the dialog.
    const auto left = [&] { return !self || m_closed || m_cancelled || m_wanted != typed; };
    try {
        const TableName table = ResolveTableName(typed, m_schema, m_tables);
        const PgResult rows = m_connection->query(
            QStringLiteral("select * from %1 limit %2").arg(table.qualified()).arg(PreviewRows));
        if (left())
            return;
        zData->setResult(rows);
        smeExport->setTable(table);
    } catch (const TransferError& e) {
        prompts().warning(e.message(), this);
    } catch (const PgError& e) {
        // A cancelled read ends in an error from the server. The user caused it by moving on, so
        // it is shown only while this read is still wanted.
        if (!left())
            prompts().warning(e.text(), this);
    }
}

void TFexportData::FormClose()
{
    TFpadrao::FormClose();
    // Set before the cancel, so that the read finds it when it returns and the loop in
    // TableChanged ends instead of starting another round.
    m_closed = true;
    m_waitForConnection->stop();
    // A preview read still running is of no use to anyone now.
    if (m_reading && !m_cancelled && m_connection && m_connection->isBusy())
        m_cancelled = m_connection->cancel();
}

// Resolves the name from the box again and does not rely on the preview, which may have failed or
// still be on its way.
void TFexportData::btnExecuteClick()
{
    if (cbTable->currentText().trimmed().isEmpty()) {
        prompts().information(QStringLiteral("Select a table!"), this);
        return;
    }
    TableName table;
    try {
        table = ResolveTableName(cbTable->currentText(), m_schema, m_tables);
    } catch (const TransferError& e) {
        prompts().warning(e.message(), this);
        return;
    }
    smeExport->setTable(table);
    if (smeExport->exec() != QDialog::Accepted)
        return;
    // The table is the one to read from. The names inside options() may differ from it, as they
    // come from the wizard's own table-name field.
    RunExport(table, smeExport->format(), smeExport->fileName(), smeExport->options());
}

// Exports without asking anything and tells the outcome in a message. True means the export went
// through; with no connection it gives false without a message.
bool TFexportData::RunExport(const TableName& table, ExportFormat format, const QString& fileName,
                             const ExportOptions& options)
{
    if (!m_connection)
        return false;
    QString clipboard;
    const ExportOutcome outcome = ExportTableToFile(*m_connection, table, format, fileName, options, &clipboard);
    if (!outcome.ok) {
        prompts().warning(outcome.message, this);
        return false;
    }
    // The text goes to the clipboard only after a successful export, so a failure leaves the
    // user's clipboard as it was.
    if (format == ExportFormat::Clipboard)
        QApplication::clipboard()->setText(clipboard);
    prompts().information(outcome.message, this);
    return true;
}
