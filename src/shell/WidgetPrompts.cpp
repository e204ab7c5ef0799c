#include "shell/WidgetPrompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
const QString Title = QStringLiteral("Orrindale");
}

void WidgetPrompts::showErrorReport(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Application Error"), PlainLineEnds(text),
                    QMessageBox::Ok, m_parent);
    box.exec();
}

void WidgetPrompts::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, Title, PlainLineEnds(text), QMessageBox::Ok, m_parent);
    box.exec();
}

bool WidgetPrompts::askYesNo(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, Title, PlainLineEnds(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    return box.exec() == QMessageBox::Yes;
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
