#pragma once

// Import Table Data (command 54): rows of a file or of the clipboard loaded into a table of the
// workspace's schema with one COPY in the window's transaction.

#include "platform/export/TableDataTransfer.h"
#include "common/uPadrao.h"

#include <QPointer>

class PgConnection;
class PgResultModel;
class QCheckBox;
class QLabel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class TDataFormatsBox;
class TFnewSchema;

// The import wizard: source, options, and which field fills which column, with a preview.
class TFimportWizard : public QDialog
{
    Q_OBJECT
public:
    explicit TFimportWizard(QWidget* parent = nullptr);

    QComboBox* cbFormat = nullptr;
    QLineEdit* edtFileName = nullptr;
    QPushButton *btnBrowse = nullptr, *btnPreview = nullptr;
    QCheckBox* chkTitleRow = nullptr;
    QLineEdit* edtFieldSeparator = nullptr;
    QLineEdit *edtXmlRootTag = nullptr, *edtXmlRecordTag = nullptr, *edtXmlRowTag = nullptr;
    TDataFormatsBox* gbFormats = nullptr;
    QTableWidget* tbMapping = nullptr; // column | field
    QTableWidget* tbPreview = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;
    QComboBox* cbSpecification = nullptr; // saved specifications, by name
    QPushButton *btnSaveSpec = nullptr, *btnLoadSpec = nullptr, *btnDeleteSpec = nullptr;

    // The file the specifications are kept in (tests point it elsewhere).
    void setSpecificationFile(const QString& fileName);
    void SaveSpecification();
    void LoadSpecification();
    void DeleteSpecification();

    // The target's columns, each mapped to the field of the same position by default.
    void setColumns(const QStringList& columns);
    ImportFormat format() const;
    ImportOptions options() const;
    QString fileName() const;
    QList<ImportMapping> mapping() const;
    // Reads the source's field names and first records into the mapping and preview.
    void Preview();

private:
    void listSpecifications();
    QStringList m_columns;
    QStringList m_fields;
    QString m_specificationFile;
};

// "Importing..." while the rows go to the server: how many records were read, and Cancel, which
// asks the server to stop the load (nothing of it stays).
class TFimportStatus : public QDialog
{
    Q_OBJECT
public:
    explicit TFimportStatus(PgConnection& connection, QWidget* parent = nullptr);
    QLabel* lblRecords = nullptr;
    QPushButton* btnCancel = nullptr;
    void showRecords(qint64 records);
    void Cancel();
    bool cancelRequested() const { return m_cancelRequested; }

protected:
    void reject() override; // Escape and the close box cancel too

private:
    PgConnection& m_connection;
    bool m_cancelRequested = false;
};

class TFimportTableData : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFimportTableData(QWidget* parent = nullptr);
    ~TFimportTableData() override;

    static TFimportTableData* Open(TFnewSchema& workspace);

    QComboBox* cbTableName = nullptr;
    QTableView* DBGrid1 = nullptr;
    PgResultModel* zTable = nullptr;
    QPushButton* btnImport = nullptr;
    QPointer<TFimportWizard> smImportTableData;

    void Init(PgConnection& connection, const QString& schema, TFnewSchema* workspace);
    void LoadTables();
    void btnImportClick();
    // Loads the wizard's source into table, showing FimportStatus once it takes a moment; the
    // message shown is the outcome's.
    ImportOutcome RunImport(const TableName& table);
    QPointer<TFimportStatus> FimportStatus;

private:
    void showRows(const TableName& table);
    PgConnection* m_connection = nullptr;
    QString m_schema;
    QStringList m_tables;
    QPointer<TFnewSchema> m_workspace;
};

extern QPointer<TFimportTableData> FimportTableData;
