#include "shell/FileListView.h"

#include "filelist/FileListModel.h"
#include "filelist/ListOperations.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPixmap>
#include <QScrollBar>
#include <QToolTip>

FileListView::FileListView(FileListModel& list, Prompts& prompts, QWidget* parent)
    : QTreeView(parent), m_list(list), m_prompts(prompts), m_drag(list) {
    setModel(&list);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false); // entries never leave the list by dragging
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setMouseTracking(true);
    // The one column takes the list's width, whatever the window's; a path too long for
    // it keeps its start and its file name, and shows whole when pointed at.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    header()->setSectionsMovable(false);
    setTextElideMode(Qt::ElideMiddle);

    // The highlighted row is the selected entry; the current row (the focus frame) may
    // differ after a Ctrl+click, and Delete or a double-click must not act on it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing)
            return;
        const QModelIndexList rows = selectionModel()->selectedRows();
        m_list.select(rows.isEmpty() ? 0 : rows.first().row() + 1);
    });
    connect(&list, &FileListModel::selectionChanged, this, &FileListView::showSelectionOf);
    connect(&list, &FileListModel::visibleRequested, this,
            [this](int position) { scrollTo(model()->index(position - 1, 0)); });
    connect(&list, &FileListModel::focusRequested, this, [this] { setFocus(); });
}

void FileListView::showSelectionOf(int position) {
    m_syncing = true;
    if (position > 0)
        selectionModel()->setCurrentIndex(model()->index(position - 1, 0),
                                          QItemSelectionModel::ClearAndSelect |
                                              QItemSelectionModel::Rows);
    else
        selectionModel()->clear();
    m_syncing = false;
}

bool FileListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex entry = indexAt(help->pos());
        if (entry.isValid()) {
            QToolTip::showText(help->globalPos(), entry.data(Qt::DisplayRole).toString(),
                               viewport(), visualRect(entry));
            return true;
        }
        // Off the entries: the list's own tooltip, which tells how it is used.
    }
    return QTreeView::viewportEvent(event);
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        removeSelected();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FileListView::mouseDoubleClickEvent(QMouseEvent*) {
    // Whatever entry is selected goes, wherever the double-click fell.
    removeSelected();
}

void FileListView::removeSelected() {
    if (m_locked)
        return;
    if (m_removeHandler)
        m_removeHandler();
    else
        RemoveSelected(m_list);
}

void FileListView::showDragPointer() {
    const QPixmap icon(m_dragIconFolder + QStringLiteral("/drag.ico"));
    if (icon.isNull())
        viewport()->unsetCursor(); // no usable drag.ico: the list's ordinary pointer
    else
        viewport()->setCursor(QCursor(icon));
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    QTreeView::mousePressEvent(event); // the list selects the entry under the pointer
    // Only the left button drags: the release of another may go to the menu it opened,
    // and a drag never let go would move entries as the pointer passes over them.
    if (m_locked || event->button() != Qt::LeftButton)
        return;
    if (indexAt(event->position().toPoint()).isValid()) {
        showDragPointer();
        m_drag.itemClick();
    }
    m_drag.mouseDown();
}

DragReorder::Band FileListView::bandAt(const QPoint& point) const {
    const int rowHeight = std::max(1, sizeHintForRow(0));
    if (point.y() < rowHeight)
        return DragReorder::Band::Top;
    if (point.y() >= viewport()->height() - rowHeight)
        return DragReorder::Band::Bottom;
    return DragReorder::Band::Middle;
}

void FileListView::mouseMoveEvent(QMouseEvent* event) {
    if (m_hoverRule)
        m_hoverRule();
    if (!m_drag.dragActive()) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const QModelIndex hovered = indexAt(point);
    m_drag.mouseMove(hovered.isValid() ? hovered.row() + 1 : 0, bandAt(point));
}

void FileListView::mouseReleaseEvent(QMouseEvent* event) {
    m_drag.mouseUp();
    viewport()->setCursor(Qt::ArrowCursor);
    QTreeView::mouseReleaseEvent(event);
}

bool FileListView::acceptsDrop(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return false;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return false;
    }
    return true;
}

// The list only ever copies a dropped path: the source never hears "moved" and so
// never removes its file.
void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event); // an enter is the first move
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!m_locked && acceptsDrop(event->mimeData()) &&
        (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FileListView::dropEvent(QDropEvent* event) {
    if (m_locked || !acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        paths.append(url.toLocalFile());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (m_dropHandler)
        m_dropHandler(paths);
    else
        AddDroppedPaths(m_list, m_prompts, paths);
}
