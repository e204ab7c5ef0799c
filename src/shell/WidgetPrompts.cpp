/*
 * Answers the program's prompts with modal Qt dialogs whose parent is the window given to
 * setParent. m_parent is a QPointer, so once that window is destroyed it reads as null and the
 * dialogs open with no parent. Every message box goes through execWithTitleShown, which widens the
 * box so its title can be read, and each text passes through PlainLineEnds first. The end-of-work
 * box runs in a loop: its two action buttons close it as any button does, so after each one the
 * box is shown again until OK is pressed. The save dialog changes its default file ending to match
 * whichever filter is picked.
 */
#include "shell/WidgetPrompts.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The title of every box except the error reports, and the first part of the details dialog's
// title.
const QString Title = QStringLiteral("Orrindale");
// What a title bar takes besides its text: its buttons and margins.
constexpr int TitleBarExtra = 160;

// A message box is as wide as its text, and a short text ("Done.") would cut its
// title to nothing: it is made wide enough for the title to be read.
int execWithTitleShown(QMessageBox& box) {
    // QMessageBox lays its parts out in a QGridLayout. If the layout is of any other kind, the box
    // is shown as it is, not widened.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The width is the title's text in the box's font plus the room the title bar's buttons
        // need. For example, a title 200 pixels wide asks for 360 pixels.
        const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + TitleBarExtra;
        // The spacer goes in a new row that spans every column. It has zero height and a fixed
        // vertical policy, so it widens the grid without adding space under the buttons.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // The value is the standard button pressed; askYesNo compares it with Yes.
    return box.exec();
}
} // namespace

void WidgetPrompts::showErrorReport(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Application Error"), PlainLineEnds(text),
                    QMessageBox::Ok, m_parent);
    execWithTitleShown(box);
}

bool WidgetPrompts::showFileErrorReport(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Application Error"), PlainLineEnds(text),
                    QMessageBox::Ok, m_parent);
    // setCheckBox gives the box ownership of the check box, so it is deleted with the box. It is
    // read after exec returns and before the box goes out of scope.
    auto* endOnly = new QCheckBox(QStringLiteral("Report the other files at the end only"));
    box.setCheckBox(endOnly);
    execWithTitleShown(box);
    // True tells WorkDonePrompts to hold the rest of the join's file failures for the account at
    // the end.
    return endOnly->isChecked();
}

void WidgetPrompts::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, Title, PlainLineEnds(text), QMessageBox::Ok, m_parent);
    execWithTitleShown(box);
}

void WidgetPrompts::showWorkDoneWithDetails(const QString& text, const WorkDetails& details) {
    QMessageBox box(QMessageBox::NoIcon, Title, PlainLineEnds(text), QMessageBox::Ok, m_parent);
    QPushButton* show = box.addButton(QStringLiteral("Show &Details…"), QMessageBox::ActionRole);
    // The object names give the two buttons fixed handles for findChild that do not depend on
    // their text or mnemonics.
    show->setObjectName(QStringLiteral("ShowDetails"));
    QPushButton* save = box.addButton(QStringLiteral("Sa&ve Report…"), QMessageBox::ActionRole);
    save->setObjectName(QStringLiteral("SaveReport"));
    // Return presses OK and not one of the action buttons, so a stray Return ends the loop.
    box.setDefaultButton(QMessageBox::Ok);
    // Each of the two closes the box as any button does: it comes back until OK.
    for (;;) {
        // The same box is shown again on each pass, with its buttons kept. clickedButton tells
        // which of them closed it.
        execWithTitleShown(box);
        if (box.clickedButton() == show)
            showDetailsTable(details);
        else if (box.clickedButton() == save)
            SaveWorkReport(*this, details);
        else
            return;
    }
}

// The account as a table, a line per row of it, the file's path cut in the middle.
void WidgetPrompts::showDetailsTable(const WorkDetails& details) {
    // The dialog lives on the stack. The table, the button box and the layout are its children and
    // are destroyed with it.
    QDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("DetailsDialog"));
    dialog.setWindowTitle(QStringLiteral("%1 — Details").arg(Title));
    // The table is sized from the details before it is filled. In the loop below, cells past the
    // last column are dropped, and a short row leaves its last cells empty.
    auto* table = new QTableWidget(static_cast<int>(details.rows.size()),
                                   static_cast<int>(details.columns.size()), &dialog);
    table->setObjectName(QStringLiteral("DetailsTable"));
    table->setHorizontalHeaderLabels(details.columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Word wrap is off, so a long path is shown with its middle elided. The tooltip set below
    // shows the whole text.
    table->setTextElideMode(Qt::ElideMiddle);
    table->setWordWrap(false);
    table->verticalHeader()->setVisible(false);
    for (int row = 0; row < details.rows.size(); ++row) {
        const QStringList& cells = details.rows[row];
        for (int column = 0; column < cells.size() && column < details.columns.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setToolTip(cells[column]);
            table->setItem(row, column, item);
        }
    }
    // Columns are first fitted to their contents and then each is capped at 320 pixels, so one
    // long path cannot push the others out of view. The last column stretches over whatever width
    // is left.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    for (int column = 0; column < table->columnCount(); ++column)
        table->setColumnWidth(column, std::min(table->columnWidth(column), 320));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // Close is the box's only button and has the reject role, so rejected is the only signal that
    // needs connecting.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    dialog.resize(900, 420);
    dialog.exec();
}

bool WidgetPrompts::askYesNo(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, Title, PlainLineEnds(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    // Any answer other than Yes counts as false.
    return execWithTitleShown(box) == QMessageBox::Yes;
}

QString WidgetPrompts::askText(const QString& prompt, const QString& initial) {
    bool ok = false;
    const QString answer = QInputDialog::getText(m_parent, Title, PlainLineEnds(prompt),
                                                 QLineEdit::Normal, initial, &ok);
    // A cancelled dialog gives a null string even when text was typed. Callers therefore cannot
    // tell a cancel apart from an empty answer that was confirmed.
    return ok ? answer : QString();
}

QStringList WidgetPrompts::askOpenFileNames(const QString& title, const QStringList& filters) {
    // QFileDialog expects its filters joined with ";;". No start folder is given. An empty list
    // means the dialog was cancelled.
    return QFileDialog::getOpenFileNames(m_parent, title, QString(),
                                         filters.join(QStringLiteral(";;")));
}

// The file's ending follows the type chosen when the name is typed without one.
QString WidgetPrompts::askSaveFileName(const QString& title, const QStringList& filters) {
    QFileDialog dialog(m_parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    // Takes the first "*.ext" in a filter, so "Spreadsheets (*.ods *.xls)" gives "ods". A filter
    // without one gives an empty ending, which makes the dialog add no suffix.
    const auto endingOf = [](const QString& filter) {
        static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
        return pattern.match(filter).captured(1);
    };
    // The dialog starts on the first filter, so that filter's ending applies until the user picks
    // another.
    if (!filters.isEmpty())
        dialog.setDefaultSuffix(endingOf(filters.first()));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, endingOf](const QString& filter) { dialog.setDefaultSuffix(endingOf(filter)); });
    // A cancelled dialog, or one accepted with no file, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

QString WidgetPrompts::askFolder(const QString& title) {
    // An empty string when the dialog is cancelled.
    return QFileDialog::getExistingDirectory(m_parent, title);
}

void WidgetPrompts::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}
