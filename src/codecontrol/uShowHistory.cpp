/*
 * Shows the code-control state of one object on one page and its past check-outs on another, where
 * a detail area sits under the table. Init fills the labels from its arguments, then reads the
 * checked date, the open description and the history through the connection. m_history and the
 * rows of m_model keep the same order, so when the current table row changes, showHistoryRow uses
 * the row number to find the entry whose full values go into the detail area.
 */
#include "uShowHistory.h"

#include "codecontrol/uDmSourceCode.h"
#include "platform/pg/PgError.h"
#include "platform/ui/Prompts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Creates a read-only text box that fills the group. Building the layout with the group as its
// parent installs it there, so the group must not have a layout yet.
QPlainTextEdit* memo(QGroupBox* group, const char* name)
{
    auto* m = new QPlainTextEdit(group);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(m);
    return m;
}

} // namespace

TFshowHistory::TFshowHistory(QWidget* parent)
    : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FshowHistory"));
    setWindowTitle(QStringLiteral("Show history"));
    // CustomizeWindowHint drops the default title bar buttons, so the ones wanted are listed:
    // title, system menu and close, with no minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    resize(396, 270);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages start without a parent; addTab below hands them to the tab widget, which then owns
    // them.
    tsCurrent = new QWidget;
    tsCurrent->setObjectName(QStringLiteral("tsCurrent"));
    tsHistory = new QWidget;
    tsHistory->setObjectName(QStringLiteral("tsHistory"));
    PageControl1->addTab(tsCurrent, QStringLiteral("Current"));
    PageControl1->addTab(tsHistory, QStringLiteral("History"));

    Label1 = label(tsCurrent, "Label1", QStringLiteral("Object type:"));
    Label2 = label(tsCurrent, "Label2", QStringLiteral("Object name:"));
    Label4 = label(tsCurrent, "Label4", QStringLiteral("Current user:"));
    Label3 = label(tsCurrent, "Label3", QStringLiteral("Checked date:"));
    Label9 = label(tsCurrent, "Label9", QStringLiteral("State:"));
    lblObjectType = label(tsCurrent, "lblObjectType");
    lblObjectName = label(tsCurrent, "lblObjectName");
    lblCurrentUser = label(tsCurrent, "lblCurrentUser");
    lblCheckedDate = label(tsCurrent, "lblCheckedDate");
    lblState = label(tsCurrent, "lblState");
    auto* current = new QFormLayout;
    current->addRow(Label1, lblObjectType);
    current->addRow(Label2, lblObjectName);
    current->addRow(Label4, lblCurrentUser);
    current->addRow(Label3, lblCheckedDate);
    current->addRow(Label9, lblState);
    GroupBox1 = new QGroupBox(QStringLiteral("Description of the change"), tsCurrent);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    mDescription = memo(GroupBox1, "mDescription");
    mDescription->setEnabled(false);
    auto* currentLayout = new QVBoxLayout(tsCurrent);
    currentLayout->addLayout(current);
    currentLayout->addWidget(GroupBox1, 1);

    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("Check out date"), QStringLiteral("Check in date"), QStringLiteral("User")});
    dbHistory = new QTableView(tsHistory);
    dbHistory->setObjectName(QStringLiteral("dbHistory"));
    dbHistory->setModel(m_model);
    dbHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbHistory->setSelectionMode(QAbstractItemView::SingleSelection);
    dbHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbHistory->verticalHeader()->hide();
    dbHistory->setWordWrap(false);
    dbHistory->horizontalHeader()->setStretchLastSection(true);
    // setModel gives the view a new selection model, so this connection has to come after it.
    // Following the current row covers the keyboard as well as the mouse, and also the row that
    // Init sets.
    connect(dbHistory->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) { showHistoryRow(index.row()); });
    Label7 = label(tsHistory, "Label7", QStringLiteral("User:"));
    Label8 = label(tsHistory, "Label8", QStringLiteral("Checked out:"));
    Label5 = label(tsHistory, "Label5", QStringLiteral("Checked in:"));
    dbUserChecked = label(tsHistory, "dbUserChecked");
    dbCheckedOutDate = label(tsHistory, "dbCheckedOutDate");
    dbCheckedInDate = label(tsHistory, "dbCheckedInDate");
    auto* fields = new QHBoxLayout;
    for (QLabel* l : {Label7, dbUserChecked, Label8, dbCheckedOutDate, Label5, dbCheckedInDate})
        fields->addWidget(l);
    fields->addStretch();
    GroupBox2 = new QGroupBox(QStringLiteral("Description of the change"), tsHistory);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    dbmDescription = memo(GroupBox2, "dbmDescription");
    auto* historyLayout = new QVBoxLayout(tsHistory);
    historyLayout->addWidget(dbHistory, 2);
    historyLayout->addLayout(fields);
    historyLayout->addWidget(GroupBox2, 1);

    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    PageControl1->setCurrentWidget(tsCurrent);
}

// The connection is used during this call and not kept. Table rows are appended while m_history is
// replaced, so a second call on the same window would put the two out of step.
void TFshowHistory::Init(const QString& objectType, const QString& objectName, const QString& holder,
                         const QString& state, TdmSourceCode& connection)
{
    const TCheckItem item{objectType, objectName};
    lblObjectType->setText(objectType);
    lblObjectName->setText(objectName);
    lblCurrentUser->setText(holder);
    // Trimming lets a padded value such as "C  " match. A state other than C or U leaves the state
    // label empty.
    const QString mark = state.trimmed();
    if (mark == QLatin1String("C")) {
        lblState->setText(QStringLiteral("Checked"));
    } else if (mark == QLatin1String("U")) {
        lblState->setText(QStringLiteral("Unchecked"));
        // Replaces the holder written above, so for an unchecked object the label shows this
        // sentence even if a holder was passed.
        lblCurrentUser->setText(QStringLiteral("This object is not checked for one"));
    }
    // The three reads run in order and the first failure skips the rest. If the history read
    // fails, the date and description already set remain; if the date read fails, the description
    // and history stay empty. Either way the code goes on with what it has.
    try {
        PgConnection& c = connection.zConSC();
        const QString schema = connection.SchemaName();
        // A blank holder means there is no check-out to date, so the query is skipped and the
        // label stays empty.
        if (!holder.trimmed().isEmpty())
            lblCheckedDate->setText(CheckedDateText(GetCheckedDate(c, schema, item)));
        mDescription->setPlainText(GetOpenDescription(c, schema, item, holder));
        m_history = ReadHistory(c, schema, item);
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
    }
    // Row i of the table comes from m_history[i]. Sorting or filtering the table would break that
    // link and show the details of another check-out.
    for (const THistoryRow& h : m_history)
        m_model->appendRow({new QStandardItem(CodeControlDateText(h.checkOutDate)),
                            new QStandardItem(CodeControlDateText(h.checkInDate)), new QStandardItem(h.user)});
    dbHistory->resizeColumnToContents(0);
    dbHistory->resizeColumnToContents(1);
    // Making row 0 current fires currentRowChanged, which fills the detail area. It must follow
    // the filling of m_history, and with an empty history the detail fields stay blank.
    if (!m_history.isEmpty())
        dbHistory->setCurrentIndex(m_model->index(0, 0));
}

void TFshowHistory::showHistoryRow(int row)
{
    // A row outside the list gives a default entry, which replaces the values of the row shown
    // before. With 3 entries, rows 0 to 2 are looked up, while -1, sent when no row is current,
    // takes the default.
    const THistoryRow h = row >= 0 && row < m_history.size() ? m_history[row] : THistoryRow();
    dbUserChecked->setText(h.user);
    dbCheckedOutDate->setText(CodeControlDateText(h.checkOutDate));
    dbCheckedInDate->setText(CodeControlDateText(h.checkInDate));
    dbmDescription->setPlainText(h.description);
}
