/*
 * Lists the objects a user still holds in a schema and hands one row, or the whole table, to the
 * check-in and undo dialogs. Init reads the held objects into m_model, and the button slots take
 * type and name back from that model, not from the database. Init must come first, because it sets
 * the connection and user the slots pass on. Once a dialog has run the window closes, so the table
 * is not refreshed.
 */
#include "uObjectChecked.h"

#include "codecontrol/uCheckIn.h"
#include "codecontrol/uDmSourceCode.h"
#include "codecontrol/uUndoCheckOut.h"
#include "platform/pg/PgError.h"
#include "platform/ui/Prompts.h"
#include "sql/uCheckOutSql.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TFobjectChecked::TFobjectChecked(QWidget* parent)
    : TFpadrao(parent)
{
    setObjectName(QStringLiteral("FobjectChecked"));
    setWindowTitle(QStringLiteral("Objects checked"));
    resize(608, 291);
    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Object type"), QStringLiteral("Object name"),
                                        QStringLiteral("Checked date")});
    dbObjects = new QTableView(this);
    dbObjects->setObjectName(QStringLiteral("dbObjects"));
    dbObjects->setModel(m_model);
    dbObjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbObjects->setSelectionMode(QAbstractItemView::SingleSelection);
    dbObjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbObjects->verticalHeader()->hide();
    dbObjects->setWordWrap(false);
    const int character = QFontMetrics(dbObjects->font()).averageCharWidth();
    // Widths in characters, turned into pixels by the font's average character width: at 7 pixels
    // a character the type column gets 24 * 7 = 168. The 19 of the date column is provisional,
    // since Init fits that column to its contents.
    const int widths[] = {24, 27, 19};
    for (int i = 0; i < 3; ++i)
        dbObjects->setColumnWidth(i, widths[i] * character);

    btnCheckIn = button(this, "btnCheckIn", "Check in");
    btnUndoCheckOut = button(this, "btnUndoCheckOut", "Undo check out");
    btnCheckInAll = button(this, "btnCheckInAll", "Check in all");
    btnUndoCheckOutAll = button(this, "btnUndoCheckOutAll", "Undo check out all");
    btnClose = button(this, "btnClose", "Close");
    connect(btnCheckIn, &QPushButton::clicked, this, &TFobjectChecked::btnCheckInClick);
    connect(btnUndoCheckOut, &QPushButton::clicked, this, &TFobjectChecked::btnUndoCheckOutClick);
    connect(btnCheckInAll, &QPushButton::clicked, this, &TFobjectChecked::btnCheckInAllClick);
    connect(btnUndoCheckOutAll, &QPushButton::clicked, this, &TFobjectChecked::btnUndoCheckOutAllClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnCheckIn, btnUndoCheckOut, btnCheckInAll, btnUndoCheckOutAll})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbObjects, 1);
    layout->addLayout(buttons);
}

// True when at least one row is listed. The connection's address is kept for the button slots, so
// it must stay valid while they can run. Rows are appended without clearing the model, which suits
// one call per window.
bool TFobjectChecked::Init(TdmSourceCode& connection, const QString& schema, QWidget* workspace, const QString& user)
{
    Q_UNUSED(workspace); // its page is never reloaded: the window is closing
    m_connection = &connection;
    m_schema = schema;
    m_user = user;
    QList<THeldObject> held;
    // The read finishes before the model is touched, so a failure leaves the table empty and not
    // half filled.
    try {
        held = ObjectsChecked(connection.zConSC(), schema, user);
    } catch (const PgError& e) {
        prompts().warning(e.text(), this);
        return false;
    }
    for (const THeldObject& h : held)
        m_model->appendRow({new QStandardItem(h.item.type), new QStandardItem(h.item.name),
                            new QStandardItem(CodeControlDateText(h.checkedDate))});
    dbObjects->resizeColumnToContents(2);
    // selectRow also makes row 0 current, which is what currentType and currentName read, so the
    // single-object buttons work without a click in the table.
    if (!held.isEmpty())
        dbObjects->selectRow(0);
    return !held.isEmpty();
}

QString TFobjectChecked::currentType() const
{
    // Without a current cell the index is invalid and its row is -1, which gives an empty string
    // instead of a lookup of an item that does not exist.
    const int row = dbObjects->currentIndex().row();
    return row < 0 ? QString() : m_model->item(row, 0)->text();
}

QString TFobjectChecked::currentName() const
{
    const int row = dbObjects->currentIndex().row();
    return row < 0 ? QString() : m_model->item(row, 1)->text();
}

// Appends to both lists in step, so names[i] and types[i] describe the same row.
void TFobjectChecked::allRows(QStringList& names, QStringList& types) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        types << m_model->item(row, 0)->text();
        names << m_model->item(row, 1)->text();
    }
}

void TFobjectChecked::btnCheckInClick()
{
    // With no current row the name is empty: the click does nothing and the window stays open.
    if (currentName().isEmpty() || !m_connection)
        return;
    auto* dialog = new TFcheckIn;
    dialog->Init(currentType(), currentName(), m_user, *m_connection);
    // exec blocks until the dialog ends. Its result is not looked at, so leaving the dialog
    // without checking in closes this window too.
    dialog->exec();
    close();
}

void TFobjectChecked::btnUndoCheckOutClick()
{
    if (currentName().isEmpty() || !m_connection)
        return;
    auto* dialog = new TFundoCheckOut;
    dialog->Init(currentType(), currentName(), m_user, *m_connection);
    dialog->exec();
    close();
}

void TFobjectChecked::btnCheckInAllClick()
{
    if (!m_connection)
        return;
    QStringList names, types;
    allRows(names, types);
    auto* dialog = new TFcheckInAll;
    // names go before types; both are QStringList, so the compiler would not notice a swap.
    dialog->Init(m_user, names, types, *m_connection);
    dialog->exec();
    close();
}

void TFobjectChecked::btnUndoCheckOutAllClick()
{
    if (!m_connection)
        return;
    QStringList names, types;
    allRows(names, types);
    auto* dialog = new TFundocheckOutAll;
    dialog->Init(m_user, names, types, *m_connection);
    dialog->exec();
    close();
}
