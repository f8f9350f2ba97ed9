#pragma once

// The objects-size window: a pie of the sizes of a tablespace's databases and a point chart
// of the sizes of a schema's tables, smallest first. It measures through a connection of its
// own with the workspace's details and closes with its workspace.

#include "shell/WorkspaceMonitor.h"

#include <QStringList>

class QChartView;
class QListWidget;
class QComboBox;
class QPieSeries;
class QPushButton;
class QScatterSeries;
class QTabWidget;

class TFobjectSize : public TWorkspaceMonitor
{
    Q_OBJECT
public:
    explicit TFobjectSize(QWidget* parent = nullptr);
    ~TFobjectSize() override;

    // Creates the window for this workspace's connection as a maximized MDI child of the main
    // window; nullptr (after a warning) when it cannot reach the server.
    static TFobjectSize* Open(PgConnection& workspaceConnection, QObject* workspace);

    QTabWidget* pcObject = nullptr;
    QComboBox *cbTablespace, *cbSchema;
    QChartView *dbChartDatabase, *dbChartTable;
    QListWidget* lbTables = nullptr; // the points' legend: each table's whole name in its colour
    QPieSeries* zDatabases = nullptr;   // the pie's series
    QScatterSeries* zTables = nullptr;  // the point series
    QPushButton* btnClose = nullptr;

    // Opens the own connection (throws PgError when it cannot) and reads the lists. Every read
    // is answered asynchronously: a list, then the chart of its first item, each shown when
    // the server answers (reading() is false once all of them are shown).
    void Init(PgConnection& workspaceConnection, QObject* workspace);
    void LoadTablespaces();
    void LoadSchemas();
    // The charts of the chosen tablespace and schema.
    void TablespaceChanged();
    void SchemaChanged();
    // Labels of the points, in their order ("name - size").
    const QStringList& tableLabels() const { return m_tableLabels; }

private:
    // Fills a list from the first column of sql, chooses its first item and runs changed.
    void loadChoices(QComboBox* combo, const QString& sql, void (TFobjectSize::*changed)());
    void showDatabases(const PgResult& databases);
    void showTables(const PgResult& tables);

    QStringList m_tableLabels;
    // The latest read asked for each chart: an answer to an earlier choice is not drawn.
    int m_databasesAsked = 0;
    int m_tablesAsked = 0;
};

extern QPointer<TFobjectSize> FobjectSize;
