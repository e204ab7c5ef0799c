#include "shell/WidgetPrompts.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>

namespace {
const QString Title = QStringLiteral("Orrindale");
// What a title bar takes besides its text: its buttons and margins.
constexpr int TitleBarExtra = 160;

// A message box is as wide as its text, and a short text ("Done.") would cut its
// title to nothing: it is made wide enough for the title to be read.
int execWithTitleShown(QMessageBox& box) {
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + TitleBarExtra;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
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
    auto* endOnly = new QCheckBox(QStringLiteral("Report the other files at the end only"));
    box.setCheckBox(endOnly);
    execWithTitleShown(box);
    return endOnly->isChecked();
}

void WidgetPrompts::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, Title, PlainLineEnds(text), QMessageBox::Ok, m_parent);
    execWithTitleShown(box);
}

bool WidgetPrompts::askYesNo(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, Title, PlainLineEnds(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    return execWithTitleShown(box) == QMessageBox::Yes;
}

QString WidgetPrompts::askText(const QString& prompt, const QString& initial) {
    bool ok = false;
    const QString answer = QInputDialog::getText(m_parent, Title, PlainLineEnds(prompt),
                                                 QLineEdit::Normal, initial, &ok);
    return ok ? answer : QString();
}

QStringList WidgetPrompts::askOpenFileNames(const QString& title, const QStringList& filters) {
    return QFileDialog::getOpenFileNames(m_parent, title, QString(),
                                         filters.join(QStringLiteral(";;")));
}

QString WidgetPrompts::askFolder(const QString& title) {
    return QFileDialog::getExistingDirectory(m_parent, title);
}

void WidgetPrompts::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}
