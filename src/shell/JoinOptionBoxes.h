#pragma once

#include "join/JoinTypes.h"

#include <QObject>

class Prompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QWidget;

// The three check boxes of what a join does beyond the plain one (keep the cells'
// types, one header row, the File and Sheet columns), in the free right part of the
// Join Options frame, and the drop-down of the sheets of each file joined, under the
// mode buttons. Off unless the user turned them on; remembered in the settings.
// The header and source columns are for the one-sheet mode only; nothing can be
// changed while a join runs.
//
// The drop-down shows the mode's own choice (a workbook's last sheet, one sheet's
// every sheet) until the user chooses another; choosing the mode's own again lets it
// follow the mode again. "Sheets named…" asks the names, comma separated, and shows
// them.
class JoinOptionBoxes : public QObject {
    Q_OBJECT
public:
    // oneSheet: the option button of the one-sheet mode, whose state they follow.
    JoinOptionBoxes(QWidget* frame, QRadioButton* oneSheet, Prompts& prompts);

    JoinOptions options() const;
    void setJoinRunning(bool running);
    QList<QCheckBox*> boxes() const;
    QComboBox* sheetsChoice() const { return m_sheets; }
    // The drop-down's caption, a surface of the frame.
    QLabel* sheetsLabel() const { return m_sheetsLabel; }

private:
    void updateEnabled();
    void chooseSheets(int index);
    void showSheetsChoice();

    QRadioButton* m_oneSheet;
    QCheckBox* m_keepTypes;
    QCheckBox* m_headerOnce;
    QCheckBox* m_sourceColumns;
    Prompts& m_prompts;
    QLabel* m_sheetsLabel;
    QComboBox* m_sheets;
    InputSheets m_sheetsChosen; // ModeDefault: the drop-down follows the mode
    bool m_running = false;
};
