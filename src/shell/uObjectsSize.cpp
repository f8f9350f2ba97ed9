/*
 * Shows sizes on two tabs: a pie of databases for the chosen tablespace, and a scatter of tables,
 * with a coloured list beside it, for the chosen schema. Init binds the connection and loads both
 * combos; each load then calls its Changed method once, as a later choice by the user does. A
 * Changed method starts a read whose callback draws the result. Each tab has its own request
 * counter, so that an answer overtaken by a newer choice is dropped.
 */
#include "uObjectsSize.h"

#include "common/uToolWindows.h"
#include "platform/ui/Prompts.h"
#include "common/FormKit.h"
#include "sql/ObjectSizeQueries.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>
#include <QPieSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

QPointer<TFobjectSize> FobjectSize;

namespace {

// More names than this under the points would print over each other: the axis then names
// every n-th point, and every point names itself under the mouse.
constexpr int kMaxAxisLabels = 40;

// Steps the hue by 47 degrees so that neighbours differ clearly: 0 gives 0, 1 gives 47, 8 gives
// 376 % 360 = 16. As 47 and 360 share no factor, a hue comes back only after 360 points. The
// points and the list both use it, which keeps their colours matched.
QColor pointColor(int i)
{
    return QColor::fromHsv((i * 47) % 360, 190, 215);
}

QWidget* page(const QString& caption, QComboBox* choice, QWidget* chart)
{
    auto* w = new QWidget;
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(caption));
    top->addWidget(choice);
    top->addStretch();
    auto* layout = new QVBoxLayout(w);
    layout->addLayout(top);
    layout->addWidget(chart, 1);
    return w;
}

} // namespace

TFobjectSize::TFobjectSize(QWidget* parent)
    : TWorkspaceMonitor(parent)
{
    setObjectName(QStringLiteral("FobjectSize"));
    setWindowTitle(QStringLiteral("Objects Size"));
    resize(866, 528);

    cbTablespace = NamedCombo("cbTablespace");
    cbTablespace->setMinimumWidth(200);
    cbSchema = NamedCombo("cbSchema");
    cbSchema->setMinimumWidth(200);
    LetEscapeReach(cbTablespace, this);
    LetEscapeReach(cbSchema, this);

    zDatabases = new QPieSeries;
    zDatabases->setObjectName(QStringLiteral("zDatabases"));
    zDatabases->setName(QStringLiteral("Databases"));
    auto* pie = new QChart;
    pie->addSeries(zDatabases);
    pie->setTitle(QStringLiteral("Databases"));
    pie->legend()->setAlignment(Qt::AlignRight);
    dbChartDatabase = new QChartView(pie);
    dbChartDatabase->setObjectName(QStringLiteral("dbChartDatabase"));
    dbChartDatabase->setRenderHint(QPainter::Antialiasing);

    zTables = new QScatterSeries;
    zTables->setObjectName(QStringLiteral("zTables"));
    zTables->setName(QStringLiteral("Tables"));
    zTables->setMarkerSize(11);
    auto* points = new QChart;
    points->addSeries(zTables);
    points->legend()->hide();
    dbChartTable = new QChartView(points);
    dbChartTable->setObjectName(QStringLiteral("dbChartTable"));
    dbChartTable->setRenderHint(QPainter::Antialiasing);
    connect(zTables, &QScatterSeries::hovered, this, [this](const QPointF& point, bool state) {
        // showTables places each table at x = its row number, so rounding x gives back the index
        // into m_tableLabels. The range check covers a point that no longer has a label.
        const int i = qRound(point.x());
        if (state && i >= 0 && i < m_tableLabels.size())
            QToolTip::showText(QCursor::pos(), m_tableLabels.at(i), dbChartTable);
        else
            QToolTip::hideText();
    });

    pcObject = new QTabWidget;
    pcObject->setObjectName(QStringLiteral("pcObject"));
    pcObject->addTab(page(QStringLiteral("Tablespace:"), cbTablespace, dbChartDatabase), QStringLiteral("Database"));
    // The legend names each point whole, in its colour, with its size: the names under the
    // axis are slanted and shortened, and tables of one family read alike there.
    lbTables = new QListWidget;
    lbTables->setObjectName(QStringLiteral("lbTables"));
    lbTables->setSelectionMode(QAbstractItemView::NoSelection);
    lbTables->setFocusPolicy(Qt::NoFocus);
    lbTables->setMinimumWidth(200);
    lbTables->setMaximumWidth(320);
    auto* tables = new QWidget;
    auto* tablesLayout = new QHBoxLayout(tables);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    tablesLayout->addWidget(dbChartTable, 1);
    tablesLayout->addWidget(lbTables);
    pcObject->addTab(page(QStringLiteral("Schema:"), cbSchema, tables), QStringLiteral("Tables"));
    btnClose = NamedButton("btnClose", QStringLiteral("Close"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcObject, 1);
    layout->addLayout(bottom);

    connect(btnClose, &QPushButton::clicked, this, &TWorkspaceMonitor::closeWindow);
    connect(cbTablespace, &QComboBox::currentIndexChanged, this, &TFobjectSize::TablespaceChanged);
    connect(cbSchema, &QComboBox::currentIndexChanged, this, &TFobjectSize::SchemaChanged);
}

TFobjectSize::~TFobjectSize() = default;

TFobjectSize* TFobjectSize::Open(PgConnection& workspaceConnection, QObject* workspace)
{
    TFobjectSize* window = TWorkspaceMonitor::Open<TFobjectSize>(workspaceConnection, workspace);
    // FobjectSize moves only to a window that was really opened; on nullptr it keeps its earlier
    // value.
    if (window)
        FobjectSize = window;
    return window;
}

void TFobjectSize::Init(PgConnection& workspaceConnection, QObject* workspace)
{
    // The binding comes first because the two loads are given no connection of their own.
    bindWorkspace(workspaceConnection, workspace);
    LoadTablespaces();
    LoadSchemas();
}

void TFobjectSize::LoadTablespaces()
{
    loadChoices(cbTablespace, TablespaceListSql(), &TFobjectSize::TablespaceChanged);
}

void TFobjectSize::LoadSchemas()
{
    loadChoices(cbSchema, SchemaListSql(), &TFobjectSize::SchemaChanged);
}

// Fills a combo from the first column of the result, selects the first entry and then runs the
// given Changed method. On an error the combo keeps its entries and the method is not run.
void TFobjectSize::loadChoices(QComboBox* combo, const QString& sql, void (TFobjectSize::*changed)())
{
    readOwn(sql, {}, [this, combo, changed](const PgResult& r, const PgError* error) {
        if (error) {
            prompts().warning(error->text(), this);
            return;
        }
        {
            // Clearing and refilling move the current index, and each move would start a read
            // through the connected signal. With signals blocked, the explicit call below is the
            // only one. It also runs for an empty list, where index -1 makes the method empty its
            // view.
            const QSignalBlocker blocker(combo);
            combo->clear();
            combo->addItems(r.column(0));
            combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
        }
        (this->*changed)();
    });
}

void TFobjectSize::TablespaceChanged()
{
    zDatabases->clear();
    // Counted before the index check, so that even a change to no selection outdates a read under
    // way. If choice A takes 1 and choice B takes 2, A's answer finds 1 against 2 and is dropped,
    // whichever arrives first.
    const int asked = ++m_databasesAsked;
    if (cbTablespace->currentIndex() < 0)
        return;
    readOwn(DatabaseSizesSql(), {{QStringLiteral("asTablespace"), cbTablespace->currentText()}},
            [this, asked](const PgResult& r, const PgError* error) {
                // A later choice has its own read on the way.
                if (asked != m_databasesAsked)
                    return;
                if (error)
                    prompts().warning(error->text(), this);
                else
                    showDatabases(r);
            });
}

void TFobjectSize::showDatabases(const PgResult& r)
{
    zDatabases->clear();
    // The total is needed before any share can be judged, hence two passes. With sizes 960, 30 and
    // 10 the shares are 0.96, 0.03 and 0.01, so the third slice gets no label. A total of 0 shows
    // no labels and avoids the division.
    qreal total = 0;
    for (int row = 0; row < r.rowCount(); ++row)
        total += r.value(row, QStringLiteral("size_full")).toDouble();
    for (int row = 0; row < r.rowCount(); ++row) {
        QPieSlice* slice = zDatabases->append(r.value(row, QStringLiteral("database_name")),
                                              r.value(row, QStringLiteral("size_full")).toDouble());
        // The legend names every database; a label on a thin slice would cover its neighbours.
        slice->setLabelVisible(total > 0 && slice->value() / total >= 0.02);
    }
}

void TFobjectSize::SchemaChanged()
{
    const int asked = ++m_tablesAsked;
    if (cbSchema->currentIndex() < 0) {
        // A default PgResult stands for no tables: showTables then clears the points, labels and
        // list and draws bare axes.
        showTables(PgResult());
        return;
    }
    readOwn(TableSizesSql(), {{QStringLiteral("asschema"), cbSchema->currentText()}},
            [this, asked](const PgResult& r, const PgError* error) {
                // Checked before the error as well, so a failed read for an earlier schema neither
                // warns nor wipes the newer one.
                if (asked != m_tablesAsked)
                    return;
                if (error) {
                    // Emptied first, so that the previous schema's tables do not stay under the
                    // new schema's name while the message is up.
                    showTables(PgResult());
                    prompts().warning(error->text(), this);
                } else {
                    showTables(r);
                }
            });
}

// Redraws the whole tab from one result. The row number ties the parts together: it is the point's
// x, the index of its name in m_tableLabels, the key of its colour and its place in the list, so
// none of these may be sorted or filtered alone.
void TFobjectSize::showTables(const PgResult& r)
{
    QChart* chart = dbChartTable->chart();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    zTables->clear();
    zTables->clearPointsConfiguration();
    m_tableLabels.clear();

    const int count = r.isNull() ? 0 : r.rowCount();
    QList<QPointF> points;
    QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> colours;
    qreal largest = 0;
    for (int row = 0; row < count; ++row) {
        const qreal size = r.value(row, QStringLiteral("size_full")).toDouble();
        points << QPointF(row, size);
        m_tableLabels << r.value(row, QStringLiteral("table_name"));
        colours[row][QXYSeries::PointConfiguration::Color] = pointColor(row);
        largest = qMax(largest, size);
    }
    zTables->append(points);
    zTables->setPointsConfiguration(colours);
    lbTables->clear();
    const QLocale locale;
    for (int row = 0; row < count; ++row) {
        QPixmap swatch(12, 12);
        swatch.fill(pointColor(row));
        auto* item = new QListWidgetItem(QIcon(swatch), m_tableLabels.at(row), lbTables);
        // The two-argument arg() fills both places in one pass, so a table name that itself
        // contains %2 stays intact. The size is written without decimals, in the locale's digit
        // grouping.
        item->setToolTip(QStringLiteral("%1: %2 bytes").arg(m_tableLabels.at(row), locale.toString(points.at(row).y(), 'f', 0)));
    }
    // Fits the longest name within 200 to 320 pixels: a sum of 176 becomes 200, one of 410 becomes
    // 320. The upper bound equals the maximum width set in the constructor.
    lbTables->setMinimumWidth(std::clamp(lbTables->sizeHintForColumn(0) + 2 * lbTables->frameWidth() + 24, 200, 320));

    auto* x = new QCategoryAxis;
    // Puts each name at its point's own x; by default it would be centred in the interval before
    // it.
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setLabelsAngle(-60);
    x->setTruncateLabels(false);
    // Leaves half a place on either side: 5 tables give -0.5 to 4.5. With none, qMax keeps the
    // range at -0.5 to 0.5 instead of letting it collapse.
    x->setRange(-0.5, qMax(0.5, count - 0.5));
    // Division rounded up: 40 tables give 1, 41 give 2, and 100 give 3, which names rows 0, 3 and
    // so on to 99, 34 names in all.
    const int step = qMax(1, (count + kMaxAxisLabels - 1) / kMaxAxisLabels);
    for (int row = 0; row < count; row += step)
        x->append(m_tableLabels.at(row), row);
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%.0f"));
    // A tenth of headroom keeps the largest point off the top edge: 2000 gives 2200. When all
    // sizes are 0 the top is 1, so the range is not empty.
    y->setRange(0, largest > 0 ? largest * 1.1 : 1);
    // Whole bytes only: a schema without tables would read 0, 0, 1, 1, 1 up its axis.
    if (largest <= 0)
        y->setTickCount(2);
    y->setTitleText(QStringLiteral("bytes"));
    // Both axes have to belong to the chart before the series can be attached to them.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    zTables->attachAxis(x);
    zTables->attachAxis(y);
}

namespace {
// The workspace opens this window by kind, without its header.
const TToolWindowRegistration toolWindowRegistration(TToolWindow::ObjectsSize,
                                        [](PgConnection* connection, QObject* workspace) {
                                            // Without a connection there is nothing to read from,
                                            // so no window is opened.
                                            if (connection)
                                                TFobjectSize::Open(*connection, workspace);
                                        });
} // namespace
