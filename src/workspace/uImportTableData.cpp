/*
 * Imports a file or the clipboard into a table in stages. TFimportTableData resolves the table and
 * reads its columns, TFimportWizard collects format, options and the column-to-field mapping, and
 * RunImport builds a reader from the wizard's state for ImportTableData. Field choices live in the
 * mapping combo boxes as item data, zero-based with -1 for none; Preview and LoadSpecification
 * change them and mapping() reads them back. setColumns creates those combo boxes, so it has to
 * run before the wizard is shown. During the import an observer placed in PgConnection shows
 * TFimportStatus and passes its cancel request on through the progress callback.
 */
#include "uImportTableData.h"

#include "platform/export/ImportSpecifications.h"
#include "platform/pg/PgConnection.h"
#include "platform/ui/PgResultModel.h"
#include "platform/ui/Prompts.h"
#include "common/DataFormatsBox.h"
#include "workspace/uNewSchema.h"
#include "workspace/uSqlTabs.h"
#include "common/uStatementRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

QPointer<TFimportTableData> FimportTableData;

namespace {
// Preview tests this bound before it calls next(), so an eleventh record is never requested,
// however long the source is.
constexpr int PreviewRecords = 10;
// Limit in the select that fills the grid before and after an import; it does not limit how much
// is imported.
constexpr int GridRows = 1000;

// Shows the import's own status window from the start, in place of the execute-statement
// window, while its COPY runs; the observer in place before is put back afterwards.
class ImportStatusObserver : public PgWaitObserver
{
public:
    // Remembers the current observer before taking its place, then calls waitStarted itself so
    // that the window is up before the connection reports its first wait. The status pointer is
    // held by reference, so the caller's global follows the window as it is created and deleted.
    ImportStatusObserver(PgConnection& connection, QWidget* parent, QPointer<TFimportStatus>& status)
        : m_parent(parent), m_status(status), m_previous(PgConnection::waitObserver())
    {
        PgConnection::setWaitObserver(this);
        waitStarted(connection, QString());
    }
    // Puts the previous observer back before the window goes, so that PgConnection is not left
    // pointing at a destroyed object, even when the import ends in an exception. If the window is
    // already gone, the QPointer is null and the delete does nothing.
    ~ImportStatusObserver() override
    {
        PgConnection::setWaitObserver(m_previous);
        delete m_status.data();
    }
    // A copy's destructor would restore the old observer and delete the window while the first
    // object was still using both.
    ImportStatusObserver(const ImportStatusObserver&) = delete;
    ImportStatusObserver& operator=(const ImportStatusObserver&) = delete;

    // Can run many times in one import: the window is created once and then reused, and m_records
    // lets it reappear with the latest count instead of zero.
    void waitStarted(PgConnection& connection, const QString&) override
    {
        if (!m_status)
            m_status = new TFimportStatus(connection, m_parent);
        m_status->showRecords(m_records);
        m_status->show();
        m_status->raise();
    }
    // Hides the window rather than deleting it, so a cancel request stored in it survives until
    // progress() asks.
    void waitFinished(PgConnection&) override
    {
        if (m_status)
            m_status->hide();
    }
    // False once the user has cancelled.
    bool progress(qint64 records)
    {
        m_records = records;
        if (m_status)
            m_status->showRecords(records);
        // With no window there is nobody to cancel, so the import goes on.
        return !m_status || !m_status->cancelRequested();
    }

private:
    QWidget* m_parent;
    QPointer<TFimportStatus>& m_status;
    PgWaitObserver* m_previous;
    qint64 m_records = 0;
};
} // namespace

// The window flags ask for a title but no close button, leaving the Cancel button and Escape as
// the ways to stop. Application modality keeps the user from starting other work on the windows
// behind it while the import runs.
TFimportStatus::TFimportStatus(PgConnection& connection, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_connection(connection)
{
    setObjectName(QStringLiteral("FimportStatus"));
    setWindowTitle(QStringLiteral("Importing..."));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    lblRecords = new QLabel(this);
    lblRecords->setObjectName(QStringLiteral("lblRecords"));
    lblRecords->setAlignment(Qt::AlignCenter);
    lblRecords->setMinimumWidth(280);
    layout->addWidget(lblRecords);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
    connect(btnCancel, &QPushButton::clicked, this, &TFimportStatus::Cancel);
}

void TFimportStatus::showRecords(qint64 records)
{
    lblRecords->setText(QStringLiteral("Importing... %1 record(s) read").arg(records));
}

// Works on two sides: the flag makes the next progress() call return false, and the connection's
// cancel() addresses the statement running on the server. Disabling the button shows that the
// request was taken and prevents a second click.
void TFimportStatus::Cancel()
{
    m_cancelRequested = true;
    btnCancel->setEnabled(false);
    // The COPY ends with the server's "canceling statement" error, and nothing of it stays.
    m_connection.cancel();
}

// Escape arrives here. The base reject() is deliberately not called, because it would hide the
// window while the import was still winding down; the observer takes the window away instead.
void TFimportStatus::reject()
{
    Cancel();
}

TFimportWizard::TFimportWizard(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("smImportTableData"));
    setWindowTitle(QStringLiteral("Import Table Data"));
    setModal(true);
    resize(900, 560);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* form = new QFormLayout;
    cbFormat = new QComboBox(this);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    // The enum value is stored as item data, so format() and LoadSpecification do not depend on
    // the order of the list.
    for (ImportFormat f : importFormats())
        cbFormat->addItem(importFormatName(f), int(f));
    cbFormat->setCurrentIndex(cbFormat->findData(int(ImportFormat::Text)));
    form->addRow(QStringLiteral("Format:"), cbFormat);
    auto* fileRow = new QHBoxLayout;
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    btnBrowse = new QPushButton(QStringLiteral("..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    fileRow->addWidget(edtFileName, 1);
    fileRow->addWidget(btnBrowse);
    form->addRow(QStringLiteral("File:"), fileRow);
    // Starting values come from a default ImportOptions, so the dialog and code that uses the
    // struct directly begin with the same settings.
    const ImportOptions defaults;
    chkTitleRow = new QCheckBox(QStringLiteral("The first record holds the field names"), this);
    chkTitleRow->setObjectName(QStringLiteral("chkTitleRow"));
    chkTitleRow->setChecked(defaults.titleRow);
    form->addRow(chkTitleRow);
    edtFieldSeparator = new QLineEdit(QString(defaults.fieldSeparator), this);
    edtFieldSeparator->setObjectName(QStringLiteral("edtFieldSeparator"));
    // options() takes only the first character, so a longer separator could not be honoured.
    edtFieldSeparator->setMaxLength(1);
    form->addRow(QStringLiteral("Field separator:"), edtFieldSeparator);
    // Takes the member pointer by reference because it creates the edit box and stores it there.
    auto tagEdit = [&](QLineEdit*& edit, const char* name, const QString& text, const QString& label) {
        edit = new QLineEdit(text, this);
        edit->setObjectName(QString::fromLatin1(name));
        form->addRow(label, edit);
    };
    tagEdit(edtXmlRootTag, "edtXmlRootTag", defaults.xmlRootTag, QStringLiteral("XML root tag:"));
    tagEdit(edtXmlRecordTag, "edtXmlRecordTag", defaults.xmlRecordTag, QStringLiteral("XML record tag:"));
    tagEdit(edtXmlRowTag, "edtXmlRowTag", defaults.xmlRowTag, QStringLiteral("XML row tag:"));
    auto* specRow = new QHBoxLayout;
    cbSpecification = new QComboBox(this);
    cbSpecification->setObjectName(QStringLiteral("cbSpecification"));
    cbSpecification->setEditable(true);
    // Pressing Enter on a typed name must not add it to the list; names appear there only when
    // listSpecifications reads them from the file.
    cbSpecification->setInsertPolicy(QComboBox::NoInsert);
    specRow->addWidget(cbSpecification, 1);
    btnSaveSpec = new QPushButton(QStringLiteral("&Save"), this);
    btnSaveSpec->setObjectName(QStringLiteral("btnSaveSpec"));
    btnLoadSpec = new QPushButton(QStringLiteral("&Load"), this);
    btnLoadSpec->setObjectName(QStringLiteral("btnLoadSpec"));
    btnDeleteSpec = new QPushButton(QStringLiteral("&Delete"), this);
    btnDeleteSpec->setObjectName(QStringLiteral("btnDeleteSpec"));
    specRow->addWidget(btnSaveSpec);
    specRow->addWidget(btnLoadSpec);
    specRow->addWidget(btnDeleteSpec);
    form->addRow(QStringLiteral("Specification:"), specRow);
    left->addLayout(form);
    btnPreview = new QPushButton(QStringLiteral("&Preview"), this);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    left->addWidget(btnPreview);
    tbMapping = new QTableWidget(0, 2, this);
    tbMapping->setObjectName(QStringLiteral("tbMapping"));
    tbMapping->setHorizontalHeaderLabels({QStringLiteral("Column"), QStringLiteral("Field")});
    tbMapping->horizontalHeader()->setStretchLastSection(true);
    left->addWidget(tbMapping, 1);
    tbPreview = new QTableWidget(this);
    tbPreview->setObjectName(QStringLiteral("tbPreview"));
    left->addWidget(tbPreview, 1);
    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    left->addWidget(buttons);
    layout->addLayout(left, 1);
    gbFormats = new TDataFormatsBox(this);
    layout->addWidget(gbFormats);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnPreview, &QPushButton::clicked, this, &TFimportWizard::Preview);
    connect(btnSaveSpec, &QPushButton::clicked, this, &TFimportWizard::SaveSpecification);
    connect(btnLoadSpec, &QPushButton::clicked, this, &TFimportWizard::LoadSpecification);
    connect(btnDeleteSpec, &QPushButton::clicked, this, &TFimportWizard::DeleteSpecification);
    // Fills the specification list, so cbSpecification has to exist by now.
    setSpecificationFile(ImportSpecifications::defaultFile());
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString name = prompts().openFileName(QStringLiteral("Import Table Data"),
                                                    importFormatFilter(format()),
                                                    edtFileName->text(), this);
        // An empty name leaves the present file as it is. A chosen one is previewed at once, which
        // also replaces the placeholder field names in the mapping.
        if (!name.isEmpty()) {
            edtFileName->setText(name);
            Preview();
        }
    });
    // Matches the enabled controls to the format. Disabled controls keep their contents, and
    // options() still reads them, so switching formats back and forth loses nothing.
    auto enableOptions = [this] {
        const bool file = format() != ImportFormat::Clipboard;
        edtFileName->setEnabled(file);
        btnBrowse->setEnabled(file);
        edtFieldSeparator->setEnabled(format() == ImportFormat::Text);
        // Formats whose fields carry their own names have no title row to choose.
        const ImportFormat f = format();
        chkTitleRow->setEnabled(f == ImportFormat::Text || f == ImportFormat::Clipboard || f == ImportFormat::Ods
                                || f == ImportFormat::Xls);
        for (QLineEdit* tag : {edtXmlRootTag, edtXmlRecordTag, edtXmlRowTag})
            tag->setEnabled(format() == ImportFormat::Xml);
    };
    connect(cbFormat, &QComboBox::currentIndexChanged, this, enableOptions);
    // The starting format was chosen before the signal was connected, so the first pass has to be
    // made by hand.
    enableOptions();
}

// Rebuilds the mapping for a new table. No source has been read yet, so the fields are
// placeholders, Field1 onwards, one for each column and paired by position.
void TFimportWizard::setColumns(const QStringList& columns)
{
    m_columns = columns;
    tbMapping->setRowCount(int(columns.size()));
    for (int r = 0; r < columns.size(); ++r) {
        auto* item = new QTableWidgetItem(columns.at(r));
        // Enabled but not editable: mapping() takes the names from m_columns, so an edited cell
        // would show a name that is not used.
        item->setFlags(Qt::ItemIsEnabled);
        tbMapping->setItem(r, 0, item);
        auto* field = new QComboBox(tbMapping);
        field->setObjectName(QStringLiteral("cbField%1").arg(r));
        tbMapping->setCellWidget(r, 1, field);
    }
    m_fields.clear();
    for (int i = 1; i <= columns.size(); ++i)
        m_fields << QStringLiteral("Field%1").arg(i);
    for (int r = 0; r < columns.size(); ++r) {
        auto* field = static_cast<QComboBox*>(tbMapping->cellWidget(r, 1));
        field->addItem(QString(), -1);
        for (int i = 0; i < m_fields.size(); ++i)
            field->addItem(m_fields.at(i), i);
        // Entry 0 is the blank one with data -1, hence the shift by one. With three columns, row 2
        // selects entry 3, "Field3", whose data is 2.
        field->setCurrentIndex(r + 1);
    }
}

void TFimportWizard::setSpecificationFile(const QString& fileName)
{
    m_specificationFile = fileName;
    listSpecifications();
}

void TFimportWizard::listSpecifications()
{
    // Clearing and refilling the combo box changes its edit text, so what the user typed is saved
    // here and put back at the end.
    const QString typed = cbSpecification->currentText();
    cbSpecification->clear();
    cbSpecification->addItems(ImportSpecifications(m_specificationFile).names());
    cbSpecification->setEditText(typed);
}

void TFimportWizard::SaveSpecification()
{
    // Trimmed here as in LoadSpecification and DeleteSpecification, so stray blanks around a name
    // do not make it a different one.
    const QString name = cbSpecification->currentText().trimmed();
    if (name.isEmpty()) {
        prompts().information(QStringLiteral("Type a name for the import specification!"), this);
        return;
    }
    ImportSpecification spec;
    spec.format = format();
    spec.fileName = fileName();
    spec.options = options();
    spec.mapping = mapping();
    if (!ImportSpecifications(m_specificationFile).save(name, spec))
        prompts().warning(QStringLiteral("The specification could not be saved in %1").arg(m_specificationFile), this);
    listSpecifications();
}

void TFimportWizard::LoadSpecification()
{
    const std::optional<ImportSpecification> spec =
        ImportSpecifications(m_specificationFile).load(cbSpecification->currentText().trimmed());
    // A name that cannot be loaded leaves every control as it was.
    if (!spec)
        return;
    // Changing the format fires enableOptions, so the controls below are enabled to suit the
    // loaded format.
    cbFormat->setCurrentIndex(cbFormat->findData(int(spec->format)));
    edtFileName->setText(spec->fileName);
    chkTitleRow->setChecked(spec->options.titleRow);
    edtFieldSeparator->setText(spec->options.fieldSeparator);
    edtXmlRootTag->setText(spec->options.xmlRootTag);
    edtXmlRecordTag->setText(spec->options.xmlRecordTag);
    edtXmlRowTag->setText(spec->options.xmlRowTag);
    gbFormats->setFormats(spec->options.formats);
    for (int r = 0; r < tbMapping->rowCount(); ++r) {
        auto* field = static_cast<QComboBox*>(tbMapping->cellWidget(r, 1));
        // Columns are matched by name, so a specification can be loaded for a table with another
        // column order. A column it does not mention stays at -1 and gets the blank entry; if it
        // is mentioned twice, the last one counts.
        int chosen = -1;
        for (const ImportMapping& m : spec->mapping)
            if (m.column == m_columns.at(r))
                chosen = m.field;
        // The specification may name a field beyond those listed now. With the blank, Field1 and
        // Field2 present (count 3) and chosen 4, this adds Field3, Field4 and Field5 with data 2,
        // 3 and 4, and stops at count 6.
        while (field->count() <= chosen + 1)
            field->addItem(QStringLiteral("Field%1").arg(field->count()), field->count() - 1);
        field->setCurrentIndex(field->findData(chosen));
    }
}

void TFimportWizard::DeleteSpecification()
{
    ImportSpecifications(m_specificationFile).remove(cbSpecification->currentText().trimmed());
    // Emptied before the list is refreshed, since listSpecifications puts back whatever text it
    // finds and would restore the deleted name.
    cbSpecification->setEditText(QString());
    listSpecifications();
}

ImportFormat TFimportWizard::format() const
{
    return ImportFormat(cbFormat->currentData().toInt());
}

QString TFimportWizard::fileName() const
{
    return edtFileName->text().trimmed();
}

ImportOptions TFimportWizard::options() const
{
    ImportOptions o;
    o.formats = gbFormats->formats();
    o.titleRow = chkTitleRow->isChecked();
    // An empty box keeps the default separator of ImportOptions; at(0) on an empty string would be
    // out of range.
    if (!edtFieldSeparator->text().isEmpty())
        o.fieldSeparator = edtFieldSeparator->text().at(0);
    o.xmlRootTag = edtXmlRootTag->text().trimmed();
    o.xmlRecordTag = edtXmlRecordTag->text().trimmed();
    o.xmlRowTag = edtXmlRowTag->text().trimmed();
    return o;
}

QList<ImportMapping> TFimportWizard::mapping() const
{
    QList<ImportMapping> m;
    for (int r = 0; r < tbMapping->rowCount(); ++r) {
        const auto* field = static_cast<QComboBox*>(tbMapping->cellWidget(r, 1));
        const int index = field ? field->currentData().toInt() : -1;
        // Columns set to the blank entry are left out of the mapping altogether. The stored index
        // is the field's zero-based place, not the combo box row.
        if (index >= 0)
            m << ImportMapping{m_columns.at(r), index};
    }
    return m;
}

// Reads the first records with the settings as they stand, then pairs columns with the real field
// names. A TransferError returns before the combo boxes are touched, so the previous choices
// survive an unreadable source.
void TFimportWizard::Preview()
{
    try {
        auto reader = makeTableDataReader(format(), fileName(), options(), QApplication::clipboard()->text());
        m_fields = reader->open();
        tbPreview->clear();
        tbPreview->setColumnCount(int(m_fields.size()));
        tbPreview->setHorizontalHeaderLabels(m_fields);
        PgRow record;
        int rows = 0;
        // clear() empties the cells but keeps the row count, so rows of an earlier preview have to
        // be dropped separately.
        tbPreview->setRowCount(0);
        while (rows < PreviewRecords && reader->next(record)) {
            tbPreview->insertRow(rows);
            // Bounded both ways: a short record leaves its last cells empty, and values past the
            // last field are not shown.
            for (int c = 0; c < record.size() && c < m_fields.size(); ++c)
                tbPreview->setItem(rows, c, new QTableWidgetItem(record.at(c).text));
            ++rows;
        }
    } catch (const TransferError& e) {
        prompts().warning(e.message(), this);
        return;
    }
    // A field of the column's name first, else the one in the column's place.
    for (int r = 0; r < tbMapping->rowCount(); ++r) {
        auto* field = static_cast<QComboBox*>(tbMapping->cellWidget(r, 1));
        field->clear();
        field->addItem(QString(), -1);
        for (int i = 0; i < m_fields.size(); ++i)
            field->addItem(m_fields.at(i), i);
        // With fields id, name, city, a column "name" in row 2 finds index 1 and selects entry 2.
        // A column "zip" in row 0 finds nothing and takes field 0, entry 1. An unmatched column in
        // row 3 has no field in its place, so -1 + 1 selects the blank. The name comparison is
        // case-sensitive.
        int chosen = int(m_fields.indexOf(m_columns.at(r)));
        if (chosen < 0 && r < m_fields.size())
            chosen = r;
        field->setCurrentIndex(chosen + 1);
    }
}

TFimportTableData::TFimportTableData(QWidget* parent) : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FimportTableData"));
    setWindowTitle(QStringLiteral("Import Table Data"));
    resize(763, 472);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Table:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    top->addWidget(label);
    cbTableName = new QComboBox(this);
    cbTableName->setObjectName(QStringLiteral("cbTableName"));
    cbTableName->setEditable(true);
    cbTableName->setInsertPolicy(QComboBox::NoInsert);
    top->addWidget(cbTableName, 1);
    btnImport = new QPushButton(QStringLiteral("&Import"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    top->addWidget(btnImport);
    layout->addLayout(top);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    zTable = new PgResultModel(this);
    zTable->setObjectName(QStringLiteral("zTable"));
    DBGrid1->setModel(zTable);
    layout->addWidget(DBGrid1, 1);
    // One wizard serves every import from this window, so file, format and options carry over to
    // the next run, while setColumns resets the mapping.
    smImportTableData = new TFimportWizard(this);
    connect(btnImport, &QPushButton::clicked, this, &TFimportTableData::btnImportClick);
}

TFimportTableData::~TFimportTableData() = default;

// The new dialog is a child of the workspace, which owns it. A PgError while listing tables is
// reported but the dialog still opens; Init has stored the connection by then, so a table name can
// be typed by hand.
TFimportTableData* TFimportTableData::Open(TFnewSchema& workspace)
{
    auto* dialog = new TFimportTableData(&workspace);
    FimportTableData = dialog;
    try {
        dialog->Init(workspace.zconexao(), workspace.SchemaName, &workspace);
    } catch (const PgError& e) {
        prompts().warning(e.text());
    }
    dialog->show();
    return dialog;
}

void TFimportTableData::Init(PgConnection& connection, const QString& schema, TFnewSchema* workspace)
{
    // Connection and schema are stored first because LoadTables uses both and may throw.
    m_connection = &connection;
    m_schema = schema;
    m_workspace = workspace;
    LoadTables();
}

void TFimportTableData::LoadTables()
{
    cbTableName->clear();
    m_tables = ListTransferTables(*m_connection, m_schema);
    cbTableName->addItems(m_tables);
    // No table is preselected, so the user has to name the target before btnImportClick does
    // anything.
    cbTableName->setCurrentIndex(-1);
    cbTableName->setEditText(QString());
}

void TFimportTableData::showRows(const TableName& table)
{
    try {
        zTable->setResult(m_connection->query(QStringLiteral("select * from %1 limit %2").arg(table.qualified()).arg(GridRows)));
    } catch (const PgError&) {
        // The old rows are removed so that they are not taken for those of the table just named.
        zTable->clear(); // the import's own message says what went wrong
    }
}

void TFimportTableData::btnImportClick()
{
    // m_connection stays null until Init has run.
    if (cbTableName->currentText().trimmed().isEmpty() || !m_connection)
        return;
    TableName table;
    QStringList columns;
    // The table and its columns are looked up before the wizard opens, so a wrong name or a failed
    // query is reported before the user fills in any settings.
    try {
        table = ResolveTableName(cbTableName->currentText(), m_schema, m_tables);
        for (const ExportColumn& c : ReadTableColumns(*m_connection, table))
            columns << c.name;
    } catch (const TransferError& e) {
        prompts().warning(e.message(), this);
        return;
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
        return;
    }
    // Shows the present contents behind the wizard; RunImport repeats this after a successful
    // load.
    showRows(table);
    smImportTableData->setColumns(columns);
    if (smImportTableData->exec() != QDialog::Accepted)
        return;
    const ImportOutcome outcome = RunImport(table);
    if (outcome.ok)
        prompts().information(outcome.message, this);
    else
        prompts().warning(outcome.message, this);
}

// Builds a fresh reader rather than reusing the one from Preview, so settings changed since then
// take effect and reading starts at the first record.
ImportOutcome TFimportTableData::RunImport(const TableName& table)
{
    const TFimportWizard& w = *smImportTableData;
    auto reader = makeTableDataReader(w.format(), w.fileName(), w.options(), QApplication::clipboard()->text());
    ImportOutcome outcome;
    {
        // The inner block ends the observer's life before the rows are read again, so that query
        // runs under the previous observer and the status window is gone before the result is
        // announced.
        ImportStatusObserver status(*m_connection, this, FimportStatus);
        outcome = ImportTableData(*m_connection, table, w.mapping(), *reader, w.options().formats,
                                  [&status](qint64 records) { return status.progress(records); });
    }
    // Rows loaded into an open transaction are the window's pending work: closing it asks.
    if (outcome.ok && m_connection->inTransaction() && m_workspace && m_workspace->SqlTabs)
        m_workspace->SqlTabs->runner().SetNoPendingTransaction(false);
    // After a failed import the grid keeps the rows fetched before the wizard opened.
    if (outcome.ok)
        showRows(table);
    return outcome;
}
