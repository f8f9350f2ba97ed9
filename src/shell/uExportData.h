#pragma once

// Database > Export Table Data: a table of the active workspace's schema, its rows, and the
// export wizard that writes them to a file or the clipboard.

#include "platform/export/TableDataTransfer.h"
#include "common/uPadrao.h"

#include <QPointer>

class PgConnection;
class PgResultModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class TDataFormatsBox;

// The export wizard: format, file and options.
class TFexportWizard : public QDialog
{
    Q_OBJECT
public:
    explicit TFexportWizard(QWidget* parent = nullptr);

    QComboBox* cbFormat = nullptr;
    QLineEdit* edtFileName = nullptr;
    QPushButton* btnBrowse = nullptr;
    QCheckBox *chkTitleRow = nullptr, *chkByteOrderMark = nullptr, *chkCreateTable = nullptr;
    QLineEdit *edtFieldSeparator = nullptr, *edtTerminator = nullptr, *edtCommitText = nullptr, *edtNullText = nullptr,
              *edtSqlTable = nullptr;
    TDataFormatsBox* gbFormats = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

    void setTable(const TableName& table);
    ExportFormat format() const;
    ExportOptions options() const;
    QString fileName() const;

private:
    void formatChanged();
    TableName m_table;
    // The user's ticks, kept while a format that has no choice shows what it does.
    bool m_titleRow = false, m_byteOrderMark = true;
};

class TFexportData : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFexportData(QWidget* parent = nullptr);
    ~TFexportData() override;

    // Opens the dialog on ActiveConnection and ActiveSchema; nullptr when no workspace is open.
    static TFexportData* Open();

    QComboBox* cbTable = nullptr;
    QTableView* dbData = nullptr;
    PgResultModel* zData = nullptr;
    QPushButton *btnExecute = nullptr, *btnClose = nullptr;
    QPointer<TFexportWizard> smeExport;

    void Init(PgConnection& connection, const QString& schema);
    void LoadTables();
    // Shows the rows of the table the combo names. Never beside another statement on the
    // connection: a read of a table the user has left is cancelled, and one asked while the
    // connection runs something else waits for it to end.
    void TableChanged();
    void btnExecuteClick();

    // Runs the export the wizard describes; false after a warning.
    bool RunExport(const TableName& table, ExportFormat format, const QString& fileName, const ExportOptions& options);

protected:
    void FormClose() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void readTable(const QString& typed);

    PgConnection* m_connection = nullptr;
    QString m_schema;
    QStringList m_tables;
    QString m_wanted;             // the table the combo names now
    bool m_reading = false;       // a preview read waits for the server
    bool m_cancelled = false;     // ... and has been told to stop
    bool m_closed = false;
    QTimer* m_waitForConnection = nullptr;
};

extern QPointer<TFexportData> FexportData;
