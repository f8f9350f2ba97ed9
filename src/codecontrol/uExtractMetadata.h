#pragma once

// The extract-metadata window: the user picks objects of the workspace's schema in two trees,
// sets the file, the delimiter, the schema prefix and the order of the kinds, and Extract
// writes the script (uExtractScript) to the output page and to the file.

#include "common/uPadrao.h"
#include "sql/uExtractScript.h"

#include <QList>
#include <QPointer>

class PgConnection;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class QsciScintilla;
class SqlHighlighter;

class TFextractMetadata : public TFpadrao
{
    Q_OBJECT
public:
    explicit TFextractMetadata(QWidget* parent = nullptr);
    ~TFextractMetadata() override;

    // A new window on the workspace's connection and schema, shown without being modal; it
    // closes with the workspace. nullptr (after a warning) when the objects cannot be read.
    static TFextractMetadata* Open(PgConnection& connection, const QString& schema, QObject* workspace);

    QTabWidget* pcMetadata;
    QWidget *tsMetaObjects, *tsOptions, *tsOutput;
    QTreeWidget *tvAvailable, *tvSelected;
    QToolButton *spAdd, *spRemove, *spAddAll, *spRemoveAll;
    QCheckBox* cbxExtractAll;
    QLineEdit* jvFileScript;
    QToolButton* jvFileScriptButton;
    QLineEdit* edtDelimiter;
    QCheckBox* cbxIncludeSchema;
    QLabel* lblSchemaName;
    QLineEdit* edtSchemaName;
    QListWidget* bgOrder; // the kinds' captions; dragging an item reorders the script
    QPushButton* btnExtract;
    QsciScintilla* smOutput;
    QPushButton* btnClose;

    // Throws PgError when the objects cannot be read.
    void Init(PgConnection& connection, const QString& schema);

    void spAddClick();
    void spRemoveClick();
    void spAddAllClick();
    void spRemoveAllClick();
    void cbxExtractAllClick();
    void cbxIncludeSchemaClick();
    void btnExtractClick();
    void btnCloseClick();

    // The captions of bgOrder in their order now.
    QStringList ScriptOrder() const;
    // The objects of tvSelected in tree order.
    QList<TDdlObject> SelectedObjects() const;

private:
    void CreateNodes(QTreeWidget* tree);
    void LoadAvailableObjects();
    void moveNode(QTreeWidget* from, QTreeWidget* to);
    void moveObject(QTreeWidgetItem* item, QTreeWidget* to);
    void moveAll(QTreeWidget* from, QTreeWidget* to);
    void browseFile();
    void WriteScript();
    void SaveScript();
    // script: what the text lacks, which the message once the file is written tells.
    void SaveScript(const QString& text, const TExtractScript& script);

    PgConnection* m_connection = nullptr;
    QString m_schema;
    QList<TExtractObject> m_objects; // the nodes' objects, by the index each node holds
    SqlHighlighter* m_highlighter = nullptr;
};

extern QPointer<TFextractMetadata> FextractMetadata;
