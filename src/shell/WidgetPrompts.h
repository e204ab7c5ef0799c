#pragma once

#include "common/Prompts.h"

#include <QPointer>
#include <QWidget>

// The window's answers to Prompts: real, modal dialogs.
class WidgetPrompts : public Prompts {
public:
    void setParent(QWidget* parent) { m_parent = parent; }

    void showErrorReport(const QString& text) override;
    bool showFileErrorReport(const QString& text) override;
    void showMessage(const QString& text) override;
    // The message with "Show Details…" (the account as a table) and "Save Report…"; it
    // stays up until OK.
    void showWorkDoneWithDetails(const QString& text, const WorkDetails& details) override;
    bool askYesNo(const QString& text) override;
    QString askText(const QString& prompt, const QString& initial) override;
    QStringList askOpenFileNames(const QString& title, const QStringList& filters) override;
    QString askSaveFileName(const QString& title, const QStringList& filters) override;
    QString askFolder(const QString& title) override;
    void openUrl(const QUrl& url) override;

private:
    void showDetailsTable(const WorkDetails& details);

    QPointer<QWidget> m_parent;
};
