#pragma once

#include "filelist/DragReorder.h"

#include <QTreeView>
#include <functional>

class FileListModel;
class Prompts;

// ListView1: the file list as a one-column details view. It removes entries on
// Delete and double-click, takes files and folders dropped from the desktop, and
// feeds its mouse events to the drag reorder.
class FileListView : public QTreeView {
    Q_OBJECT
public:
    FileListView(FileListModel& list, Prompts& prompts, QWidget* parent = nullptr);

    // Called on every pointer move before the list's own work (the window's hover rule).
    void setHoverRule(std::function<void()> rule) { m_hoverRule = std::move(rule); }
    // Who adds what is dropped (the window walks dropped folders in the background);
    // by default the view adds it at once.
    void setDropHandler(std::function<void(const QStringList& paths)> handler) {
        m_dropHandler = std::move(handler);
    }
    // Who removes the selected entry on Delete and double-click (the window keeps an
    // undo of it); by default the view removes it at once.
    void setRemoveHandler(std::function<void()> handler) { m_removeHandler = std::move(handler); }
    // The pointer shown while an entry is held: drag.ico from this folder.
    void setDragIconFolder(const QString& folder) { m_dragIconFolder = folder; }

    DragReorder& dragReorder() { return m_drag; }
    // While a join runs the list it read stays as it is: Delete, double-clicks, drags
    // and drops change nothing.
    void setLocked(bool locked) { m_locked = locked; }
    static bool acceptsDrop(const class QMimeData* data);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showSelectionOf(int position);
    void showDragPointer();
    void removeSelected();
    DragReorder::Band bandAt(const QPoint& point) const;

    FileListModel& m_list;
    Prompts& m_prompts;
    DragReorder m_drag;
    std::function<void()> m_hoverRule;
    std::function<void(const QStringList&)> m_dropHandler;
    std::function<void()> m_removeHandler;
    QString m_dragIconFolder;
    bool m_syncing = false;
    bool m_locked = false;
};
