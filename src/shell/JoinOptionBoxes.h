#pragma once

#include "join/JoinTypes.h"

#include <QObject>

class QCheckBox;
class QRadioButton;
class QWidget;

// The three check boxes of what a join does beyond the plain one (keep the cells'
// types, one header row, the File and Sheet columns), in the free right part of the
// Join Options frame. Off unless the user turned them on; remembered in the settings.
// The header and source columns are for the one-sheet mode only; nothing can be
// changed while a join runs.
class JoinOptionBoxes : public QObject {
    Q_OBJECT
public:
    // oneSheet: the option button of the one-sheet mode, whose state they follow.
    JoinOptionBoxes(QWidget* frame, QRadioButton* oneSheet);

    JoinOptions options() const;
    void setJoinRunning(bool running);
    QList<QCheckBox*> boxes() const;

private:
    void updateEnabled();

    QRadioButton* m_oneSheet;
    QCheckBox* m_keepTypes;
    QCheckBox* m_headerOnce;
    QCheckBox* m_sourceColumns;
    bool m_running = false;
};
